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
    // An alarm message: the status, and a balloon while the window is hidden.
    virtual void tellAboutAlarm(const std::u16string& text) = 0;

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
    // A secondary window closed: the main window comes forward.
    virtual void secondaryWindowClosed() = 0;
    // The main window's tray icon messages and the taskbar coming back.
    virtual void trayIconMessage(WPARAM wParam, LPARAM lParam) = 0;
    virtual void taskbarCreated() = 0;
    // The main window is going: the tray icon goes and the settings are saved.
    virtual void mainWindowClosing() = 0;

  protected:
    ~Shell() = default;
};
