// The Windows program as one object: the clock host, the kit every window
// is made with, the four windows with their state, the tray and the status
// line. The entry point makes one App and runs it; window procedures reach
// it through their window's object.
#pragma once

#include "ui/buttons_window.h"
#include "ui/experiments_window.h"
#include "ui/help_window.h"
#include "ui/hotkeys.h"
#include "ui/large_display_window.h"
#include "ui/main_window.h"
#include "ui/shell.h"
#include "ui/tray.h"
#include "ui/wake_timer.h"

#include <array>

class App final : public Shell {
  public:
    explicit App(HINSTANCE instance);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Single instance, the clock in its fixed order, the windows, the
    // message loop; the process's exit code.
    int run(int showCommand);

    ClockHost& host() override { return host_; }
    UiKit& kit() override { return kit_; }
    HWND mainWindow() const override { return main_.window(); }
    void setStatus(const std::u16string& text) override;
    void setStatusQuietly(const std::u16string& text) override;
    void tellAboutAlarm(const std::u16string& text) override;
    void report() override;
    void speak(ClockButton button) override;
    void stopAlarm() override;
    void tick() override;
    void openClockButtons() override { buttons_.open(); }
    void openExperiments() override { experiments_.open(); }
    void openHelp() override { help_.open(); }
    void openLargeDisplay() override { largeDisplay_.open(); }
    void hideToTray() override;
    void showMainWindow() override;
    void secondaryWindowClosed() override;
    void focusBack() override;
    void trayIconMessage(WPARAM wParam, LPARAM lParam) override;
    void taskbarCreated() override { tray_.add(); }
    void hotkey(WPARAM id) override;
    void setGlobalHotkeys(bool on) override;
    void setStartWithWindows(bool on) override;
    void setWakeForAlarms(bool on) override;
    void setStartMenuShortcut(bool on) override;
    void mainWindowClosing() override;

  private:
    ClockHost host_;
    UiKit kit_;
    MainWindow main_{*this};
    ButtonsWindow buttons_{*this};
    ExperimentsWindow experiments_{*this};
    HelpWindow help_{*this};
    LargeDisplayWindow largeDisplay_{*this};
    Tray tray_;
    Hotkeys hotkeys_;
    WakeTimer wakeTimer_;
    bool wakeRefusalTold_ = false;
    bool wakeRefused_ = false; // the last wake timer set was refused
    // The last status message, and whether it is the talking warning,
    // which the tick takes back once the clock is quiet.
    std::u16string statusText_;
    bool statusIsTalkingWarning_ = false;

    void prepareProcess();
    // The accessibility service and COM let go, and the instance mutex.
    void finishProcess(HANDLE singleInstance);
    void registerWindowClasses();
    std::u16string firstStatus(bool trayFallback);
    void showAtStart(int showCommand, bool trayStart);
    void focusDisplayOnceItShows(HWND display);
    // The windows beside the main one, each null while closed.
    std::array<HWND, 4> secondaryWindows() const;
    void cycleWindows();
    void showStartWithWindows();
    // The Start menu's shortcut made again at start-up when it is to be
    // there and is not ours (the folder moved), silently.
    void keepStartMenuShortcut();
    void setWakeTimer(int64_t localMs);
    void registerHotkeys();
    // The status, and a balloon too while the user is elsewhere.
    void tell(const std::u16string& text);
    // None of Quillomat's windows is the foreground window (hidden,
    // minimised, or another program in front).
    bool userIsElsewhere() const;
    // What only Windows knows, for the clock report.
    ReportFacts reportFacts();
    void runMessageLoop(HACCEL accelerators);
};
