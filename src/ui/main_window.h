// The main window: the clock display, the speak buttons, the clock's time
// and date, the alarms, chime and announce, the volume, the other windows'
// buttons and the status line. It applies the tick's outcome and hands
// every action to the clock host.
#pragma once

#include "ui/shell.h"

class MainWindow {
  public:
    static constexpr const wchar_t* kClassName = L"QuillomatMain";
    static constexpr UINT_PTR kTickTimer = 1;

    explicit MainWindow(Shell& shell) : shell_(shell) {}
    // Creates the window, hidden.
    bool create();
    HWND window() const { return window_; }
    // The focused control, remembered while the window is inactive or hidden.
    HWND& focus() { return focus_; }
    // The focus is in the time fields.
    bool editingTimeFields() const;
    // What a tick found: the display, the time fields, the alarms, chime
    // and announce, and Follow PC clock when the clock was set by hand.
    void apply(const TickOutcome& outcome);
    void setStatusText(const std::u16string& text, bool announce);

  private:
    friend LRESULT CALLBACK objectWindowProc<MainWindow>(HWND, UINT, WPARAM, LPARAM);
    Shell& shell_;
    HWND window_ = nullptr;
    HWND focus_ = nullptr;
    UINT taskbarCreatedMessage_ = 0;

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    bool onCommand(int id, int code);
    bool onAction(int id);
    bool onSettingCommand(int id, int code);
    void showTimeFields(const TimeFields& fields);
    void alarmToControls(int alarm, const AlarmSetting& setting);
    void alarmControlsToSettings(int alarm);
    void storeInterval(int id);
    void setTimeAndDate();
    void setFollowPcClock(bool checked);
    void closeWithConfirmation();
};
