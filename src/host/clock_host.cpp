#include "host/clock_host.h"

#include "clock/time_jump.h"
#include "host/messages.h"
#include "platform/clock.h"
#include "platform/text.h"

#include <algorithm>

// The settings' ranges are the board's.
static_assert(kSpeechClockMinKhz * 1000 == VClock3::Machine::kMinSpeechClock &&
              kSpeechClockMaxKhz * 1000 == VClock3::Machine::kMaxSpeechClock &&
              kNormalSpeechClockKhz * 1000 == VClock3::Machine::kNormalSpeechClock);
static_assert(kEnergyOffsetLimit == SpeechChip::kEnergyOffsetLimit);

PcClocks platformPcClocks() {
    return PcClocks{[] { return clockNowMs(); }, [] { return tickCountMs(); }};
}

// ------------------------------------------------------------------ start-up

void ClockHost::startClock(bool startAudio) {
    applyClockOptions();
    engine_.lockClock()->coldStart();
    putBackTimeAndSettings();
    engine_.lockClock()->setMainsPower(true);
    engine_.soundComesSoon = [](const VClock3::Clock& clock) {
        return soundComesSoon(clock.ram());
    };
    if (startAudio) {
        engine_.start();
    } else {
        engine_.lockClock()->setOutputRate(AudioEngine::kSampleRate);
    }
}

void ClockHost::startAudio() {
    engine_.start();
}

void ClockHost::setPowerUpNoiseSeed(uint32_t seed) {
    powerUpNoiseSeed_ = seed;
    applyClockOptions();
}

void ClockHost::applyClockOptions() {
    engine_.lockClock()->apply(clockOptions(settings_, powerUpNoiseSeed_));
}

std::u16string ClockHost::firstStatus(bool soundDeviceOpen, bool trayFallback) {
    soundKnown_ = soundDeviceOpen ? 1 : 0;
    inaudibleTold_ = inaudibleState();
    const std::u16string inaudible = inaudibleAlarmWarning();
    if (!soundDeviceOpen) {
        return Messages::withSentence(Messages::noSoundDeviceAtStart(), inaudible);
    }
    if (trayFallback) {
        return Messages::withSentence(Messages::trayUnavailableAtStart(), inaudible);
    }
    return Messages::withSentence(settings_.follow_pc_clock ? Messages::readyFollowingPcClock()
                                                            : Messages::readyOwnTime(),
                                  inaudible);
}

void ClockHost::shutDown() {
    engine_.stop();
    saveSettings();
}

void ClockHost::putBackTimeAndSettings() {
    auto clock = engine_.lockClock();
    writeTimeAndSettings(clock->ram(), settings_, pcClocks.pcNowMs());
    const bool afterWipe = memoryWiped_;
    memoryWiped_ = false;
    repeatedUntilMs_[0] = repeatedUntilMs_[1] = 0;
    catchUp_ = CatchUp{};
    if (afterWipe) {
        ringAgainAfterWipe(*clock);
    }
    wipedRing_ = 0;
    powerFailedAtMs_ = 0;
}

// A ring the wipe ended (or an alarm that came due while the power was
// off) rings again, as a ring whose minute a move of the time skipped
// does, while its hour as the clock keeps time is not over.
void ClockHost::ringAgainAfterWipe(VClock3::Clock& clock) {
    const int64_t clockNow = clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds);
    int alarm = wipedRing_;
    for (int n = 1; n <= 2 && alarm == 0 && powerFailedAtMs_ != 0; ++n) {
        const AlarmSetting setting = settings_.alarm(n);
        if (setting.on && latestAlarmMinute(setting, clockNow) >= powerFailedAtMs_) {
            alarm = n; // its minute came while the power was off
        }
    }
    if (alarm == 0) {
        return;
    }
    const AlarmSetting setting = settings_.alarm(alarm);
    const int64_t began = latestAlarmMinute(setting, clockNow);
    if (!setting.on || clockNow - began >= kLateRingLimitMs) {
        return; // off, or it would have given up by now
    }
    writeClockTime(clock.ram(), began - 1000);
    catchUp_ = CatchUp{
        alarm,   setting, clockNow, clockNow, true, false, pcClocks.tickMs() + kCatchUpTimeoutMs,
        wipedBy_};
}

VClock3::ClockOptions clockOptions(const Settings& record, uint32_t powerUpNoiseSeed) {
    VClock3::ClockOptions options;
    options.speechClockHz = static_cast<uint32_t>(record.speech_clock_khz) * 1000u;
    options.shortPitch = record.short_pitch;
    options.speakSlow = record.speak_slow;
    options.energyOffset = record.energy_offset;
    options.powerUpNoise = record.power_up_garbage;
    options.powerUpNoiseSeed = powerUpNoiseSeed;
    options.batteryLamp = record.backup_battery != 0;
    options.sliderGain = gainFromPercent(record.clock_volume_slider);
    options.makeUpVolume = record.make_up_volume;
    options.hiss = record.amplifier_hiss;
    options.volume = gainFromPercent(record.volume);
    return options;
}

// ------------------------------------------------------------------- running

TickOutcome ClockHost::clockTick(const TickRequest& request) {
    const uint64_t now = pcClocks.tickMs();
    if (lastTickMs_ != 0 && now - lastTickMs_ >= kSleepGapMs) {
        pcSlept_ = true; // the tick count jumped: the PC was asleep
    }
    lastTickMs_ = now;
    TickOutcome outcome;
    int counter = 0;
    ClockReadout readout;
    int lateRinging = 0; // an alarm rung late started this tick
    ClockRam seen{};
    {
        auto clock = engine_.lockClock();
        counter = clock->displayTextChanges();
        if (counter != lastDisplayCounter_) {
            outcome.displayText = clock->displayText();
        }
        const uint32_t mask = clock->buttonsSeen();
        ClockRam& ram = clock->ram();
        keepTime(*clock, mask, now, outcome, lateRinging);
        reEnableStoppedAlarm(alarmMonitor_, ram, now);
        readout = readClockSettings(ram);
        noteAlarmButtons(alarmMonitor_, mask, now);
        outcome.talking = clock->talking();
        seen = ram;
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
        outcome.statuses.push_back(Messages::clockChangedWithItsButtons());
    }

    followSettings(readout, outcome);
    tellWhatWasWatched(outcome);
    tellTimeNotSet(seen, outcome);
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
        alarmMonitor_.pendingReEnable == 0 && !timeSync_.syncPaused && !hostsOwn;
    const FollowResult followed = followClockSettings(readout, settings_, followAlarms,
                                                      !timeSync_.syncPaused && !memoryWiped_);
    outcome.alarm1Changed = followed.alarm1Changed;
    outcome.alarm2Changed = followed.alarm2Changed;
    outcome.chimesChanged = followed.chimesChanged;
    outcome.alarms[0] = settings_.alarm(1);
    outcome.alarms[1] = settings_.alarm(2);
    outcome.chime = settings_.chime;
    outcome.announce = settings_.announce;
    if (followed.alarm1Changed || followed.alarm2Changed || followed.chimesChanged) {
        saveSettings();
    }
}

// The sound device, told once each way; a stopped audio thread; an alarm
// that will not be heard.
void ClockHost::tellWhatWasWatched(TickOutcome& outcome) {
    if (engine_.soundDeviceTried.load()) {
        const int open = engine_.soundDeviceOpen.load() ? 1 : 0;
        if (soundKnown_ != -1 && open != soundKnown_) {
            outcome.notices.push_back(open ? Messages::kSoundBack : Messages::kSoundLost);
        }
        soundKnown_ = open;
    }
    if (engine_.audioFailed.load() && !clockStoppedTold_) {
        clockStoppedTold_ = true;
        outcome.notices.push_back(Messages::kClockStopped);
    }
    const int inaudible = inaudibleState();
    if (inaudible != inaudibleTold_) {
        inaudibleTold_ = inaudible;
        if (inaudible != 0) {
            outcome.notices.push_back(inaudibleAlarmWarning());
        }
    }
}

// The alarm monitor's message: why an alarm rings late, and that it
// cannot be heard without a sound device.
void ClockHost::tellAlarm(const ClockReadout& readout, uint64_t now, int lateRinging,
                          TickOutcome& outcome) {
    const int ringing = ringingAlarm(readout.sounding);
    const int rang = alarmMonitor_.lastRinging;
    outcome.alarmStatus = alarmMonitorStep(alarmMonitor_, ringing, now, timeSync_.syncPaused);
    if (endNotTold_ != 0 && rang == endNotTold_ && ringing != rang) {
        if (ringing == 0) {
            outcome.alarmStatus.clear(); // the wipe or the move that ended it is told
        }
        endNotTold_ = 0;
    }
    if (!outcome.alarmStatus.empty() && ringing == 0 && rang != 0) {
        if (alarmMonitor_.snoozedAlarm == rang) {
            // The clock counts its snooze at the turn of each minute.
            const int64_t clockNow = clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds);
            snoozeEndsMs_ = clockNow - clockNow % 60000 + kSnoozeMinutes * 60000;
        } else if (alarmMonitor_.pendingReEnable == rang ||
                   (rang == 1 ? readout.alarm1 : readout.alarm2).on) {
            // Stopped by Stop alarm (on again in a moment) or given up:
            // the alarm stays on for its next time.
            sayWhenItRingsAgain(rang == 1 ? readout.alarm1 : readout.alarm2, outcome.alarmStatus);
        }
    }
    if (!outcome.alarmStatus.empty() && ringing != 0) {
        if (lateRinging == ringing && catchUp_.cutBy != Messages::RingCut::None) {
            outcome.alarmStatus =
                Messages::ringsAgainAfterWipe(ringing, catchUp_.cutBy) + kRingingKeys;
        } else if (lateRinging == ringing && catchUp_.explain) {
            outcome.alarmStatus = lateAlarmText(ringing, catchUp_.setting, catchUp_.asleep,
                                                catchUp_.fromMs, catchUp_.toMs) +
                                  kRingingKeys;
        }
        if (soundKnown_ == 0) {
            outcome.alarmStatus += Messages::ringsWithoutSoundDevice();
        }
    }
    if (lateRinging != 0) {
        catchUp_ = CatchUp{};
    }
}

// A clock whose memory says its time is not confirmed (the power state's
// blinking values) is told once; not while the host is about to put the
// time back (the mains or a reset), nor with the mains off.
void ClockHost::tellTimeNotSet(const ClockRam& ram, TickOutcome& outcome) {
    const unsigned char state = ram[ClockCell::kPowerState];
    if (timeConfirmed(state)) {
        timeNotSetTold_ = false;
        return;
    }
    if (timeNotSetTold_ || (state & kMainsOffBit) != 0 || powerBackDueMs_ != 0 ||
        putBackDueMs_ != 0) {
        return;
    }
    timeNotSetTold_ = true;
    outcome.notices.push_back(Messages::timeNotSet());
}

// "It rings again tomorrow at 7:00 AM." after a stop that leaves the alarm on.
void ClockHost::sayWhenItRingsAgain(const AlarmSetting& setting, std::u16string& message) {
    bool tomorrow = true;
    nextRingMs(setting, clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds), tomorrow);
    message = Messages::withSentence(message,
                                     Messages::ringsAgain(setting.hour, setting.minute, tomorrow));
}

// The tick's look at the clock's time, under the mutex: the resync or adoption, and
// what a move of the clock's time means for its alarms.
void ClockHost::keepTime(VClock3::Clock& clock, uint32_t mask, uint64_t now, TickOutcome& outcome,
                         int& lateRinging) {
    ClockRam& ram = clock.ram();
    const int64_t pcNow = pcClocks.pcNowMs();
    const int64_t expected = clockTimeMs(pcNow, settings_.offset_seconds);
    if (catchUp_.alarm != 0 && timeSync_.syncPaused && catchUp_.cutBy == Messages::RingCut::None) {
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
    const ResyncResult resync = resyncOrAdopt(timeSync_, settings_, ram, mask, now, pcNow, &seen);
    outcome.adopted = resync == ResyncResult::Adopted;
    if (seen.ran) {
        const bool asleep = pcSlept_;
        pcSlept_ = false;
        if (resync == ResyncResult::Rewritten && seen.found) {
            followMove(clock, seen, asleep, now, outcome);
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

// What a move of the clock's time by the resync means for its alarms:
// skipped minutes rung late or told as missed, a repeated minute kept from
// ringing twice, and a ring whose hour the move passed ended, as the clock
// would have ended it.
void ClockHost::followMove(VClock3::Clock& clock, const ResyncSeen& seen, bool asleep, uint64_t now,
                           TickOutcome& outcome) {
    ClockRam& ram = clock.ram();
    const int ringing = ringingAlarm(ram[ClockCell::kAlarmSounding]);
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
        repeatedUntilMs_[alarm - 1] = latestAlarmMinute(alarms[alarm - 1], seen.clockMs) + 60000;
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
    if (ringing != 0) {
        const int64_t began = latestAlarmMinute(alarms[ringing - 1], seen.clockMs);
        if (seen.expectedMs >= began + kLateRingLimitMs) {
            const StopAlarmDecision stop =
                stopAlarmDecision(alarmMonitor_, ram[ClockCell::kAlarmSounding], now);
            clock.press(stop.button);
            endNotTold_ = ringing;
            outcome.notices.push_back(
                Messages::gaveUpWhileAway(ringing, began, asleep, seen.clockMs, seen.expectedMs));
        }
    }
}

void ClockHost::resyncSoon(bool resumed) {
    if (!timeSync_.buttonsTouched) {
        timeSync_.resyncNotBefore = 0;
    }
    if (resumed) {
        pcSlept_ = true;
    }
    wakeGiven_ = -1; // the same local time may be another moment now
}

// Which alarms are on (1, 2, 3 for both) times 4 plus why they will not be
// heard (1 to 3), or 0 when they will be: what the tick compares, so that
// it builds no sentence while nothing changes.
int ClockHost::inaudibleState() const {
    const int on = (settings_.alarm1_on ? 1 : 0) | (settings_.alarm2_on ? 2 : 0);
    const int why = soundKnown_ == 0                     ? 1
                    : settings_.volume <= 0              ? 2
                    : settings_.clock_volume_slider <= 0 ? 3
                                                         : 0;
    return on == 0 || why == 0 ? 0 : on * 4 + why;
}

std::u16string ClockHost::inaudibleAlarmWarning() const {
    const int state = inaudibleState();
    if (state == 0) {
        return std::u16string();
    }
    static constexpr Messages::Silence kWhy[] = {Messages::Silence::NoSoundDevice,
                                                 Messages::Silence::PcVolumeZero,
                                                 Messages::Silence::SliderZero};
    return Messages::alarmsWillRingSilently(state / 4, kWhy[state % 4 - 1]);
}

bool ClockHost::timeFields(bool force, bool editing, TimeFields& fields) {
    return timeFieldsToShow(timeSync_, clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds),
                            force, editing, fields);
}

SetTimeOutcome ClockHost::setTimeAndDate(const TimeChoice& choice) {
    const int64_t pcNow = pcClocks.pcNowMs();
    const SetTimeResult result =
        chooseTimeAndDate(choice, clockTimeMs(pcNow, settings_.offset_seconds), pcNow);
    if (!result.ok) {
        return SetTimeOutcome{false, result.message};
    }
    settings_.offset_seconds = result.offsetSeconds;
    settings_.follow_pc_clock = false;
    writeClockTime(engine_.lockClock()->ram(),
                   clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds));
    timeSync_.fieldsEdited = false;
    timeSync_.lastMinuteShown = choice.minute;
    saveSettings();
    return SetTimeOutcome{true, result.message};
}

std::u16string ClockHost::setFollowPcClock(bool follow) {
    settings_.follow_pc_clock = follow;
    std::u16string status;
    if (follow) {
        settings_.offset_seconds = 0;
        writeClockTime(engine_.lockClock()->ram(), pcClocks.pcNowMs());
        status = Messages::followingPcClock();
    } else {
        status = Messages::notFollowingPcClock();
    }
    saveSettings();
    return status;
}

void ClockHost::setClockOffset(int64_t offsetSeconds) {
    settings_.follow_pc_clock = false;
    settings_.offset_seconds = std::clamp(offsetSeconds, -kOffsetSecondsLimit, kOffsetSecondsLimit);
    writeClockTime(engine_.lockClock()->ram(),
                   clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds));
    saveSettings();
}

std::u16string ClockHost::stopAlarm() {
    const unsigned char sounding = engine_.lockClock()->ram()[ClockCell::kAlarmSounding];
    StopAlarmDecision decision = stopAlarmDecision(alarmMonitor_, sounding, pcClocks.tickMs());
    if (decision.alarm != 0) {
        pressButton(decision.button);
    }
    if (decision.alarm != 0 && !decision.message.empty()) {
        // A snooze cancelled: the alarm stays on for its next time.
        sayWhenItRingsAgain(settings_.alarm(decision.alarm), decision.message);
    }
    return decision.message;
}

std::u16string ClockHost::speakButton(ClockButton button) {
    bool ignored = false;
    {
        auto clock = engine_.lockClock();
        const bool sounding = (clock->ram()[ClockCell::kAlarmSounding] & 15) != 0;
        ignored = clock->talking() && !(button == ClockButton::SnoozeDate && sounding);
        clock->press(button);
    }
    talkingWarned_ = talkingWarned_ || ignored;
    return ignored ? std::u16string(Messages::kTalkingWarning) : std::u16string();
}

void ClockHost::pressButton(ClockButton button) {
    engine_.lockClock()->press(button);
}

void ClockHost::holdButton(ClockButton button, bool held) {
    engine_.lockClock()->hold(button, held);
}

void ClockHost::releaseIfDown(ClockButton button) {
    auto clock = engine_.lockClock();
    if (clock->isDown(button)) {
        clock->hold(button, false);
    }
}

void ClockHost::releaseAllButtons() {
    engine_.lockClock()->releaseAllButtons();
}

std::u16string ClockHost::displayText() {
    return engine_.lockClock()->displayText();
}

int ClockHost::displayTextChanges() {
    return engine_.lockClock()->displayTextChanges();
}

void ClockHost::timeFieldsEdited() {
    timeSync_.fieldsEdited = true;
}

void ClockHost::setAlarm(int alarm, const AlarmSetting& setting) {
    if (alarm != 1 && alarm != 2) {
        return;
    }
    settings_.setAlarm(alarm, setting);
    repeatedUntilMs_[alarm - 1] = 0; // the user's own setting wins
    writeClockAlarm(engine_.lockClock()->ram(), alarm, setting);
    saveSettings();
}

std::u16string ClockHost::alarmStatus(int alarm) {
    const AlarmSetting setting = settings_.alarm(alarm);
    if (!setting.on) {
        return Messages::alarmOff(alarm);
    }
    std::u16string status = Messages::alarmOn(alarm, setting.hour, setting.minute);
    // An alarm set that will not be heard is told in the same breath (and
    // not again by the next tick).
    inaudibleTold_ = inaudibleState();
    return Messages::withSentence(status, inaudibleAlarmWarning());
}

void ClockHost::setChime(int index) {
    setInterval(settings_.chime, ClockCell::kChime, index);
}

void ClockHost::setAnnounce(int index) {
    setInterval(settings_.announce, ClockCell::kAnnounce, index);
}

// Chime and announce alike: the setting, its cell, the file.
void ClockHost::setInterval(int32_t& setting, int cell, int index) {
    setting = index & 3;
    engine_.lockClock()->setCell(cell, index & 3);
    saveSettings();
}

void ClockHost::setVolume(int percent, bool save) {
    setClockSetting(ClockSetting::Volume, percent, save);
}

void ClockHost::setStartInTray(bool start) {
    settings_.start_in_system_tray = start;
    saveSettings();
}

void ClockHost::setGlobalHotkeys(bool on) {
    settings_.global_hotkeys = on;
    saveSettings();
}

void ClockHost::setWakeForAlarms(bool on) {
    settings_.wake_for_alarms = on;
    saveSettings();
}

void ClockHost::setStartMenuShortcut(bool on) {
    settings_.start_menu_shortcut = on;
    saveSettings();
}

int64_t ClockHost::wakeTimeMs() const {
    if (!settings_.wake_for_alarms) {
        return 0;
    }
    const AlarmSetting alarms[2] = {settings_.alarm(1), settings_.alarm(2)};
    return nextAlarmPcMs(alarms, pcClocks.pcNowMs(), settings_.offset_seconds);
}

void ClockHost::setLargeDisplayPlace(int x, int y, int width, int height) {
    const auto held = [](int value, int low) {
        return std::clamp(value, low, static_cast<int>(kWindowPlaceLimit));
    };
    settings_.large_display_x = held(x, -kWindowPlaceLimit);
    settings_.large_display_y = held(y, -kWindowPlaceLimit);
    settings_.large_display_width = held(width, 0);
    settings_.large_display_height = held(height, 0);
    saveSettings();
}

std::u16string ClockHost::closeQuestion() const {
    const int on = (settings_.alarm1_on ? 1 : 0) | (settings_.alarm2_on ? 2 : 0);
    return on == 0 ? std::u16string() : Messages::closeWithAlarmsOn(on);
}

// --------------------------------------------------------------- experiments

std::u16string ClockHost::pauseTimeSync() {
    timeSync_.syncPaused = true;
    return Messages::timeSyncPaused();
}

std::u16string ClockHost::resumeTimeSync() {
    timeSync_.syncPaused = false;
    putBackTimeAndSettings();
    return Messages::experimentsClosed();
}

void ClockHost::setSpeechClock(int kilohertz) {
    setClockSetting(ClockSetting::SpeechClockKhz, kilohertz);
}

namespace {

// Each clock setting's field in the record and its range (a check box's
// 0 or 1 for a bool field).
struct ClockSettingField {
    int32_t Settings::*number;
    bool Settings::*flag;
    int low, high;
};

ClockSettingField clockSettingField(ClockSetting setting) {
    switch (setting) {
    case ClockSetting::Volume:
        return {&Settings::volume, nullptr, 0, 100};
    case ClockSetting::ClockVolumeSlider:
        return {&Settings::clock_volume_slider, nullptr, 0, 100};
    case ClockSetting::MakeUpVolume:
        return {nullptr, &Settings::make_up_volume, 0, 1};
    case ClockSetting::AmplifierHiss:
        return {nullptr, &Settings::amplifier_hiss, 0, 1};
    case ClockSetting::PowerUpNoise:
        return {nullptr, &Settings::power_up_garbage, 0, 1};
    case ClockSetting::ShortPitch:
        return {nullptr, &Settings::short_pitch, 0, 1};
    case ClockSetting::SpeakSlow:
        return {nullptr, &Settings::speak_slow, 0, 1};
    case ClockSetting::EnergyOffset:
        return {&Settings::energy_offset, nullptr, -kEnergyOffsetLimit, kEnergyOffsetLimit};
    case ClockSetting::BackupBattery:
        return {&Settings::backup_battery, nullptr, 0, 2};
    case ClockSetting::SpeechClockKhz:
        break;
    }
    return {&Settings::speech_clock_khz, nullptr, kSpeechClockMinKhz, kSpeechClockMaxKhz};
}

} // namespace

void ClockHost::setClockSetting(ClockSetting setting, int value, bool save) {
    const ClockSettingField field = clockSettingField(setting);
    const int held = std::clamp(value, field.low, field.high);
    if (field.flag) {
        settings_.*field.flag = held != 0;
    } else {
        settings_.*field.number = held;
    }
    applyClockOptions();
    if (save) {
        saveSettings();
    }
}

int ClockHost::clockSetting(ClockSetting setting) const {
    const ClockSettingField field = clockSettingField(setting);
    return field.flag ? (settings_.*field.flag ? 1 : 0) : settings_.*field.number;
}

ClockRam ClockHost::readRam() {
    return engine_.lockClock()->ram();
}

void ClockHost::writeRamCell(int address, int value) {
    engine_.lockClock()->setCell(address, value);
}

std::u16string ClockHost::powerFailure(bool comesBack) {
    engine_.lockClock()->setMainsPower(false);
    powerFailedAtMs_ = clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds);
    powerBackDueMs_ = comesBack ? pcClocks.tickMs() + kPowerBackMs : 0;
    return Messages::powerFailure(settings_.backup_battery == 2, kPowerBackMs);
}

std::u16string ClockHost::powerBack() {
    powerBackDueMs_ = 0;
    if (settings_.backup_battery == 2) {
        plugInWithoutBattery(Messages::RingCut::PowerFailure);
        if (!timeSync_.syncPaused) {
            // Experiments was closed while the power was off: nothing is
            // left to put the settings back later, so it is done now.
            putBackTimeAndSettings();
            return Messages::mainsBackTimePutBack();
        }
        return Messages::mainsBackPutBackLater();
    }
    engine_.lockClock()->setMainsPower(true);
    return Messages::mainsBack();
}

// With no battery the clock comes up as new: its memory wiped, its buttons
// up, the mains on and the microcontroller reset.
// A ring the wipe ends (or a snooze it forgets) is not told as stopped or
// given up: it rings again once the time and settings are put back.
void ClockHost::plugInWithoutBattery(Messages::RingCut cutBy) {
    memoryWiped_ = true;
    auto clock = engine_.lockClock();
    int ring = ringingAlarm(clock->cell(ClockCell::kAlarmSounding));
    if (ring == 0 && !alarmMonitor_.stopRequested) {
        ring =
            alarmMonitor_.lastRinging != 0 ? alarmMonitor_.lastRinging : alarmMonitor_.snoozedAlarm;
    }
    if (ring != 0 || wipedRing_ == 0) {
        wipedRing_ = ring;
        wipedBy_ = cutBy;
    }
    endNotTold_ = alarmMonitor_.lastRinging;
    alarmMonitor_.snoozedAlarm = 0;
    clock->plugInWithoutBattery();
}

std::u16string ClockHost::resetClock() {
    plugInWithoutBattery(Messages::RingCut::Reset);
    putBackDueMs_ = pcClocks.tickMs() + kPutBackMs;
    return Messages::clockReset(kPutBackMs);
}

std::u16string ClockHost::putBackAfterReset() {
    putBackDueMs_ = 0;
    putBackTimeAndSettings();
    return Messages::putBackAfterReset();
}

std::u16string ClockHost::putBack() {
    putBackTimeAndSettings();
    return Messages::putBack();
}
