// What every window is made with: its controls at the screen's dpi in the
// system message font, the focus memory, scrolling, live regions, and the
// small control helpers.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <oleacc.h>

#include <cstdint>
#include <string>
#include <vector>

// The program's icon in its resources: a clock face at 16, 32 and 48 pixels.
inline constexpr int kIconId = 1;

inline constexpr UINT WM_TRAYICON = WM_APP + 1;
inline constexpr UINT WM_SHOW_INSTANCE = WM_APP + 2;
// A secondary window has gone: the focus goes back to the main window's control.
inline constexpr UINT WM_FOCUS_BACK = WM_APP + 3;
// The Experiments window looks at its speech clock field after the focus
// has left it.
inline constexpr UINT WM_CHECK_SPEECH_CLOCK = WM_APP + 3;

inline const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline const wchar_t* wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// A window kept taller than the screen's work area: it scrolls so that the
// focused control is always in view.
struct ScrolledWindow {
    HWND window;
    int contentHeight; // pixels
    int position;      // pixels scrolled
};

// What every window is made with: the program's instance, the screen's
// dpi, the message font, the accessibility property service, and the
// windows that scroll.
struct UiKit {
    HINSTANCE instance = nullptr;
    int screenDpi = 96;
    HFONT uiFont = nullptr;
    IAccPropServices* accProps = nullptr;
    std::vector<ScrolledWindow> scrolledWindows;

    int scale(int value) const { return MulDiv(value, screenDpi, 96); }
    HWND createControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                       int x, int y, int w, int h, int id, DWORD exStyle) const;
    HWND createComboBox(HWND parent, int id, int x, int y, int w,
                        const std::vector<std::u16string>& items) const;
    // A top-level window of the class, centred on its owner (or the work
    // area) and wholly on the work area; scrolled when taller than it.
    // object reaches the window procedure at WM_NCCREATE (windowObject).
    HWND createCenteredWindow(const wchar_t* className, const wchar_t* title, int clientWidth,
                              int clientHeight, HWND owner, DWORD style, void* object);
    // Gives the control the UI Automation live setting Polite.
    void markPoliteLiveRegion(HWND control) const;

    // What every window of the program does alike: a window taller than
    // the work area scrolls with its scroll bar and the mouse wheel;
    // WM_ACTIVATE keeps the focus memory (focus is that window's remembered
    // child) and, the default activation not being run, gives the focus
    // back on activation; WM_NEXTDLGCTL, which the dialog manager sends when
    // a label's access key moves the focus on to the control after the
    // label, and which only dialog boxes answer by themselves. True when
    // the message was one of these.
    bool keyboardWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               HWND& focus);
    // Brings the focused control into view in a window that scrolls (the
    // message loop calls it after every message).
    void keepFocusInView();

  private:
    ScrolledWindow* scrolledWindow(HWND window);
    void scrollTo(ScrolledWindow& scrolled, int position) const;
    bool scrollMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// The object a window was created for: stored at WM_NCCREATE from the
// creation parameter; null for the few messages that come before it.
template <class T> T* windowObject(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The window procedure of a window that has an object (created with the
// object as its creation parameter): the object learns its window at
// WM_NCCREATE and handles every message from then on. The class makes this
// a friend for its window_ and handle.
template <class T>
LRESULT CALLBACK objectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    T* self = windowObject<T>(window, message, lParam);
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCCREATE) {
        self->window_ = window;
    }
    return self->handle(window, message, wParam, lParam);
}

// Raises a live-region change on the control, as screen readers expect
// when its text changed.
void announceLiveRegion(HWND control);

std::vector<std::u16string> numberStrings(int first, int last, bool twoDigits);

// Small control helpers: selection and check state, each changed only when
// it differs.
int comboSelection(HWND window, int id);
void selectIfDifferent(HWND window, int id, int index);
bool isChecked(HWND window, int id);
void checkIfDifferent(HWND window, int id, bool checked);
void setControlText(HWND window, int id, const std::u16string& text);
std::u16string controlText(HWND control);

// The focus and restoring it: every window remembers its focused child.
void rememberFocus(HWND window, HWND& focus);
void restoreFocus(HWND focus);
