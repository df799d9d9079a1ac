#include "ui/main_window.h"

#include "ui/clock_tick.h"
#include "ui/controls.h"
#include "ui/main_layout.h"
#include "ui/other_windows.h"
#include "ui/tray.h"

#include <commctrl.h>

std::array<unsigned char, 128> shownRamValues{};

namespace {

void storeInterval(int id) {
    const int index = comboSelection(uiState.mainWindow, id);
    if (index < 0) {
        return;
    }
    if (id == IDC_CHIME) {
        clockHost.setChime(index);
    } else {
        clockHost.setAnnounce(index);
    }
}

void volumeChanged(HWND slider, int scrollCode) {
    const int position = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
    clockHost.setVolume(position, scrollCode == TB_THUMBPOSITION || scrollCode == TB_ENDTRACK);
}

void closeWithConfirmation(HWND window) {
    const std::u16string question = clockHost.closeQuestion();
    if (question.empty() ||
        MessageBoxW(window, wide(question), L"Quillomat",
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND) == IDYES) {
        DestroyWindow(window);
    }
}

void powerBack(HWND window) {
    KillTimer(window, TIMER_POWER_BACK);
    const std::u16string status = clockHost.powerBack();
    shownRamValues.fill(0xFF);
    setStatus(status);
}

void putBackAfterReset(HWND window) {
    KillTimer(window, TIMER_PUT_BACK);
    const std::u16string status = clockHost.putBackAfterReset();
    shownRamValues.fill(0xFF);
    setStatus(status);
}

bool isAlarmField(int id, int& alarm) {
    if (id >= IDC_ALARM1_HOUR && id <= IDC_ALARM1_AMPM) {
        alarm = 1;
        return true;
    }
    if (id >= IDC_ALARM2_HOUR && id <= IDC_ALARM2_AMPM) {
        alarm = 2;
        return true;
    }
    return false;
}

// WM_COMMAND; false sends the message on to the default procedure.
bool onCommand(HWND window, int id, int code) {
    int alarm = 0;
    if (isAlarmField(id, alarm)) {
        if (code == CBN_SELCHANGE) {
            alarmControlsToSettings(alarm);
        }
        return true;
    }
    if (id >= IDC_HOUR && id <= IDC_DAY) {
        if (code == CBN_SELCHANGE) {
            clockHost.timeSync.fieldsEdited = true;
        }
        return true;
    }
    switch (id) {
    case IDCANCEL:
    case IDC_TO_TRAY:
        hideToTray();
        return true;
    case IDC_SPEAK_TIME:
        setStatusIfAny(clockHost.speakButton(ClockButton::Time));
        return true;
    case IDC_SPEAK_DATE:
        setStatusIfAny(clockHost.speakButton(ClockButton::SnoozeDate));
        return true;
    case IDC_STOP_ALARM:
        stopAlarm();
        return true;
    case IDC_SET_TIME:
        setTimeAndDate();
        return true;
    case IDC_FOLLOW_PC:
        if (code == BN_CLICKED) {
            setFollowPcClock(isChecked(window, IDC_FOLLOW_PC));
        }
        return true;
    case IDC_ALARM1_ON:
    case IDC_ALARM2_ON:
        if (code == BN_CLICKED) {
            alarm = id == IDC_ALARM1_ON ? 1 : 2;
            alarmControlsToSettings(alarm);
            setStatus(clockHost.alarmStatus(alarm));
        }
        return true;
    case IDC_CHIME:
    case IDC_ANNOUNCE:
        if (code == CBN_SELCHANGE) {
            storeInterval(id);
        }
        return true;
    case IDC_CLOCK_BUTTONS:
        openClockButtonsWindow();
        return true;
    case IDC_OPEN_HELP:
        openHelpWindow();
        return true;
    case IDC_EXPERIMENTS:
        openExperimentsWindow();
        return true;
    case IDC_START_IN_TRAY:
        if (code == BN_CLICKED) {
            clockHost.setStartInTray(isChecked(window, IDC_START_IN_TRAY));
        }
        return true;
    case IDM_SPEAK_TIME:
    case IDM_SPEAK_DATE:
    case IDM_STOP_ALARM:
    case IDM_SNOOZE:
        // The tray's items act exactly as the main window's buttons.
        SendMessageW(window, WM_COMMAND,
                     id == IDM_SPEAK_TIME   ? IDC_SPEAK_TIME
                     : id == IDM_STOP_ALARM ? IDC_STOP_ALARM
                                            : IDC_SPEAK_DATE,
                     0);
        return true;
    case IDM_SHOW_WINDOW:
        showMainWindow();
        return true;
    case IDM_EXIT:
        PostMessageW(window, WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

} // namespace

void createMainControls(HWND window) {
    const Settings& settings = clockHost.settings;
    for (const ControlEntry& entry : kMainControls) {
        HWND control = createFromEntry(window, entry);
        if (entry.id == IDC_START_IN_TRAY && settings.start_in_system_tray) {
            CheckDlgButton(window, IDC_START_IN_TRAY, BST_CHECKED);
        } else if (entry.id == IDC_STATUS) {
            markPoliteLiveRegion(control);
        }
    }
    alarmSettingsToControls(1);
    alarmSettingsToControls(2);
    selectIfDifferent(window, IDC_CHIME, settings.chime);
    selectIfDifferent(window, IDC_ANNOUNCE, settings.announce);
    checkIfDifferent(window, IDC_FOLLOW_PC, settings.follow_pc_clock);
    SendDlgItemMessageW(window, IDC_VOLUME, TBM_SETPOS, TRUE, settings.volume);
}

void alarmSettingsToControls(int alarm) {
    HWND window = uiState.mainWindow;
    const AlarmSetting setting = clockHost.settings.alarm(alarm);
    const int base = alarmBaseId(alarm);
    selectIfDifferent(window, base, twelveHourIndex(setting.hour));
    selectIfDifferent(window, base + 1, setting.minute);
    selectIfDifferent(window, base + 2, setting.hour > 11 ? 1 : 0);
    checkIfDifferent(window, base + 3, setting.on);
}

void alarmControlsToSettings(int alarm) {
    HWND window = uiState.mainWindow;
    const int base = alarmBaseId(alarm);
    const int hourIndex = comboSelection(window, base);
    const int minute = comboSelection(window, base + 1);
    const int pm = comboSelection(window, base + 2);
    const bool on = isChecked(window, base + 3);
    clockHost.setAlarm(
        alarm, AlarmSetting{hourFromTwelve(hourIndex, pm == 1), minute < 0 ? 0 : minute, on});
}

void hideToTray() {
    if (uiState.trayIconShown || addTrayIcon()) {
        // Hiding the active window takes the focus away before it is told
        // that it is no longer active: remember it now.
        rememberFocus(uiState.mainWindow, uiState.mainFocus);
        for (HWND other : {uiState.buttonsWindow, uiState.experimentsWindow, uiState.helpWindow}) {
            if (other) {
                ShowWindow(other, SW_HIDE);
            }
        }
        ShowWindow(uiState.mainWindow, SW_HIDE);
        return;
    }
    ShowWindow(uiState.mainWindow, SW_MINIMIZE);
    setStatus(u"The system tray isn't available, so the window was minimized to the taskbar "
              u"instead.");
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (keyboardWindowMessage(window, message, wParam, lParam, uiState.mainFocus)) {
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        uiState.mainWindow = window;
        createMainControls(window);
        refreshTimeFields(true);
        SetTimer(window, TIMER_TICK, ClockHost::kTickMs, nullptr);
        return 0;
    case WM_CLOSE:
        closeWithConfirmation(window);
        return 0;
    case WM_DESTROY:
        removeTrayIcon();
        KillTimer(window, TIMER_TICK);
        clockHost.saveSettings();
        PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (wParam == TIMER_TICK) {
            clockTick();
        } else if (wParam == TIMER_POWER_BACK) {
            powerBack(window);
        } else if (wParam == TIMER_PUT_BACK) {
            putBackAfterReset(window);
        }
        return 0;
    case WM_POWERBROADCAST:
        // Back from sleep: the clock is put right (and an alarm it slept
        // through rung or told) at once, not at the next tick's leisure.
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) {
            clockHost.resyncSoon(true);
            clockTick();
        }
        return TRUE;
    case WM_TIMECHANGE:
        clockHost.resyncSoon(false);
        clockTick();
        return 0;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(window, IDC_VOLUME)) {
            volumeChanged(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
        }
        return 0;
    case WM_COMMAND:
        if (onCommand(window, LOWORD(wParam), HIWORD(wParam))) {
            return 0;
        }
        break;
    case WM_TRAYICON:
        onTrayIcon(wParam, lParam);
        return 0;
    case WM_SHOW_INSTANCE:
        showMainWindow();
        return 0;
    default:
        if (message != 0 && message == uiState.taskbarCreatedMessage) {
            addTrayIcon();
            return 0;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
