#include "ui/clock_tick.h"

#include "audio/audio_engine.h"
#include "clock/alarm_monitor.h"
#include "clock/clock_memory.h"
#include "clock/time_sync.h"
#include "settings/settings.h"
#include "ui/main_layout.h"
#include "ui/main_window.h"
#include "ui/other_windows.h"
#include "ui/secondary_layout.h"
#include "ui/tray.h"

#include <mutex>

namespace {

int lastDisplayCounter = -1;

// The display text into a secondary window's display field, spoken.
void showDisplayIn(HWND window, int id, const std::u16string& text) {
    if (window) {
        HWND field = GetDlgItem(window, id);
        SetWindowTextW(field, wide(text));
        announceLiveRegion(field);
    }
}

void adoptedClockTime() {
    checkIfDifferent(uiState.mainWindow, IDC_FOLLOW_PC, false);
    settings.save();
    refreshTimeFields(true);
    setStatus(u"Clock changed with its own buttons. It keeps that time from now on.");
}

} // namespace

void clockTick() {
    const uint64_t now = tickCountMs();
    if (!uiState.trayIconShown && now >= uiState.nextTrayRetryMs) {
        uiState.nextTrayRetryMs = now + 5000;
        addTrayIcon();
    }

    std::u16string displayCopy;
    int counter = 0;
    ResyncResult resync = ResyncResult::None;
    ClockReadout readout;
    {
        std::lock_guard<std::mutex> guard(audioEngine.mutex);
        counter = audioEngine.displayReader.textChanges;
        if (counter != lastDisplayCounter) {
            displayCopy = audioEngine.displayReader.displayText;
        }
        const uint32_t mask = audioEngine.buttonsSeen();
        ClockRam& ram = audioEngine.machine.core.ram;
        resync = resyncOrAdopt(timeSyncState, settings, ram, mask, now, clockNowMs());
        reEnableStoppedAlarm(alarmMonitorState, ram, now);
        readout = readClockSettings(ram);
        noteAlarmButtons(alarmMonitorState, mask, now);
    }

    if (!displayCopy.empty() || counter != lastDisplayCounter) {
        lastDisplayCounter = counter;
        setControlText(uiState.mainWindow, IDC_DISPLAY, displayCopy);
        showDisplayIn(uiState.buttonsWindow, IDC_BUTTONS_DISPLAY, displayCopy);
        showDisplayIn(uiState.experimentsWindow, IDC_EXP_DISPLAY, displayCopy);
    }
    if (resync == ResyncResult::Adopted) {
        adoptedClockTime();
    }
    if (uiState.experimentsWindow) {
        refreshRamValues();
    }

    const bool followAlarms = alarmMonitorState.pendingReEnable == 0 && !timeSyncState.syncPaused;
    const FollowResult followed =
        followClockSettings(readout, settings, followAlarms, !timeSyncState.syncPaused);
    if (followed.alarm1Changed) {
        alarmSettingsToControls(1);
        settings.save();
    }
    if (followed.alarm2Changed) {
        alarmSettingsToControls(2);
        settings.save();
    }
    if (followed.chimesChanged) {
        selectIfDifferent(uiState.mainWindow, IDC_CHIME, settings.chime);
        selectIfDifferent(uiState.mainWindow, IDC_ANNOUNCE, settings.announce);
        settings.save();
    }

    const std::u16string alarmMessage = alarmMonitorStep(
        alarmMonitorState, ringingAlarm(readout.sounding), now, timeSyncState.syncPaused);
    if (!alarmMessage.empty()) {
        setStatus(alarmMessage);
    }
    refreshTimeFields(false);
}

void setTimeAndDate() {
    HWND window = uiState.mainWindow;
    const int64_t pcNow = clockNowMs();
    const TimeChoice choice{comboSelection(window, IDC_HOUR), comboSelection(window, IDC_MINUTE),
                            comboSelection(window, IDC_AMPM), comboSelection(window, IDC_MONTH),
                            comboSelection(window, IDC_DAY)};
    const SetTimeResult result =
        chooseTimeAndDate(choice, pcNow + settings.offset_seconds * 1000, pcNow);
    if (!result.ok) {
        setStatus(result.message);
        MessageBoxW(window, wide(result.message), L"Quillomat", MB_OK | MB_ICONERROR);
        SetFocus(GetDlgItem(window, IDC_DAY));
        return;
    }
    settings.offset_seconds = result.offsetSeconds;
    settings.follow_pc_clock = false;
    checkIfDifferent(window, IDC_FOLLOW_PC, false);
    {
        std::lock_guard<std::mutex> guard(audioEngine.mutex);
        writeClockTime(audioEngine.machine.core.ram, settings.offset_seconds * 1000 + clockNowMs());
    }
    timeSyncState.fieldsEdited = false;
    timeSyncState.lastMinuteShown = choice.minute;
    settings.save();
    setStatus(result.message);
}

void setFollowPcClock(bool checked) {
    settings.follow_pc_clock = checked;
    if (checked) {
        settings.offset_seconds = 0;
        {
            std::lock_guard<std::mutex> guard(audioEngine.mutex);
            writeClockTime(audioEngine.machine.core.ram, clockNowMs());
        }
        refreshTimeFields(true);
        setStatus(u"Following the PC clock.");
    } else {
        setStatus(u"Not following the PC clock. The clock keeps its own time from now on.");
    }
    settings.save();
}

void refreshTimeFields(bool force) {
    HWND window = uiState.mainWindow;
    HWND focused = GetFocus();
    bool editing = false;
    if (focused && IsChild(window, focused)) {
        const int id = GetDlgCtrlID(focused);
        editing = id >= IDC_HOUR && id <= IDC_DAY;
    }
    TimeFields fields{};
    if (!timeFieldsToShow(timeSyncState, settings.offset_seconds * 1000 + clockNowMs(), force,
                          editing, fields)) {
        return;
    }
    selectIfDifferent(window, IDC_HOUR, fields.hourIndex);
    selectIfDifferent(window, IDC_MINUTE, fields.minute);
    selectIfDifferent(window, IDC_AMPM, fields.pm);
    selectIfDifferent(window, IDC_MONTH, fields.monthIndex);
    selectIfDifferent(window, IDC_DAY, fields.dayIndex);
}

void stopAlarm() {
    unsigned char sounding = 0;
    {
        std::lock_guard<std::mutex> guard(audioEngine.mutex);
        sounding = audioEngine.machine.core.ram[ClockCell::kAlarmSounding];
    }
    const StopAlarmDecision decision =
        stopAlarmDecision(alarmMonitorState, sounding, tickCountMs());
    if (decision.alarm != 0) {
        std::lock_guard<std::mutex> guard(audioEngine.mutex);
        audioEngine.pressButton(static_cast<int>(decision.buttonLine), 300);
    }
    if (!decision.message.empty()) {
        setStatus(decision.message);
    }
}
