// What a window asks of the program around it: the clock host, the kit
// windows are made with, the status line, the other windows and the tray.
// The program's App answers; the windows know only this.
#pragma once

#include "host/clock_host.h"
#include "ui/window_kit.h"

#include <string>

class Shell {
  public:
    virtual ClockHost& host() = 0;
    virtual UiKit& kit() = 0;
    virtual HWND mainWindow() const = 0;

    // Tells the user: the status field shows the text and screen readers
    // hear it through a live-region change. Nothing for an empty text.
    virtual void setStatus(const std::u16string& text) = 0;
    // The status field's text without telling screen readers: for a text
    // that is read out another way (a message box).
    virtual void setStatusQuietly(const std::u16string& text) = 0;
    // A message the user must hear wherever they are (an alarm's, a
    // notice, the clock report): the status, and a balloon while none of
    // Quillomat's windows is in front.
    virtual void tellAboutAlarm(const std::u16string& text) = 0;
    // The clock report: F2 in every window, the tray menu, the hotkey.
    virtual void report() = 0;

    // The actions more than one window offers: Speak time, Speak date /
    // snooze, Stop alarm.
    virtual void speak(ClockButton button) = 0;
    virtual void stopAlarm() = 0;

    // A global hotkey pressed (its WM_HOTKEY identifier), and the Global
    // hotkeys check box.
    virtual void hotkey(WPARAM id) = 0;
    virtual void setGlobalHotkeys(bool on) = 0;
    // The Start with Windows and Wake the computer for alarms check boxes.
    virtual void setStartWithWindows(bool on) = 0;
    virtual void setWakeForAlarms(bool on) = 0;
    // The Start menu shortcut check box.
    virtual void setStartMenuShortcut(bool on) = 0;

    // The periodic tick, and at once when the PC woke or its clock changed.
    virtual void tick() = 0;
    virtual void openClockButtons() = 0;
    virtual void openExperiments() = 0;
    virtual void openHelp() = 0;
    virtual void openLargeDisplay() = 0;
    // Hides every window to the notification area, or minimises to the
    // taskbar when there is none.
    virtual void hideToTray() = 0;
    virtual void showMainWindow() = 0;
    // A secondary window closed: the main window comes forward, and once
    // it has gone (WM_FOCUS_BACK) the focus is on its remembered control.
    virtual void secondaryWindowClosed() = 0;
    virtual void focusBack() = 0;
    // The main window's tray icon messages and the taskbar coming back.
    virtual void trayIconMessage(WPARAM wParam, LPARAM lParam) = 0;
    virtual void taskbarCreated() = 0;
    // The main window is going: the tray icon goes and the settings are saved.
    virtual void mainWindowClosing() = 0;

  protected:
    ~Shell() = default;
};

// The steps every secondary window takes alike. Opening: one already open
// comes forward (false); otherwise it is made centred on the main window,
// placed (beforeShow) and shown (true when it was made; the caller then
// sets the focus). window is the object's window handle, which the window
// procedure sets as the window is made.
template <class BeforeShow>
bool openSecondaryWindow(Shell& shell, HWND& window, const wchar_t* className, const wchar_t* title,
                         int clientWidth, int clientHeight, DWORD style, void* object,
                         BeforeShow beforeShow) {
    if (window) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        return false;
    }
    shell.kit().createCenteredWindow(className, title, clientWidth, clientHeight,
                                     shell.mainWindow(), style, object);
    if (!window) {
        return false;
    }
    beforeShow();
    ShowWindow(window, SW_SHOW);
    return true;
}
inline bool openSecondaryWindow(Shell& shell, HWND& window, const wchar_t* className,
                                const wchar_t* title, int clientWidth, int clientHeight,
                                DWORD style, void* object) {
    return openSecondaryWindow(shell, window, className, title, clientWidth, clientHeight, style,
                               object, [] {});
}
// Its WM_DESTROY: the window and its remembered focus forgotten, and the
// main window comes forward with the focus on its remembered control.
inline void secondaryWindowDestroyed(Shell& shell, HWND& window, HWND* focus = nullptr) {
    window = nullptr;
    if (focus) {
        *focus = nullptr;
    }
    shell.secondaryWindowClosed();
}
