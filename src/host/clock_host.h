// The running clock as one object: the engine with the emulated VoxClock 3,
// the user's settings, and the host's watch over the clock (keeping it on
// the PC's time, following what is set with its own buttons, telling which
// alarm rings). Everything the program does that is not a window happens
// here, in the order the program does it: start-up, the 200 ms tick, every
// user action, power failure, reset and shut-down. Each call says what the
// windows are to show or say; the windows only apply it.
//
// Two front ends drive a host: the Windows program, whose audio thread runs
// the clock in real time, and the headless runner and the tests, which run
// it block by block in emulated time with clocks of their own.
//
// Locking: every call takes the engine's lock (AudioEngine::lockClock) for
// exactly the emulation access it needs, and never saves a file or returns
// to its caller while holding it.
#pragma once

#include "audio/audio_engine.h"
#include "clock/alarm_monitor.h"
#include "clock/clock_memory.h"
#include "clock/time_sync.h"
#include "host/messages.h"
#include "settings/settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where the host's time comes from: the PC's local time (a clock
// timestamp) and a millisecond tick count for its delays.
struct PcClocks {
    std::function<int64_t()> pcNowMs;
    std::function<uint64_t()> tickMs;
};
// The clocks of the PC the program runs on.
PcClocks platformPcClocks();

// The user's settings as the clock takes them: the one way they reach it.
VClock3::ClockOptions clockOptions(const Settings& settings, uint32_t powerUpNoiseSeed = 0);

// The settings of the clock itself (the Experiments window's, the PC
// volume, the speech chip's clock): each changed through one path that
// puts it in the record, applies it to the clock and saves it.
enum class ClockSetting {
    Volume,            // percent
    ClockVolumeSlider, // percent
    MakeUpVolume,
    AmplifierHiss,
    PowerUpNoise,
    ShortPitch,
    SpeakSlow,
    EnergyOffset,  // -kEnergyOffsetLimit to kEnergyOffsetLimit
    BackupBattery, // 0 good, 1 low, 2 missing
    SpeechClockKhz,
};

// What the windows ask of a tick.
struct TickRequest {
    // The focus is in the time fields: they are not changed under the user.
    bool editingTimeFields = false;
    // The clock's memory is shown (the Experiments window is open).
    bool wantRam = false;
};

// What one tick found: everything the windows are to show.
struct TickOutcome {
    bool displayChanged = false;
    std::u16string displayText;
    // The clock was set with its own buttons: Follow PC clock is now off and
    // the time fields show the clock's time (a status says so).
    bool adopted = false;
    // The time fields' selections, when they are to change.
    bool timeFieldsChanged = false;
    TimeFields timeFields{};
    // The alarms' controls are to show these settings (alarm 1, alarm 2).
    bool alarm1Changed = false;
    bool alarm2Changed = false;
    AlarmSetting alarms[2];
    // Chime and announce are to show these choices.
    bool chimesChanged = false;
    int chime = 0;
    int announce = 0;
    // The clock's memory, when asked for.
    bool ramRead = false;
    ClockRam ram{};
    // Messages for the status field, in order: the clock set with its own
    // buttons, the mains back after a power failure, the time and settings
    // put back after a reset.
    std::vector<std::u16string> statuses;
    std::u16string alarmStatus; // the alarm monitor's message, or empty
    // Other things the user must hear even with the window hidden (an alarm
    // missed while the PC slept, the sound device lost or back, an alarm
    // that cannot be heard): the status field and, hidden, a balloon.
    std::vector<std::u16string> notices;
    bool talking = false; // the clock is talking (Machine::talking)
    // The clock has stopped talking since a speak button's talking warning:
    // the warning, if still shown, no longer holds.
    bool talkingWarningOver = false;
    // When the computer is to wake for the next alarm (the PC's local
    // time, a clock timestamp; 0: not at all), given when it changed or the
    // PC's clock moved, so the timer is set again.
    bool wakeChanged = false;
    int64_t wakeAtPcMs = 0;
};

// What only the PC the program runs on knows, for the clock report: whether
// Windows' active power plan allows wake timers (1 yes, 0 no, -1 not known)
// on mains power and on battery, whether the wake timer was refused, the
// messages of the global hotkeys that could not be had, and whether
// Quillomat starts with Windows (-1 not known: the runner).
struct ReportFacts {
    int wakeOnMains = -1;
    int wakeOnBattery = -1;
    bool wakeTimerRefused = false;
    std::vector<std::u16string> hotkeysNotHad;
    int startsWithWindows = -1;
};

// Set time and date: the status (also the error) and whether it worked.
struct SetTimeOutcome {
    bool ok = false;
    std::u16string message;
};

class ClockHost {
  public:
    static constexpr int kTickMs = 200;
    static constexpr int kPowerBackMs = 3000;
    static constexpr int kPutBackMs = 2000;
    // The clock's snooze, as its firmware counts it.
    static constexpr int kSnoozeMinutes = 9;
    PcClocks pcClocks = platformPcClocks();
    // Where settings.json is written and, failing that, read from; an empty
    // path is never written.
    std::u16string settingsPath;
    std::u16string settingsFallbackPath;

    // What the windows show of the settings.
    const Settings& settings() const { return settings_; }

    // --- start-up, in the program's order
    // settings.json, or the read-only copy when there is none. A
    // settings.json that is there but cannot be taken is never written
    // over: one that cannot be opened stays as it is and nothing is saved
    // this run; one whose text is not settings is moved aside to the first
    // free settings.json.bad, .bad.1, ... (or, if it cannot be, nothing is
    // saved this time), and the program starts with the defaults. One read
    // by guessing some values is copied aside the same way before anything
    // is saved. The outcome says what happened.
    struct SettingsLoad {
        bool loaded = false;
        std::u16string problemMessage; // for a message box; empty when all is well
        std::u16string problemStatus;  // for the status field
    };
    SettingsLoad loadSettings();
    // The folders tried for the dump files, in order.
    std::vector<std::u16string> romFolderCandidates(const std::u16string& exeFolder) const;
    // Loads the dump files from the folder into the clock. The settings reach
    // the board first, so that loading arms no power-up noise the user
    // turned off.
    bool loadRoms(const std::u16string& folder, std::string& message);
    // Each folder tried and why it failed, and the message that lists them
    // for the user.
    struct RomFolderAttempt {
        std::u16string folder;
        std::string reason;
    };
    // Tries every candidate in order; false with every attempt noted.
    bool loadRomsFromCandidates(const std::u16string& exeFolder,
                                std::vector<RomFolderAttempt>& attempts);
    static std::u16string missingRomsMessage(const std::vector<RomFolderAttempt>& attempts);
    // A folder the user picked that worked: remembered in the settings.
    void rememberRomFolder(const std::u16string& folder);
    // The power-up noise the same every run (tools and tests); before
    // loadRoms.
    void setPowerUpNoiseSeed(uint32_t seed);
    // Sound settings, speech clock, a second with the mains off, the time and
    // settings put back, mains on; then the audio thread when startAudio.
    void startClock(bool startAudio);
    // The audio thread, when startClock did not start it; and what it found
    // of the sound device (tried: it has tried to open it).
    void startAudio();
    bool soundDeviceTried() const { return engine_.soundDeviceTried.load(); }
    bool soundDeviceOpen() const { return engine_.soundDeviceOpen.load(); }
    // The first status message; it also says when an alarm that is on
    // cannot be heard.
    std::u16string firstStatus(bool soundDeviceOpen, bool trayFallback);
    // The warning for a settings folder that cannot be written, or empty.
    std::u16string unwritableSettingsWarning();
    // Stops the audio thread and saves the settings.
    void shutDown();

    // --- running
    // The periodic tick: reads the clock under one hold of the mutex, keeps
    // its time, and follows its settings and alarms.
    TickOutcome clockTick(const TickRequest& request = {});
    // The PC woke from sleep (resumed) or its clock was changed: the next
    // tick resyncs at once, and a resync after a resume tells alarms it
    // skipped as missed while the computer was asleep.
    void resyncSoon(bool resumed);
    // "Alarm 1 is on, but the volume is 0: it will ring silently.", or empty.
    std::u16string inaudibleAlarmWarning() const;
    // The time fields' selections, when they are to change.
    bool timeFields(bool force, bool editing, TimeFields& fields);
    // The user chose a value in a time field: it is kept until set.
    void timeFieldsEdited();
    SetTimeOutcome setTimeAndDate(const TimeChoice& choice);
    // Follow PC clock checked or unchecked; the status to show.
    std::u16string setFollowPcClock(bool follow);
    // The clock keeps its own time, this far ahead of the PC's (behind when
    // negative), as Set time and date leaves it: the runner's --offset.
    void setClockOffset(int64_t offsetSeconds);
    // Stop alarm: the status to show now, or empty.
    std::u16string stopAlarm();
    // Speak time, Speak date / snooze: the button is pressed in any case; a
    // warning when a talking clock will ignore it, or empty.
    std::u16string speakButton(ClockButton button);
    // A press (300 ms) or hold of one of the clock's buttons.
    void pressButton(ClockButton button);
    void holdButton(ClockButton button, bool held);
    // Ends a hold of the button if its line is down (the control holding it
    // lost the focus).
    void releaseIfDown(ClockButton button);
    void releaseAllButtons();
    // The display text now, and how many times it has changed.
    std::u16string displayText();
    int displayTextChanges();
    // An alarm's time and switch from the main window.
    void setAlarm(int alarm, const AlarmSetting& setting);
    // "Alarm 1 on, 7:00 AM.", and why it will not be heard if it will not.
    std::u16string alarmStatus(int alarm);
    // Chime or announce: 0 off, 1 every 15 minutes, 2 every 30, 3 hourly.
    void setChime(int index);
    void setAnnounce(int index);
    // The PC volume in percent; saved at the end of a drag.
    void setVolume(int percent, bool save);
    void setStartInTray(bool start);
    void setGlobalHotkeys(bool on);
    void setWakeForAlarms(bool on);
    void setStartMenuShortcut(bool on);
    // The PC time at which the computer is to wake for the next alarm that
    // is on, as the clock keeps time (Follow PC clock off: with its
    // offset); 0 when none is on or waking is turned off.
    int64_t wakeTimeMs() const;
    // The Large display window's place and size, saved.
    void setLargeDisplayPlace(int x, int y, int width, int height);
    // Whether an alarm rings now, or is snoozed, as the alarm monitor last
    // saw it.
    bool alarmRinging() const { return alarmMonitor_.lastRinging != 0; }
    bool alarmSnoozed() const { return alarmMonitor_.snoozedAlarm != 0; }
    // The clock report: how things stand, what can keep an alarm from being
    // heard first, what is well briefly.
    std::u16string clockReport(const ReportFacts& facts);
    // The question before closing with an alarm on, or empty.
    std::u16string closeQuestion() const;

    // --- experiments
    // Opening and closing the Experiments window pause and resume the sync.
    std::u16string pauseTimeSync();
    std::u16string resumeTimeSync();
    void setSpeechClock(int kilohertz);
    // One of the clock's settings changed (save false: only the clock,
    // during a drag).
    void setClockSetting(ClockSetting setting, int value, bool save = true);
    // Its value as setClockSetting takes it (a check box's 0 or 1).
    int clockSetting(ClockSetting setting) const;
    ClockRam readRam();
    void writeRamCell(int address, int value);
    // The mains off; the tick brings them back kPowerBackMs later unless
    // comesBack is false (the runner's own mains events).
    std::u16string powerFailure(bool comesBack = true);
    // The mains back (the tick's, or the runner's).
    std::u16string powerBack();
    // A reset; the tick puts the time and settings back kPutBackMs later.
    std::u16string resetClock();
    std::u16string putBackAfterReset();
    std::u16string putBack();

    bool saveSettings();

  private:
    // The driver that runs the host in emulated time stands for the audio
    // thread: it renders the blocks and plays the sound device's part.
    friend class HostDriver;

    AudioEngine engine_;
    Settings settings_;
    TimeSyncState timeSync_;
    AlarmMonitorState alarmMonitor_;
    uint32_t powerUpNoiseSeed_ = 0;
    int lastDisplayCounter_ = -1;
    uint64_t lastTickMs_ = 0;
    bool pcSlept_ = false; // since the last resync
    // An alarm whose minute a move of the time skipped, being rung late:
    // the clock was set just before its minute and the firmware is to
    // start ringing before the time is put right.
    struct CatchUp {
        int alarm = 0;
        AlarmSetting setting;
        int64_t fromMs = 0, toMs = 0;
        bool explain = false; // say why it rings late
        bool asleep = false;
        uint64_t deadline = 0;
        // Rung again after a wipe ended its ring: goes on with the time
        // sync paused, since the put-back wrote the time anyway.
        Messages::RingCut cutBy = Messages::RingCut::None;
    } catchUp_;
    // A ring that a wipe of the clock's memory ended: the alarm, and what
    // wiped it; the clock's time when the mains failed (0: on); an alarm
    // whose end is not to be told as a stop or a give-up (told otherwise).
    int wipedRing_ = 0;
    Messages::RingCut wipedBy_ = Messages::RingCut::None;
    int64_t powerFailedAtMs_ = 0;
    int endNotTold_ = 0;
    // An alarm kept off in the clock while the clock's time repeats its
    // minute (the hour daylight saving gives back): on again from this time.
    int64_t repeatedUntilMs_[2] = {0, 0};
    // The clock's memory was wiped (no battery) and not yet put back: it
    // holds nothing of the user's.
    bool memoryWiped_ = false;
    bool clockStoppedTold_ = false;
    bool talkingWarned_ = false;
    // The wake time last given, or -1 to give it again (the PC's clock or
    // time zone moved).
    int64_t wakeGiven_ = -1;
    // Tick counts at which the mains come back and the time and settings
    // are put back after a reset; 0: none due.
    uint64_t powerBackDueMs_ = 0;
    uint64_t putBackDueMs_ = 0;
    int soundKnown_ = -1; // the sound device as last told: -1 not yet, 0 none, 1 open
    // When the snoozed alarm rings again, by the clock's time.
    int64_t snoozeEndsMs_ = 0;
    // The clock's memory said its time is not confirmed, and it was told.
    bool timeNotSetTold_ = false;
    int inaudibleTold_ = 0; // inaudibleState() as last told
    void tellGuessedSettings(const std::vector<SettingsGuess>& guesses, SettingsLoad& outcome);
    void followSettings(const ClockReadout& readout, TickOutcome& outcome);
    void tellWhatWasWatched(TickOutcome& outcome);
    void tellAlarm(const ClockReadout& readout, uint64_t now, int lateRinging,
                   TickOutcome& outcome);
    void keepTime(VClock3::Clock& clock, uint32_t mask, uint64_t now, TickOutcome& outcome,
                  int& lateRinging);
    void followMove(VClock3::Clock& clock, const ResyncSeen& seen, bool asleep, uint64_t now,
                    TickOutcome& outcome);
    void putBackTimeAndSettings();
    void plugInWithoutBattery(Messages::RingCut cutBy);
    void ringAgainAfterWipe(VClock3::Clock& clock);
    int inaudibleState() const;
    void tellTimeNotSet(const ClockRam& ram, TickOutcome& outcome);
    void sayWhenItRingsAgain(const AlarmSetting& setting, std::u16string& message);
    // The clock report's parts, each adding its sentences in order.
    bool reportTheClock(std::vector<std::u16string>& said);
    bool reportWhatCanStopAnAlarm(const ReportFacts& facts, bool mainsOn,
                                  const std::u16string& inaudible,
                                  std::vector<std::u16string>& said);
    void reportTheAlarms(bool wakeWell, std::vector<std::u16string>& said);
    void reportTheRest(const ReportFacts& facts, bool mainsOn, bool sayTheSound,
                       std::vector<std::u16string>& said);
    void setInterval(int32_t& setting, int cell, int index);
    void applyClockOptions();
};
