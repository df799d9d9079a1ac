#include "host/clock_host.h"

#include "clock/time_jump.h"
#include "host/rom_loader.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

// The settings' ranges are the board's.
static_assert(kSpeechClockMinKhz * 1000 == VClock3::Machine::kMinSpeechClock &&
              kSpeechClockMaxKhz * 1000 == VClock3::Machine::kMaxSpeechClock &&
              kNormalSpeechClockKhz * 1000 == VClock3::Machine::kNormalSpeechClock);
static_assert(kEnergyOffsetLimit == SpeechChip::kEnergyOffsetLimit);

namespace {

// The last part of a path: the name of the file.
std::u16string fileName(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// "3 seconds": a delay of the host's, as its messages say it.
std::u16string wholeSeconds(int ms) {
    std::u16string text;
    for (char digit : std::to_string(ms / 1000)) {
        text += static_cast<char16_t>(digit);
    }
    return text + (ms == 1000 ? u" second" : u" seconds");
}

} // namespace

HostClocks platformClocks() {
    return HostClocks{[] { return clockNowMs(); }, [] { return tickCountMs(); }};
}

// ------------------------------------------------------------------ start-up

ClockHost::SettingsLoad ClockHost::loadSettings() {
    SettingsLoad outcome;
    std::vector<SettingsGuess> guesses;
    const SettingsFile primary = settings.loadFile(settingsPath, &guesses);
    if (primary == SettingsFile::Loaded) {
        outcome.loaded = true;
        if (!guesses.empty()) {
            tellGuessedSettings(guesses, outcome);
        }
        return outcome;
    }
    if (primary == SettingsFile::Missing) {
        outcome.loaded = settings.loadFile(settingsFallbackPath) == SettingsFile::Loaded;
        return outcome;
    }
    settings = Settings{};
    if (primary == SettingsFile::Unreadable) {
        // Locked by another program, or not ours to read: it may well hold
        // good settings, so it is neither moved nor written over.
        const std::u16string file = settingsPath;
        settingsPath.clear();
        outcome.problemMessage =
            u"Quillomat could not open its settings file:\n\n" + file +
            u"\n\nAnother program may have it open, or you may not have permission to read it. "
            u"Quillomat started with the default settings and leaves the file as it is: the "
            u"alarms in it are not set, and no settings will be saved until Quillomat is started "
            u"again and can open the file.";
        outcome.problemStatus = u"Settings could not be opened. Started with default settings: "
                                u"the alarms in the settings file are not set, and nothing will "
                                u"be saved.";
        return outcome;
    }
    const std::u16string why = primary == SettingsFile::TooLarge
                                   ? u"The file is larger than a settings file can be."
                                   : u"Its text is not valid settings: it may have a "
                                     u"typing mistake or be cut short.";
    const std::u16string bad = unusedKeepPath(settingsPath);
    if (!bad.empty() && replaceFile(settingsPath, bad)) {
        outcome.problemMessage =
            u"Quillomat could not read its settings file, so it started with the default "
            u"settings.\n\n" +
            why + u"\n\nThe old file is kept as:\n\n" + bad +
            u"\n\nThe alarms in it are not set. Set them again, or correct the old file and put "
            u"it back as settings.json while Quillomat is closed.";
        outcome.problemStatus = u"Settings could not be read and were kept as " + fileName(bad) +
                                u". Started with default settings: the alarms in the old file "
                                u"are not set.";
    } else {
        const std::u16string file = settingsPath;
        settingsPath.clear(); // never written over
        outcome.problemMessage =
            u"Quillomat could not read its settings file, so it started with the default "
            u"settings.\n\n" +
            why + u"\n\nThe file is left as it is:\n\n" + file +
            u"\n\nThe alarms in it are not set, and no settings will be saved until Quillomat "
            u"is started again with a settings file it can read.";
        outcome.problemStatus = u"Settings could not be read. Started with default settings: the "
                                u"alarms in the settings file are not set, and nothing will be "
                                u"saved.";
    }
    return outcome;
}

// A file read by guessing: the file as it was is kept before anything is
// written over it, and the user is told which values were guessed and how.
void ClockHost::tellGuessedSettings(const std::vector<SettingsGuess>& guesses,
                                    SettingsLoad& outcome) {
    std::u16string lines;
    std::u16string keys;
    for (const SettingsGuess& guess : guesses) {
        lines += u"- " + utf16FromUtf8(describeGuess(guess)) + u"\n";
        keys += (keys.empty() ? u"" : u", ") + utf16FromUtf8(describeGuessedKey(guess));
    }
    const std::u16string kept = unusedKeepPath(settingsPath);
    const bool copied = !kept.empty() && copyToNewFile(settingsPath, kept);
    std::u16string where;
    if (copied) {
        where = u"The file as it was is kept as:\n\n" + kept +
                u"\n\nQuillomat now saves the settings it is using. Check them in the main "
                u"window, or correct the kept file and put it back as settings.json while "
                u"Quillomat is closed.";
    } else {
        where = u"The file could not be copied aside, so Quillomat leaves it as it is and saves "
                u"no settings this time:\n\n" +
                settingsPath;
        settingsPath.clear();
    }
    outcome.problemMessage =
        u"Quillomat had to guess some values in its settings file:\n\n" + lines + u"\n" + where;
    outcome.problemStatus = u"Some settings were guessed: " + keys + u". " +
                            (copied ? u"The file as it was is kept as " + fileName(kept) + u"."
                                    : std::u16string(u"Nothing will be saved this time."));
}

bool ClockHost::saveSettings() {
    return !settingsPath.empty() && settings.saveTo(settingsPath);
}

std::vector<std::u16string> ClockHost::romFolderCandidates(const std::u16string& exe) const {
    std::vector<std::u16string> candidates;
    if (!settings.rom_folder.empty()) {
        candidates.push_back(settings.rom_folder);
    }
    const std::u16string separator(1, kPathSeparator);
    candidates.push_back(exe + separator + u"roms");
    candidates.push_back(exe + separator + u".." + separator + u"roms");
    candidates.push_back(exe);
    candidates.push_back(u"roms");
    return candidates;
}

bool ClockHost::loadRoms(const std::u16string& folder, std::string& message) {
    RomSet romSet;
    if (!loadRomSet(wideFromUtf16(folder), romSet, message)) {
        return false;
    }
    engine.lockClock()->machine.garbageEnabled = settings.power_up_garbage;
    engine.installRoms(romSet);
    return true;
}

bool ClockHost::loadRomsFromCandidates(const std::u16string& exe,
                                       std::vector<RomFolderAttempt>& attempts) {
    for (const std::u16string& folder : romFolderCandidates(exe)) {
        std::string reason;
        if (loadRoms(folder, reason)) {
            return true;
        }
        attempts.push_back(RomFolderAttempt{folder, reason});
    }
    return false;
}

std::u16string ClockHost::missingRomsMessage(const std::vector<RomFolderAttempt>& attempts) {
    std::u16string text = u"Quillomat could not load the VoxClock 3 ROM files.\n\n";
    for (const RomFolderAttempt& attempt : attempts) {
        text += attempt.folder + u": " + utf16FromUtf8(attempt.reason) + u"\n";
    }
    text += u"\nThe files " + utf16FromUtf8(dumpFileList()) +
            u" are needed. Choose OK to pick the folder that contains them, or Cancel to quit.";
    return text;
}

void ClockHost::rememberRomFolder(const std::u16string& folder) {
    settings.rom_folder = folder;
    saveSettings();
}

void ClockHost::startClock(bool startAudio) {
    {
        auto clock = engine.lockClock();
        applySoundSettings(*clock, settings);
        clock->machine.setSpeechClock(static_cast<uint32_t>(settings.speech_clock_khz) * 1000u);
    }
    engine.coldStart();
    putBackTimeAndSettings();
    engine.lockClock()->machine.setMainsPower(true);
    engine.soundComesSoon = [](const VClock3::Machine& machine) {
        return soundComesSoon(machine.core.ram);
    };
    if (startAudio) {
        engine.start();
    } else {
        engine.lockClock()->machine.setOutputRate(AudioEngine::kSampleRate);
    }
}

std::u16string ClockHost::firstStatus(bool soundDeviceOpen, bool trayFallback) {
    soundKnown_ = soundDeviceOpen ? 1 : 0;
    inaudibleTold_ = inaudibleAlarmWarning();
    const std::u16string also = inaudibleTold_.empty() ? u"" : u" " + inaudibleTold_;
    if (!soundDeviceOpen) {
        return u"No sound device could be opened. The clock is running silently." + also;
    }
    if (trayFallback) {
        return u"The system tray isn't available, so Quillomat started with its window showing." +
               also;
    }
    if (settings.follow_pc_clock) {
        return u"Ready. Following the PC clock." + also;
    }
    return u"Ready. The clock keeps its own time." + also;
}

std::u16string ClockHost::unwritableSettingsWarning() {
    if (settingsPath.empty() || saveSettings()) {
        return std::u16string();
    }
    if (isReadOnlyFile(settingsPath)) {
        return u"Quillomat keeps its settings in this file, but the file is read-only:\n\n" +
               settingsPath +
               u"\n\nSettings won't be saved. To save them, clear the file's Read-only "
               u"attribute in its Properties.";
    }
    return u"Quillomat keeps its settings in settings.json next to Quillomat.exe, but it can't "
           u"write to that folder:\n\n" +
           settingsPath +
           u"\n\nSettings won't be saved. Move Quillomat to a folder you can write to, such as "
           u"one in your Documents.";
}

void ClockHost::shutDown() {
    engine.stop();
    saveSettings();
}

void ClockHost::putBackTimeAndSettings() {
    writeTimeAndSettings(engine.lockClock()->machine.core.ram, settings, clocks.pcNowMs());
    memoryWiped_ = false;
    repeatedUntilMs_[0] = repeatedUntilMs_[1] = 0;
    catchUp_ = CatchUp{};
}

void applySoundSettings(ClockParts& clock, const Settings& record) {
    clock.outputStage.volume = gainFromPercent(record.volume);
    clock.outputStage.clockVolume = gainFromPercent(record.clock_volume_slider);
    clock.outputStage.hiss = record.amplifier_hiss;
    clock.outputStage.makeUpVolume = record.make_up_volume;
    clock.machine.garbageEnabled = record.power_up_garbage;
    clock.machine.speechChip.pitchExtraSample = !record.short_pitch;
    clock.machine.speechChip.forceSlow = record.speak_slow;
    clock.machine.speechChip.energyOffset = record.energy_offset;
    const bool batteryLamp = record.backup_battery != 0;
    if (batteryLamp != clock.displayReader.batteryLamp) {
        clock.displayReader.batteryLamp = batteryLamp;
        clock.displayReader.rebuildText();
    }
}

// ------------------------------------------------------------------- running

TickOutcome ClockHost::clockTick(const TickRequest& request) {
    const uint64_t now = clocks.tickMs();
    if (lastTickMs_ != 0 && now - lastTickMs_ >= kSleepGapMs) {
        pcSlept_ = true; // the tick count jumped: the PC was asleep
    }
    lastTickMs_ = now;
    TickOutcome outcome;
    int counter = 0;
    ClockReadout readout;
    int lateRinging = 0; // an alarm rung late started this tick
    {
        auto clock = engine.lockClock();
        counter = clock->displayReader.textChanges;
        if (counter != lastDisplayCounter_) {
            outcome.displayText = clock->displayReader.displayText;
        }
        const uint32_t mask = clock->buttonsSeen();
        ClockRam& ram = clock->machine.core.ram;
        keepTime(ram, mask, now, outcome, lateRinging);
        reEnableStoppedAlarm(alarmMonitor, ram, now);
        readout = readClockSettings(ram);
        noteAlarmButtons(alarmMonitor, mask, now);
        outcome.talking = clock->machine.talking;
        if (request.wantRam) {
            outcome.ramRead = true;
            outcome.ram = ram;
        }
    }
    if (talkingWarned_ && !outcome.talking) {
        talkingWarned_ = false;
        outcome.talkingWarningOver = true;
    }
    if (counter != lastDisplayCounter_) {
        lastDisplayCounter_ = counter;
        outcome.displayChanged = true;
    }
    if (outcome.adopted) {
        saveSettings();
        outcome.statuses.push_back(
            u"Clock changed with its own buttons. It keeps that time from now on.");
    }

    followSettings(readout, outcome);
    tellWhatWasWatched(outcome);
    tellAlarm(readout, now, lateRinging, outcome);
    outcome.timeFieldsChanged =
        timeFields(outcome.adopted, request.editingTimeFields, outcome.timeFields);
    outcome.wakeAtPcMs = wakeTimeMs();
    outcome.wakeChanged = outcome.wakeAtPcMs != wakeGiven_;
    wakeGiven_ = outcome.wakeAtPcMs;
    // The mains back, or the time put back after a reset, when due: last,
    // so that what they change in the clock is followed from the next tick
    // on and their message is not at once followed by its consequences.
    if (powerBackDueMs_ != 0 && now >= powerBackDueMs_) {
        outcome.statuses.push_back(powerBack());
    }
    if (putBackDueMs_ != 0 && now >= putBackDueMs_) {
        outcome.statuses.push_back(putBackAfterReset());
    }
    return outcome;
}

// The clock's alarms, chime and announce into the settings, when set with
// its own buttons. Nothing is taken from a memory that holds none of the
// user's settings: one wiped by a power failure without a battery, or one
// with an alarm kept off by the host.
void ClockHost::followSettings(const ClockReadout& readout, TickOutcome& outcome) {
    const bool hostsOwn = memoryWiped_ || repeatedUntilMs_[0] != 0 || repeatedUntilMs_[1] != 0;
    const bool followAlarms =
        alarmMonitor.pendingReEnable == 0 && !timeSync.syncPaused && !hostsOwn;
    const FollowResult followed =
        followClockSettings(readout, settings, followAlarms, !timeSync.syncPaused && !memoryWiped_);
    outcome.alarm1Changed = followed.alarm1Changed;
    outcome.alarm2Changed = followed.alarm2Changed;
    outcome.chimesChanged = followed.chimesChanged;
    outcome.alarms[0] = settings.alarm(1);
    outcome.alarms[1] = settings.alarm(2);
    outcome.chime = settings.chime;
    outcome.announce = settings.announce;
    if (followed.alarm1Changed || followed.alarm2Changed || followed.chimesChanged) {
        saveSettings();
    }
}

// The sound device, told once each way; a stopped audio thread; an alarm
// that will not be heard.
void ClockHost::tellWhatWasWatched(TickOutcome& outcome) {
    if (engine.soundDeviceTried.load()) {
        const int open = engine.soundDeviceOpen.load() ? 1 : 0;
        if (soundKnown_ != -1 && open != soundKnown_) {
            outcome.notices.push_back(open ? std::u16string(kSoundBackText)
                                           : std::u16string(kSoundLostText));
        }
        soundKnown_ = open;
    }
    if (engine.audioFailed.load() && !clockStoppedTold_) {
        clockStoppedTold_ = true;
        outcome.notices.push_back(kClockStoppedText);
    }
    const std::u16string inaudible = inaudibleAlarmWarning();
    if (inaudible != inaudibleTold_) {
        inaudibleTold_ = inaudible;
        if (!inaudible.empty()) {
            outcome.notices.push_back(inaudible);
        }
    }
}

// The alarm monitor's message: why an alarm rings late, and that it
// cannot be heard without a sound device.
void ClockHost::tellAlarm(const ClockReadout& readout, uint64_t now, int lateRinging,
                          TickOutcome& outcome) {
    const int ringing = ringingAlarm(readout.sounding);
    outcome.alarmStatus = alarmMonitorStep(alarmMonitor, ringing, now, timeSync.syncPaused);
    if (!outcome.alarmStatus.empty() && ringing != 0) {
        if (lateRinging == ringing && catchUp_.explain) {
            outcome.alarmStatus = lateAlarmText(ringing, catchUp_.setting, catchUp_.asleep,
                                                catchUp_.fromMs, catchUp_.toMs) +
                                  kRingingKeys;
        }
        if (soundKnown_ == 0) {
            outcome.alarmStatus += u" There is no sound device, so it cannot be heard.";
        }
    }
    if (lateRinging != 0) {
        catchUp_ = CatchUp{};
    }
}

// Steps 4 and 5 of the tick, under the mutex: the resync or adoption, and
// what a move of the clock's time means for its alarms.
void ClockHost::keepTime(ClockRam& ram, uint32_t mask, uint64_t now, TickOutcome& outcome,
                         int& lateRinging) {
    const int64_t pcNow = clocks.pcNowMs();
    const int64_t expected = clockTimeMs(pcNow, settings.offset_seconds);
    if (catchUp_.alarm != 0 && timeSync.syncPaused) {
        catchUp_ = CatchUp{}; // Experiments opened: the user is setting the clock by hand
    }
    if (catchUp_.alarm != 0) {
        // The firmware is passing into the skipped alarm minute: once it
        // rings (or has had its chance), the time is put right.
        const bool rings = ringingAlarm(ram[ClockCell::kAlarmSounding]) == catchUp_.alarm;
        if (!rings && now < catchUp_.deadline) {
            return;
        }
        writeClockTime(ram, expected);
        if (rings) {
            lateRinging = catchUp_.alarm;
        } else {
            outcome.notices.push_back(
                missedAlarmText(catchUp_.alarm, catchUp_.setting, catchUp_.fromMs, catchUp_.toMs));
            catchUp_ = CatchUp{};
        }
        return;
    }
    ResyncSeen seen;
    const ResyncResult resync = resyncOrAdopt(timeSync, settings, ram, mask, now, pcNow, &seen);
    outcome.adopted = resync == ResyncResult::Adopted;
    if (seen.ran) {
        const bool asleep = pcSlept_;
        pcSlept_ = false;
        if (resync == ResyncResult::Rewritten && seen.found) {
            const AlarmSetting alarms[2] = {readClockAlarm(ram, 1), readClockAlarm(ram, 2)};
            const JumpDecision jump = decideTimeJump(alarms, seen.clockMs, seen.expectedMs);
            for (int alarm : jump.missed) {
                outcome.notices.push_back(
                    missedAlarmText(alarm, alarms[alarm - 1], seen.clockMs, seen.expectedMs));
            }
            for (int alarm : jump.repeated) {
                AlarmSetting off = alarms[alarm - 1];
                off.on = false;
                writeClockAlarm(ram, alarm, off);
                repeatedUntilMs_[alarm - 1] =
                    latestAlarmMinute(alarms[alarm - 1], seen.clockMs) + 60000;
            }
            if (jump.ringAlarm != 0) {
                writeClockTime(ram, jump.ringDueMs - 1000);
                catchUp_ = CatchUp{jump.ringAlarm,
                                   alarms[jump.ringAlarm - 1],
                                   seen.clockMs,
                                   seen.expectedMs,
                                   asleep || seen.expectedMs - seen.clockMs >= kExplainJumpMs,
                                   asleep,
                                   now + kCatchUpTimeoutMs};
            }
        }
    }
    // An alarm kept off while its minute repeated is on again once the
    // clock's time has passed that minute.
    for (int alarm = 1; alarm <= 2; ++alarm) {
        int64_t& until = repeatedUntilMs_[alarm - 1];
        if (until != 0 && expected >= until) {
            AlarmSetting on = readClockAlarm(ram, alarm);
            on.on = true;
            writeClockAlarm(ram, alarm, on);
            until = 0;
        }
    }
}

void ClockHost::resyncSoon(bool resumed) {
    if (!timeSync.buttonsTouched) {
        timeSync.resyncNotBefore = 0;
    }
    if (resumed) {
        pcSlept_ = true;
    }
    wakeGiven_ = -1; // the same local time may be another moment now
}

std::u16string ClockHost::inaudibleAlarmWarning() const {
    std::u16string subject;
    if (settings.alarm1_on && settings.alarm2_on) {
        subject = u"Alarms 1 and 2 are on";
    } else if (settings.alarm1_on || settings.alarm2_on) {
        subject = alarmText(settings.alarm1_on ? 1 : 2) + u" is on";
    } else {
        return std::u16string();
    }
    std::u16string why;
    if (soundKnown_ == 0) {
        why = u"there is no sound device";
    } else if (settings.volume <= 0) {
        why = u"the volume is 0";
    } else if (settings.clock_volume_slider <= 0) {
        why = u"the clock's volume slider is 0";
    } else {
        return std::u16string();
    }
    return subject + u", but " + why + u": " +
           (settings.alarm1_on && settings.alarm2_on ? u"they" : u"it") + u" will ring silently.";
}

bool ClockHost::timeFields(bool force, bool editing, TimeFields& fields) {
    return timeFieldsToShow(timeSync, clockTimeMs(clocks.pcNowMs(), settings.offset_seconds), force,
                            editing, fields);
}

SetTimeOutcome ClockHost::setTimeAndDate(const TimeChoice& choice) {
    const int64_t pcNow = clocks.pcNowMs();
    const SetTimeResult result =
        chooseTimeAndDate(choice, clockTimeMs(pcNow, settings.offset_seconds), pcNow);
    if (!result.ok) {
        return SetTimeOutcome{false, result.message};
    }
    settings.offset_seconds = result.offsetSeconds;
    settings.follow_pc_clock = false;
    writeClockTime(engine.lockClock()->machine.core.ram,
                   clockTimeMs(clocks.pcNowMs(), settings.offset_seconds));
    timeSync.fieldsEdited = false;
    timeSync.lastMinuteShown = choice.minute;
    saveSettings();
    return SetTimeOutcome{true, result.message};
}

std::u16string ClockHost::setFollowPcClock(bool follow) {
    settings.follow_pc_clock = follow;
    std::u16string status;
    if (follow) {
        settings.offset_seconds = 0;
        writeClockTime(engine.lockClock()->machine.core.ram, clocks.pcNowMs());
        status = u"Following the PC clock.";
    } else {
        status = u"Not following the PC clock. The clock keeps its own time from now on.";
    }
    saveSettings();
    return status;
}

std::u16string ClockHost::stopAlarm() {
    const unsigned char sounding = engine.lockClock()->machine.core.ram[ClockCell::kAlarmSounding];
    const StopAlarmDecision decision = stopAlarmDecision(alarmMonitor, sounding, clocks.tickMs());
    if (decision.alarm != 0) {
        pressButton(decision.button);
    }
    return decision.message;
}

std::u16string ClockHost::speakButton(ClockButton button) {
    bool ignored = false;
    {
        auto clock = engine.lockClock();
        const bool sounding = (clock->machine.core.ram[ClockCell::kAlarmSounding] & 15) != 0;
        ignored = clock->machine.talking && !(button == ClockButton::SnoozeDate && sounding);
        clock->pressButton(static_cast<int>(button), ClockParts::kPressMs);
    }
    talkingWarned_ = talkingWarned_ || ignored;
    return ignored ? std::u16string(kTalkingWarning) : std::u16string();
}

void ClockHost::pressButton(ClockButton button) {
    engine.lockClock()->pressButton(static_cast<int>(button), ClockParts::kPressMs);
}

void ClockHost::holdButton(ClockButton button, bool held) {
    engine.lockClock()->holdButton(static_cast<int>(button), held);
}

void ClockHost::releaseIfDown(ClockButton button) {
    auto clock = engine.lockClock();
    if (clock->machine.buttons & buttonBit(button)) {
        clock->holdButton(static_cast<int>(button), false);
    }
}

void ClockHost::releaseAllButtons() {
    engine.lockClock()->releaseAllButtons();
}

std::u16string ClockHost::displayText() {
    return engine.lockClock()->displayReader.displayText;
}

void ClockHost::setAlarm(int alarm, const AlarmSetting& setting) {
    if (alarm != 1 && alarm != 2) {
        return;
    }
    settings.setAlarm(alarm, setting);
    repeatedUntilMs_[alarm - 1] = 0; // the user's own setting wins
    writeClockAlarm(engine.lockClock()->machine.core.ram, alarm, setting);
    saveSettings();
}

std::u16string ClockHost::alarmStatus(int alarm) {
    const AlarmSetting setting = settings.alarm(alarm);
    if (!setting.on) {
        return alarmText(alarm) + u" off.";
    }
    std::u16string status =
        alarmText(alarm) + u" on, " + formatClockTime(setting.hour, setting.minute) + u".";
    // An alarm set that will not be heard is told in the same breath (and
    // not again by the next tick).
    inaudibleTold_ = inaudibleAlarmWarning();
    if (!inaudibleTold_.empty()) {
        status += u" " + inaudibleTold_;
    }
    return status;
}

void ClockHost::setChime(int index) {
    setInterval(settings.chime, ClockCell::kChime, index);
}

void ClockHost::setAnnounce(int index) {
    setInterval(settings.announce, ClockCell::kAnnounce, index);
}

// Chime and announce alike: the setting, its cell, the file.
void ClockHost::setInterval(int32_t& setting, int cell, int index) {
    setting = index & 3;
    engine.lockClock()->machine.core.ram[static_cast<std::size_t>(cell)] =
        static_cast<unsigned char>(index & 3);
    saveSettings();
}

void ClockHost::setVolume(int percent, bool save) {
    settings.volume = percent;
    engine.lockClock()->outputStage.volume = gainFromPercent(percent);
    if (save) {
        saveSettings();
    }
}

void ClockHost::setStartInTray(bool start) {
    settings.start_in_system_tray = start;
    saveSettings();
}

void ClockHost::setGlobalHotkeys(bool on) {
    settings.global_hotkeys = on;
    saveSettings();
}

void ClockHost::setWakeForAlarms(bool on) {
    settings.wake_for_alarms = on;
    saveSettings();
}

int64_t ClockHost::wakeTimeMs() const {
    if (!settings.wake_for_alarms) {
        return 0;
    }
    const AlarmSetting alarms[2] = {settings.alarm(1), settings.alarm(2)};
    return nextAlarmPcMs(alarms, clocks.pcNowMs(), settings.offset_seconds);
}

void ClockHost::setLargeDisplayPlace(int x, int y, int width, int height) {
    const auto held = [](int value, int low) {
        return std::clamp(value, low, static_cast<int>(kWindowPlaceLimit));
    };
    settings.large_display_x = held(x, -kWindowPlaceLimit);
    settings.large_display_y = held(y, -kWindowPlaceLimit);
    settings.large_display_width = held(width, 0);
    settings.large_display_height = held(height, 0);
    saveSettings();
}

std::u16string ClockHost::closeQuestion() const {
    std::u16string subject;
    if (settings.alarm1_on) {
        subject = u"Alarm 1";
    }
    if (settings.alarm2_on) {
        subject += subject.empty() ? u"Alarm 2" : u" and alarm 2";
    }
    if (subject.empty()) {
        return subject;
    }
    return subject + u" will not ring while Quillomat is closed. Close anyway?";
}

// --------------------------------------------------------------- experiments

std::u16string ClockHost::pauseTimeSync() {
    timeSync.syncPaused = true;
    return u"Time sync paused while Experiments is open.";
}

std::u16string ClockHost::resumeTimeSync() {
    timeSync.syncPaused = false;
    putBackTimeAndSettings();
    return u"Experiments closed. Time sync is back on and the clock's settings were put back.";
}

void ClockHost::setSpeechClock(int kilohertz) {
    settings.speech_clock_khz = kilohertz;
    engine.lockClock()->machine.setSpeechClock(static_cast<uint32_t>(kilohertz) * 1000u);
    saveSettings();
}

void ClockHost::soundSettingsChanged(bool save) {
    applySoundSettings(*engine.lockClock(), settings);
    if (save) {
        saveSettings();
    }
}

ClockRam ClockHost::readRam() {
    return engine.lockClock()->machine.core.ram;
}

void ClockHost::writeRamCell(int address, int value) {
    engine.lockClock()->machine.core.ram[static_cast<std::size_t>(address) & 127] =
        static_cast<unsigned char>(value & 15);
}

std::u16string ClockHost::powerFailure(bool comesBack) {
    engine.lockClock()->machine.setMainsPower(false);
    powerBackDueMs_ = comesBack ? clocks.tickMs() + kPowerBackMs : 0;
    const std::u16string seconds = wholeSeconds(kPowerBackMs);
    return settings.backup_battery == 2
               ? u"Power failure, and there's no backup battery. Power comes back in " + seconds +
                     u"."
               : u"Power failure. Running on the backup battery for " + seconds + u".";
}

std::u16string ClockHost::powerBack() {
    powerBackDueMs_ = 0;
    if (settings.backup_battery == 2) {
        plugInWithoutBattery();
        if (!timeSync.syncPaused) {
            // Experiments was closed while the power was off: nothing is
            // left to put the settings back later, so it is done now.
            putBackTimeAndSettings();
            return u"Mains power is back. With no backup battery the clock forgot everything, "
                   u"so its time and settings were put back.";
        }
        return u"Mains power is back. With no backup battery the clock forgot everything. Put "
               u"back time and settings, or close Experiments, to restore them.";
    }
    engine.lockClock()->machine.setMainsPower(true);
    return u"Mains power is back.";
}

// With no battery the clock comes up as new: its memory wiped, its buttons
// up, the mains on and the microcontroller reset.
void ClockHost::plugInWithoutBattery() {
    memoryWiped_ = true;
    auto clock = engine.lockClock();
    clock->machine.core.ram.fill(0);
    clock->releaseAllButtons();
    clock->machine.setMainsPower(true);
    clock->machine.reset();
}

std::u16string ClockHost::resetClock() {
    plugInWithoutBattery();
    putBackDueMs_ = clocks.tickMs() + kPutBackMs;
    return u"Clock reset, as if plugged in with no battery. Time and settings come back in " +
           wholeSeconds(kPutBackMs) + u".";
}

std::u16string ClockHost::putBackAfterReset() {
    putBackDueMs_ = 0;
    putBackTimeAndSettings();
    return u"Time and settings put back after the reset.";
}

std::u16string ClockHost::putBack() {
    putBackTimeAndSettings();
    return u"Time, date, alarms, chime and announce put back. Time sync stays paused until "
           u"Experiments is closed.";
}
