/*
 * Turns the main window's messages and control notifications into calls on the shell and its clock
 * host, and writes the host's state back into the controls. WM_CREATE fills the controls from the
 * settings and then starts the tick timer. Later changes come in through apply(), which touches
 * just the parts a tick's outcome marks as changed. User input goes the other way: onCommand()
 * tries the alarm lists, then the time lists, then the immediate actions and last the settings.
 */
#include "ui/main_window.h"

#include "host/messages.h"
#include "ui/controls.h"
#include "ui/main_layout.h"

#include <commctrl.h>

namespace {

// Relies on each alarm's hour, minute and AM or PM ids being consecutive: 120 to 122 for alarm 1,
// 124 to 126 for alarm 2. The "on" boxes, 123 and 127, fall outside both ranges and are handled in
// onSettingCommand(). The alarm argument is written only when the result is true.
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

} // namespace

bool MainWindow::create() {
    constexpr DWORD kMainStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Windows broadcasts this message when the taskbar is created anew, for example after Explorer
    // restarts. Its number is assigned at run time, so handle() compares it in the default branch
    // instead of in a case label.
    taskbarCreatedMessage_ = RegisterWindowMessageW(L"TaskbarCreated");
    shell_.kit().createCenteredWindow(kClassName, L"Quillomat - VoxClock 3", kMainClientWidth,
                                      kMainClientHeight, nullptr, kMainStyle, this);
    return window_ != nullptr;
}

// True only while the focus is in the hour, minute, AM or PM, month or day list, ids 110 to 114.
// The Set button, 115, and the alarm lists do not count. GetFocus() gives null when the focus
// belongs to another program's window, which also yields false.
bool MainWindow::editingTimeFields() const {
    HWND focused = GetFocus();
    if (!focused || !IsChild(window_, focused)) {
        return false;
    }
    const int id = GetDlgCtrlID(focused);
    return id >= IDC_HOUR && id <= IDC_DAY;
}

void MainWindow::apply(const TickOutcome& outcome) {
    if (outcome.displayChanged) {
        setControlText(window_, IDC_DISPLAY, outcome.displayText);
    }
    if (outcome.adopted) {
        checkIfDifferent(window_, IDC_FOLLOW_PC, false);
    }
    if (outcome.alarm1Changed) {
        alarmToControls(1, outcome.alarms[0]);
    }
    if (outcome.alarm2Changed) {
        alarmToControls(2, outcome.alarms[1]);
    }
    if (outcome.chimesChanged) {
        selectIfDifferent(window_, IDC_CHIME, outcome.chime);
        selectIfDifferent(window_, IDC_ANNOUNCE, outcome.announce);
    }
    if (outcome.timeFieldsChanged) {
        showTimeFields(outcome.timeFields);
    }
}

// Does nothing while there is no window or no status field, so it can be called before creation.
// The text is set before the live region is announced, so that a screen reader reads the new text.
void MainWindow::setStatusText(const std::u16string& text, bool announce) {
    if (HWND field = window_ ? GetDlgItem(window_, IDC_STATUS) : nullptr) {
        SetWindowTextW(field, wide(text));
        if (announce) {
            announceLiveRegion(field);
        }
    }
}

// The minute serves directly as its list index, and pm as 0 or 1; the other fields arrive already
// as indexes.
void MainWindow::showTimeFields(const TimeFields& fields) {
    selectIfDifferent(window_, IDC_HOUR, fields.hourIndex);
    selectIfDifferent(window_, IDC_MINUTE, fields.minute);
    selectIfDifferent(window_, IDC_AMPM, fields.pm);
    selectIfDifferent(window_, IDC_MONTH, fields.monthIndex);
    selectIfDifferent(window_, IDC_DAY, fields.dayIndex);
}

// Runs inside WM_CREATE, so window_ must hold the handle before the creating call has returned.
// The whole table is created first, because the calls after the loop look the controls up by id.
void MainWindow::createControls() {
    const Settings& settings = shell_.host().settings();
    for (const ControlEntry& entry : kMainControls) {
        HWND control = createFromEntry(shell_.kit(), window_, entry);
        if (entry.id == IDC_START_IN_TRAY && settings.start_in_system_tray) {
            CheckDlgButton(window_, IDC_START_IN_TRAY, BST_CHECKED);
        } else if (entry.id == IDC_STATUS) {
            shell_.kit().markPoliteLiveRegion(control);
        }
    }
    alarmToControls(1, settings.alarm(1));
    alarmToControls(2, settings.alarm(2));
    selectIfDifferent(window_, IDC_CHIME, settings.chime);
    selectIfDifferent(window_, IDC_ANNOUNCE, settings.announce);
    checkIfDifferent(window_, IDC_FOLLOW_PC, settings.follow_pc_clock);
    checkIfDifferent(window_, IDC_GLOBAL_HOTKEYS, settings.global_hotkeys);
    checkIfDifferent(window_, IDC_WAKE_FOR_ALARMS, settings.wake_for_alarms);
    checkIfDifferent(window_, IDC_START_MENU, settings.start_menu_shortcut);
    SendDlgItemMessageW(window_, IDC_VOLUME, TBM_SETPOS, TRUE, settings.volume);
}

// The alarm's settings into its four controls, each only where it differs.
void MainWindow::alarmToControls(int alarm, const AlarmSetting& setting) {
    // The four ids follow each other as hour, minute, AM or PM, and on; alarm 2 uses 124, 125, 126
    // and 127. Renumbering them in the layout would break the offsets here and in
    // alarmControlsToSettings().
    const int base = alarmBaseId(alarm);
    selectIfDifferent(window_, base, twelveHourIndex(setting.hour));
    selectIfDifferent(window_, base + 1, setting.minute);
    // Settings keep the hour on the 24-hour clock: 11 selects index 0, AM, and 12 selects index 1,
    // PM.
    selectIfDifferent(window_, base + 2, setting.hour > 11 ? 1 : 0);
    checkIfDifferent(window_, base + 3, setting.on);
}

// Stores the whole alarm whichever of its controls changed, since the host takes the setting in
// one piece. A minute list without a selection counts as minute 0, and an AM or PM list without
// one counts as AM.
void MainWindow::alarmControlsToSettings(int alarm) {
    const int base = alarmBaseId(alarm);
    const int hourIndex = comboSelection(window_, base);
    const int minute = comboSelection(window_, base + 1);
    const int pm = comboSelection(window_, base + 2);
    const bool on = isChecked(window_, base + 3);
    shell_.host().setAlarm(
        alarm, AlarmSetting{hourFromTwelve(hourIndex, pm == 1), minute < 0 ? 0 : minute, on});
}

// An empty selection leaves the setting as it was. Any id other than IDC_CHIME is stored as
// Announce, so callers must pass one of these two.
void MainWindow::storeInterval(int id) {
    const int index = comboSelection(window_, id);
    if (index < 0) {
        return;
    }
    if (id == IDC_CHIME) {
        shell_.host().setChime(index);
    } else {
        shell_.host().setAnnounce(index);
    }
}

// Passes the raw list selections on and leaves judging them to the host. A refusal leaves the
// Follow PC clock box as it was and moves the focus to the day list once the message box is
// closed.
void MainWindow::setTimeAndDate() {
    const TimeChoice choice{comboSelection(window_, IDC_HOUR), comboSelection(window_, IDC_MINUTE),
                            comboSelection(window_, IDC_AMPM), comboSelection(window_, IDC_MONTH),
                            comboSelection(window_, IDC_DAY)};
    const SetTimeOutcome result = shell_.host().setTimeAndDate(choice);
    if (!result.ok) {
        // Said once: the message box is read out, the status field only
        // shows it.
        shell_.setStatusQuietly(result.message);
        MessageBoxW(window_, wide(result.message), L"Quillomat", MB_OK | MB_ICONERROR);
        SetFocus(GetDlgItem(window_, IDC_DAY));
        return;
    }
    checkIfDifferent(window_, IDC_FOLLOW_PC, false);
    shell_.setStatus(result.message);
}

// The host is switched before its time fields are read, so the lists show the state after the
// change. Switching off leaves the lists alone.
void MainWindow::setFollowPcClock(bool checked) {
    ClockHost& host = shell_.host();
    const std::u16string status = host.setFollowPcClock(checked);
    TimeFields fields{};
    if (checked && host.timeFields(true, false, fields)) {
        showTimeFields(fields);
    }
    shell_.setStatus(status);
}

// An empty question means there is nothing to confirm. No is the default button, so a stray Enter
// keeps the program running, and the box asks for the foreground because Exit can be chosen from
// the tray while another program is in front.
void MainWindow::closeWithConfirmation() {
    const std::u16string question = shell_.host().closeQuestion();
    if (question.empty() ||
        MessageBoxW(window_, wide(question), L"Quillomat",
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND) == IDYES) {
        DestroyWindow(window_);
    }
}

// WM_COMMAND; false sends the message on to the default procedure.
bool MainWindow::onCommand(int id, int code) {
    int alarm = 0;
    if (isAlarmField(id, alarm)) {
        if (code == CBN_SELCHANGE) {
            alarmControlsToSettings(alarm);
        }
        // Other notifications from these lists, such as gaining focus or dropping down, count as
        // handled too.
        return true;
    }
    if (id >= IDC_HOUR && id <= IDC_DAY) {
        if (code == CBN_SELCHANGE) {
            // Choosing a value here only tells the host that editing has begun; the clock is set
            // by setTimeAndDate().
            shell_.host().timeFieldsEdited();
        }
        return true;
    }
    // onAction() is not given the code, so a button, a menu item (code 0) and an accelerator (code
    // 1) with the same id act alike.
    return onAction(id) || onSettingCommand(id, code);
}

// The buttons and menu items that do something at once.
bool MainWindow::onAction(int id) {
    switch (id) {
    // Escape comes as IDCANCEL and hides the window instead of ending the program.
    case IDCANCEL:
    case IDC_TO_TRAY:
        shell_.hideToTray();
        return true;
    case IDC_SPEAK_TIME:
    case IDM_SPEAK_TIME:
        shell_.speak(ClockButton::Time);
        return true;
    case IDC_SPEAK_DATE:
    case IDM_SPEAK_DATE:
    case IDM_SNOOZE:
        shell_.speak(ClockButton::SnoozeDate);
        return true;
    case IDC_STOP_ALARM:
    case IDM_STOP_ALARM:
        shell_.stopAlarm();
        return true;
    case IDC_SET_TIME:
        setTimeAndDate();
        return true;
    case IDC_CLOCK_BUTTONS:
        shell_.openClockButtons();
        return true;
    case IDC_OPEN_HELP:
        shell_.openHelp();
        return true;
    case IDC_EXPERIMENTS:
        shell_.openExperiments();
        return true;
    case IDC_LARGE_DISPLAY:
    case IDM_LARGE_DISPLAY:
        shell_.openLargeDisplay();
        return true;
    case IDM_SHOW_WINDOW:
        shell_.showMainWindow();
        return true;
    case IDM_REPORT:
        shell_.report();
        return true;
    case IDM_EXIT:
        // Posted, so this command finishes before WM_CLOSE brings up the closing question.
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

// The check boxes and lists that change a setting.
bool MainWindow::onSettingCommand(int id, int code) {
    const bool clicked = code == BN_CLICKED;
    switch (id) {
    case IDC_FOLLOW_PC:
        if (clicked) {
            setFollowPcClock(isChecked(window_, IDC_FOLLOW_PC));
        }
        return true;
    case IDC_ALARM1_ON:
    case IDC_ALARM2_ON:
        if (clicked) {
            const int alarm = id == IDC_ALARM1_ON ? 1 : 2;
            // Stored first, so that the status text describes the new state.
            alarmControlsToSettings(alarm);
            shell_.setStatus(shell_.host().alarmStatus(alarm));
        }
        return true;
    case IDC_CHIME:
    case IDC_ANNOUNCE:
        if (code == CBN_SELCHANGE) {
            storeInterval(id);
        }
        return true;
    case IDC_START_IN_TRAY:
        if (clicked) {
            const bool inTray = isChecked(window_, IDC_START_IN_TRAY);
            shell_.host().setStartInTray(inTray);
            shell_.setStatus(inTray ? Messages::startsInTray()
                                    : Messages::startsWithWindowShowing());
        }
        return true;
    case IDC_GLOBAL_HOTKEYS:
        if (clicked) {
            shell_.setGlobalHotkeys(isChecked(window_, IDC_GLOBAL_HOTKEYS));
        }
        return true;
    case IDC_START_WITH_WINDOWS:
        if (clicked) {
            shell_.setStartWithWindows(isChecked(window_, IDC_START_WITH_WINDOWS));
        }
        return true;
    case IDC_WAKE_FOR_ALARMS:
        if (clicked) {
            shell_.setWakeForAlarms(isChecked(window_, IDC_WAKE_FOR_ALARMS));
        }
        return true;
    case IDC_START_MENU:
        if (clicked) {
            shell_.setStartMenuShortcut(isChecked(window_, IDC_START_MENU));
        }
        return true;
    default:
        return false;
    }
}

LRESULT MainWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (shell_.kit().keyboardWindowMessage(window, message, wParam, lParam, focus_)) {
        return 0;
    }
    switch (message) {
    case WM_CREATE: {
        // The controls must exist before showTimeFields() can select anything in them.
        createControls();
        TimeFields fields{};
        if (shell_.host().timeFields(true, false, fields)) {
            showTimeFields(fields);
        }
        SetTimer(window, kTickTimer, ClockHost::kTickMs, nullptr);
        return 0;
    }
    case WM_CLOSE:
        // The default procedure would destroy the window even after the answer No, so the message
        // stops here.
        closeWithConfirmation();
        return 0;
    case WM_DESTROY:
        // Stopped first, so that no new ticks are raised while the shell closes down.
        KillTimer(window, kTickTimer);
        shell_.mainWindowClosing();
        PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (wParam == kTickTimer) {
            shell_.tick();
        }
        return 0;
    case WM_POWERBROADCAST:
        // Back from sleep: the clock is put right (and an alarm it slept
        // through rung or told) at once, not at the next tick's leisure.
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) {
            // Windows may send both events for one wake, the second when a user is present, so
            // this can run twice.
            shell_.host().resyncSoon(true);
            shell_.tick();
        }
        return TRUE;
    case WM_TIMECHANGE:
        shell_.host().resyncSoon(false);
        shell_.tick();
        return 0;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(window, IDC_VOLUME)) {
            // Asked of the slider itself, because the message carries a position only for the two
            // thumb codes.
            const int position =
                static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
            const int scrollCode = LOWORD(wParam);
            // The flag marks the end of a movement: dragging sends TB_THUMBTRACK and gives false,
            // releasing the thumb or the key gives true.
            shell_.host().setVolume(position,
                                    scrollCode == TB_THUMBPOSITION || scrollCode == TB_ENDTRACK);
        }
        return 0;
    case WM_COMMAND:
        if (onCommand(LOWORD(wParam), HIWORD(wParam))) {
            return 0;
        }
        break;
    case WM_TRAYICON:
        shell_.trayIconMessage(wParam, lParam);
        return 0;
    case WM_HOTKEY:
        shell_.hotkey(wParam);
        return 0;
    case WM_SHOW_INSTANCE:
        shell_.showMainWindow();
        return 0;
    case WM_FOCUS_BACK:
        shell_.focusBack();
        return 0;
    default:
        // Registration returns 0 when it fails, and without the first test a WM_NULL, which is
        // also 0, would then pass for the taskbar message.
        if (message != 0 && message == taskbarCreatedMessage_) {
            shell_.taskbarCreated();
            return 0;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
