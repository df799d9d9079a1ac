/*
 * Carries the clock host's decisions to the screen and the user's choices to the host. A tick asks
 * clockHost once for an outcome, then applies it: the parts with a change flag go to their
 * controls only when flagged, alarm texts go to the status field and perhaps a tray balloon. Set
 * time, Follow PC clock and Stop alarm run the other way, from the controls to the host, and come
 * back as a status text. Both paths share refreshTimeFields, and uiState holds the window handles
 * they write to.
 */
#include "ui/clock_tick.h"

#include "platform/clock.h"
#include "ui/main_layout.h"
#include "ui/main_window.h"
#include "ui/other_windows.h"
#include "ui/secondary_layout.h"
#include "ui/tray.h"

namespace {

// An alarm message: the status field, and while the window is hidden (its
// status is then not read out) the notification-area balloon too.
void tellAboutAlarm(const std::u16string& text) {
    setStatusIfAny(text);
    // A balloon needs the tray icon to hang on, so without one the status field alone carries the
    // message.
    if (!text.empty() && !IsWindowVisible(uiState.mainWindow) && uiState.trayIconShown) {
        showTrayBalloon(balloonText(text));
    }
}

// The display text into a secondary window's display field, spoken.
void showDisplayIn(HWND window, int id, const std::u16string& text) {
    if (window) {
        HWND field = GetDlgItem(window, id);
        SetWindowTextW(field, wide(text));
        announceLiveRegion(field);
    }
}

} // namespace

void clockTick() {
    const uint64_t now = tickCountMs();
    // While the icon is missing, adding it is tried at most once in 5 seconds: a try at 20000 ms
    // sets the next for 25000. The time is set before the try, so a failed one waits too.
    if (!uiState.trayIconShown && now >= uiState.nextTrayRetryMs) {
        uiState.nextTrayRetryMs = now + 5000;
        addTrayIcon();
    }

    const TickOutcome outcome = clockHost.clockTick();
    if (outcome.displayChanged) {
        setControlText(uiState.mainWindow, IDC_DISPLAY, outcome.displayText);
        showDisplayIn(uiState.buttonsWindow, IDC_BUTTONS_DISPLAY, outcome.displayText);
        showDisplayIn(uiState.experimentsWindow, IDC_EXP_DISPLAY, outcome.displayText);
    }
    if (outcome.adopted) {
        checkIfDifferent(uiState.mainWindow, IDC_FOLLOW_PC, false);
        refreshTimeFields(true);
        setStatus(outcome.adoptedStatus);
    }
    if (uiState.experimentsWindow) {
        refreshRamValues();
    }
    if (outcome.alarm1Changed) {
        alarmSettingsToControls(1);
    }
    if (outcome.alarm2Changed) {
        alarmSettingsToControls(2);
    }
    if (outcome.chimesChanged) {
        selectIfDifferent(uiState.mainWindow, IDC_CHIME, clockHost.settings.chime);
        selectIfDifferent(uiState.mainWindow, IDC_ANNOUNCE, clockHost.settings.announce);
    }
    // The shown text is compared with the warning first, so a different status that has replaced
    // it since is not wiped.
    if (!outcome.talking && statusText == ClockHost::kTalkingWarning) {
        setStatusQuietly(u""); // the warning no longer holds
    }
    for (const std::u16string& notice : outcome.notices) {
        tellAboutAlarm(notice);
    }
    // Comes after the notices, so that a current alarm status is the text left standing in the
    // status field.
    tellAboutAlarm(outcome.alarmStatus);
    refreshTimeFields(false);
}

void setTimeAndDate() {
    HWND window = uiState.mainWindow;
    const TimeChoice choice{comboSelection(window, IDC_HOUR), comboSelection(window, IDC_MINUTE),
                            comboSelection(window, IDC_AMPM), comboSelection(window, IDC_MONTH),
                            comboSelection(window, IDC_DAY)};
    const SetTimeOutcome result = clockHost.setTimeAndDate(choice);
    // On refusal the Follow PC clock box stays as it is; only an accepted time clears it below.
    if (!result.ok) {
        // Said once: the message box is read out, the status field only
        // shows it.
        setStatusQuietly(result.message);
        MessageBoxW(window, wide(result.message), L"Quillomat", MB_OK | MB_ICONERROR);
        SetFocus(GetDlgItem(window, IDC_DAY));
        return;
    }
    checkIfDifferent(window, IDC_FOLLOW_PC, false);
    setStatus(result.message);
}

void setFollowPcClock(bool checked) {
    const std::u16string status = clockHost.setFollowPcClock(checked);
    if (checked) {
        refreshTimeFields(true);
    }
    setStatus(status);
}

void refreshTimeFields(bool force) {
    HWND window = uiState.mainWindow;
    HWND focused = GetFocus();
    bool editing = false;
    // Control ids are unique only within one window, so a focused control of another window must
    // not count as a time field.
    if (focused && IsChild(window, focused)) {
        const int id = GetDlgCtrlID(focused);
        // Relies on the time lists having consecutive ids from IDC_HOUR to IDC_DAY.
        editing = id >= IDC_HOUR && id <= IDC_DAY;
    }
    TimeFields fields{};
    // The host weighs force against editing; when it answers false, no list is touched.
    if (!clockHost.timeFields(force, editing, fields)) {
        return;
    }
    selectIfDifferent(window, IDC_HOUR, fields.hourIndex);
    selectIfDifferent(window, IDC_MINUTE, fields.minute);
    selectIfDifferent(window, IDC_AMPM, fields.pm);
    selectIfDifferent(window, IDC_MONTH, fields.monthIndex);
    selectIfDifferent(window, IDC_DAY, fields.dayIndex);
}

void stopAlarm() {
    tellAboutAlarm(clockHost.stopAlarm());
}
