// The clock report: how things stand, in one status, shortest first and
// what can keep an alarm from being heard before what is well. The host
// builds it from the clock, the settings and what it has watched; the
// facts only the PC's system knows come from the front end.
#include "host/clock_host.h"

#include "clock/time_jump.h"
#include "host/messages.h"

#include <algorithm>

namespace {

// The report's sentences, in order; empty ones are left out.
struct Sentences {
    std::vector<std::u16string> said;
    void say(const std::u16string& sentence) {
        if (!sentence.empty()) {
            said.push_back(sentence);
        }
    }
    std::u16string joined() const {
        std::u16string report;
        for (const std::u16string& sentence : said) {
            report = report.empty() ? sentence : report + u" " + sentence;
        }
        return report;
    }
};

} // namespace

std::u16string ClockHost::clockReport(const ReportFacts& facts) {
    Sentences out;
    const bool mainsOn = reportTheClock(out.said);
    const std::u16string inaudible = inaudibleAlarmWarning();
    const bool wakeWell = reportWhatCanStopAnAlarm(facts, mainsOn, inaudible, out.said);
    reportTheAlarms(wakeWell, out.said);
    reportTheRest(facts, mainsOn, inaudible.empty(), out.said);
    return out.joined();
}

// The display and the clock's time; an alarm that rings or is snoozed.
// Whether the mains are on.
bool ClockHost::reportTheClock(std::vector<std::u16string>& said) {
    std::u16string display;
    unsigned char powerState = 3;
    unsigned char sounding = 0;
    bool mainsOn = true;
    {
        auto clock = engine_.lockClock();
        display = clock->displayText();
        powerState = clock->ram()[ClockCell::kPowerState];
        sounding = clock->ram()[ClockCell::kAlarmSounding];
        mainsOn = clock->mainsOn();
    }
    Sentences out;
    out.say(Messages::displayShows(display));
    if (!timeConfirmed(powerState) && mainsOn) {
        out.say(Messages::timeNotSet());
    }
    const int ringing = ringingAlarm(sounding);
    if (ringing != 0) {
        out.say(alarmText(ringing) + u" is ringing." + kRingingKeys);
    } else if (alarmMonitor_.snoozedAlarm != 0) {
        const int64_t leftMs =
            snoozeEndsMs_ - clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds);
        out.say(Messages::snoozedFor(alarmMonitor_.snoozedAlarm,
                                     std::max<int>(1, static_cast<int>((leftMs + 30000) / 60000))));
    }
    said.insert(said.end(), out.said.begin(), out.said.end());
    return mainsOn;
}

// The stopped clock, the power, an alarm that will not be heard and a
// computer that will not wake for it. Whether it will wake.
bool ClockHost::reportWhatCanStopAnAlarm(const ReportFacts& facts, bool mainsOn,
                                         const std::u16string& inaudible,
                                         std::vector<std::u16string>& said) {
    Sentences out;
    if (engine_.audioFailed.load()) {
        out.say(Messages::kClockStopped);
    }
    if (!mainsOn) {
        out.say(settings_.backup_battery == 2 ? Messages::mainsOffNoBattery()
                                              : Messages::mainsOffOnBattery());
    }
    out.say(inaudible);
    bool wakeWell = false;
    if (settings_.alarm1_on || settings_.alarm2_on) {
        if (!settings_.wake_for_alarms) {
            out.say(Messages::computerNotWokenForAlarms());
        } else if (facts.wakeTimerRefused) {
            out.say(Messages::wakeTimersRefused());
        } else if (facts.wakeOnMains == 0 || facts.wakeOnBattery == 0) {
            out.say(
                Messages::wakeTimersNotAllowed(facts.wakeOnMains == 0, facts.wakeOnBattery == 0));
        } else if (facts.wakeOnMains < 0 || facts.wakeOnBattery < 0) {
            out.say(Messages::wakeTimersUnknown());
        } else {
            wakeWell = true;
        }
    }
    said.insert(said.end(), out.said.begin(), out.said.end());
    return wakeWell;
}

// Each alarm on or off, and the next one with how long until it.
void ClockHost::reportTheAlarms(bool wakeWell, std::vector<std::u16string>& said) {
    Sentences out;
    if (!settings_.alarm1_on && !settings_.alarm2_on) {
        out.say(Messages::noAlarmOn());
        said.insert(said.end(), out.said.begin(), out.said.end());
        return;
    }
    for (int alarm = 1; alarm <= 2; ++alarm) {
        const AlarmSetting setting = settings_.alarm(alarm);
        out.say(setting.on ? Messages::alarmOn(alarm, setting.hour, setting.minute)
                           : Messages::alarmOff(alarm));
    }
    const int64_t clockNow = clockTimeMs(pcClocks.pcNowMs(), settings_.offset_seconds);
    int next = 0;
    int64_t nextMs = 0;
    bool tomorrow = false;
    for (int alarm = 1; alarm <= 2; ++alarm) {
        bool itsTomorrow = false;
        const int64_t due = nextRingMs(settings_.alarm(alarm), clockNow, itsTomorrow);
        if (settings_.alarm(alarm).on && (next == 0 || due < nextMs)) {
            next = alarm;
            nextMs = due;
            tomorrow = itsTomorrow;
        }
    }
    const AlarmSetting setting = settings_.alarm(next);
    out.say(Messages::nextAlarm(next, setting.hour, setting.minute, tomorrow, nextMs - clockNow));
    if (wakeWell) {
        out.say(Messages::computerWillWake());
    }
    said.insert(said.end(), out.said.begin(), out.said.end());
}

// The sound, chime and announce, the clock's time, the battery, the
// hotkeys and the start with Windows, briefly when well.
void ClockHost::reportTheRest(const ReportFacts& facts, bool mainsOn, bool sayTheSound,
                              std::vector<std::u16string>& said) {
    Sentences out;
    if (sayTheSound) {
        if (soundKnown_ == 0) {
            out.say(Messages::soundSilent(Messages::Silence::NoSoundDevice));
        } else if (settings_.volume <= 0) {
            out.say(Messages::soundSilent(Messages::Silence::PcVolumeZero));
        } else if (settings_.clock_volume_slider <= 0) {
            out.say(Messages::soundSilent(Messages::Silence::SliderZero));
        } else {
            out.say(Messages::soundOn(settings_.volume));
        }
    }
    out.say(Messages::chimeAndAnnounce(settings_.chime, settings_.announce));
    out.say(settings_.follow_pc_clock ? Messages::followingPcClock()
                                      : Messages::ownTimeOffset(settings_.offset_seconds));
    if (mainsOn || settings_.backup_battery == 1) {
        out.say(Messages::batteryState(settings_.backup_battery));
    }
    if (!settings_.global_hotkeys) {
        out.say(Messages::globalHotkeysOff());
    } else if (facts.hotkeysNotHad.empty()) {
        out.say(Messages::globalHotkeysWork());
    }
    for (const std::u16string& notHad : facts.hotkeysNotHad) {
        out.say(notHad);
    }
    if (facts.startsWithWindows >= 0) {
        out.say(facts.startsWithWindows ? Messages::startsWithWindows()
                                        : Messages::notStartingWithWindows());
    }
    said.insert(said.end(), out.said.begin(), out.said.end());
}
