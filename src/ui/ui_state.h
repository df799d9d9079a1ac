// The user interface's process-wide record, the status line, and the
// helpers every window uses to create itself and its controls at the
// screen's dpi with the system message font.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <oleacc.h>

#include "host/clock_host.h"

#include <cstdint>
#include <string>
#include <vector>

struct UiState {
    HINSTANCE instance = nullptr;
    int screenDpi = 96;
    HFONT uiFont = nullptr;
    IAccPropServices* accProps = nullptr;
    HWND mainWindow = nullptr;
    HWND buttonsWindow = nullptr;
    HWND experimentsWindow = nullptr;
    HWND helpWindow = nullptr;
    HWND mainFocus = nullptr;
    HWND helpFocus = nullptr;
    HWND buttonsFocus = nullptr;
    HWND experimentsFocus = nullptr;
    bool trayIconShown = false;
    UINT taskbarCreatedMessage = 0;
    uint64_t nextTrayRetryMs = 0;
};

extern UiState uiState;
// The program's one clock: the engine, the settings and the host's watch.
extern ClockHost clockHost;
// The last status message.
extern std::u16string statusText;

inline constexpr UINT WM_TRAYICON = WM_APP + 1;
inline constexpr UINT WM_SHOW_INSTANCE = WM_APP + 2;
// The Experiments window looks at its speech clock field after the focus
// has left it.
inline constexpr UINT WM_CHECK_SPEECH_CLOCK = WM_APP + 3;

inline const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline const wchar_t* wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// Tells the user: the status field shows the text and screen readers hear
// it through a live-region change.
void setStatus(const std::u16string& text);
// The status field's text without telling screen readers: for a text that
// is read out another way (a message box), or a warning taken back.
void setStatusQuietly(const std::u16string& text);
// The same as setStatus for a message that may be empty (nothing to tell).
void setStatusIfAny(const std::u16string& text);
// Gives the control the UI Automation live setting Polite.
void markPoliteLiveRegion(HWND control);
// Raises a live-region change on the control, as screen readers expect
// when its text changed.
void announceLiveRegion(HWND control);

int scaleToDpi(int value);
HWND createControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                   int y, int w, int h, int id, DWORD exStyle);
HWND createComboBox(HWND parent, int id, int x, int y, int w,
                    const std::vector<std::u16string>& items);
std::vector<std::u16string> numberStrings(int first, int last, bool twoDigits);
HWND createCenteredWindow(const wchar_t* className, const wchar_t* title, int clientWidth,
                          int clientHeight, HWND owner, DWORD style);

// Small control helpers: selection and check state, each changed only when
// it differs, and the focus test the time fields need.
int comboSelection(HWND window, int id);
void selectIfDifferent(HWND window, int id, int index);
bool isChecked(HWND window, int id);
void checkIfDifferent(HWND window, int id, bool checked);
void setControlText(HWND window, int id, const std::u16string& text);
std::u16string controlText(HWND control);

// The focus and restoring it: every window remembers its focused child.
void rememberFocus(HWND window, HWND& focus);
void restoreFocus(HWND focus);

// What every window of the program does alike: a window taller than the
// work area scrolls with its scroll bar and the mouse wheel; WM_ACTIVATE keeps the focus
// memory (focus is that window's remembered child) and, the default
// activation not being run, gives the focus back on activation;
// WM_NEXTDLGCTL, which the dialog manager sends when a label's access key
// moves the focus on to the control after the label, and which only dialog
// boxes answer by themselves. True when the message was one of these.
bool keyboardWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HWND& focus);

// A window taller than the screen's work area scrolls: this brings the
// focused control into view (the message loop calls it after every message).
void keepFocusInView();

// A secondary window closing hands the foreground back to the main window.
void foregroundMainWindow();

