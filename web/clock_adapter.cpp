// The browser clock's one meeting point with the host: the page's audio
// worklet calls these functions, and nothing else in web/ knows the host's
// types. The host runs as the headless runner runs it (a HostDriver's wall
// clock, moved on 10 ms a block), but in real time: the worklet asks for
// one 480-sample block whenever it has gathered 480 frames of output, and
// the program's 200 ms tick runs before the block it falls due in, as the
// driver runs it. There is no audio thread: every call comes from the
// worklet's process() or its message port, one at a time.
//
// What the host tells comes back as events, one JSON array of objects the
// worklet reads after each call: the display text, statuses, alarm news,
// what the page's controls are to show, and the settings.json text when
// the host has written it (the page keeps it in the browser).
#include "host/clock_host.h"
#include "host/host_driver.h"
#include "host/rom_loader.h"
#include "platform/text.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The files the page writes into the module's memory before the start.
constexpr const char16_t* kSettingsPath = u"/settings/settings.json";
constexpr const char* kSettingsFolder = "/settings";
constexpr const char* kOpenRomFolder = "/roms"; // built into the module
constexpr const char* kUserRomFolder = "/user";

std::string readWhole(const std::string& path, bool& found) {
    std::ifstream file(path, std::ios::binary);
    found = static_cast<bool>(file);
    return found ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
}

// One JSON array of events, written as the host tells them.
class Events {
  public:
    void clear() { text_ = "["; }
    const std::string& text() {
        closed_ = text_ + "]";
        return closed_;
    }
    // {"t":"KIND","text":"..."}
    void told(const char* kind, const std::u16string& text) {
        if (!text.empty()) {
            begin(kind);
            field("text", utf8FromUtf16(text));
            end();
        }
    }
    void begin(const char* kind) {
        text_ += text_.size() > 1 ? ",{" : "{";
        field("t", kind);
    }
    void field(const char* name, const std::string& value) {
        key(name);
        quote(value);
    }
    void number(const char* name, long long value) {
        key(name);
        text_ += std::to_string(value);
    }
    void end() { text_ += "}"; }

  private:
    std::string text_ = "[";
    std::string closed_;
    void key(const char* name) {
        if (text_.back() != '{') {
            text_ += ',';
        }
        quote(name);
        text_ += ':';
    }
    void quote(const std::string& value) {
        text_ += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                text_ += escape;
            } else {
                text_ += c;
            }
        }
        text_ += '"';
    }
};

struct WebClock {
    std::unique_ptr<ClockHost> host = std::make_unique<ClockHost>();
    std::unique_ptr<HostDriver> driver;
    Events events;
    int64_t nextTickMs = ClockHost::kTickMs;
    bool editingTimeFields = false;
    bool wantRam = false;
    bool ringing = false;
    bool snoozed = false;
    bool talking = false;
    std::string settingsText;
    bool settingsFound = false;
    int keptFilesSeen = 0;
    int64_t unrenderedMs = 0; // monotonic time the worklet did not render, since in step

    // The settings.json text the host wrote, when it changed, and any text
    // it kept aside (settings.json.bad, .bad.1, ...).
    void settingsWritten() {
        bool found = false;
        const std::string text = readWhole(utf8FromUtf16(kSettingsPath), found);
        if (found && (!settingsFound || text != settingsText)) {
            events.begin("settings");
            events.field("text", text);
            events.end();
        } else if (!found && settingsFound) { // moved aside: the page forgets it too
            events.begin("settingsGone");
            events.end();
        }
        settingsFound = found;
        settingsText = text;
        for (;; ++keptFilesSeen) {
            std::string name = "settings.json.bad";
            if (keptFilesSeen > 0) {
                name += "." + std::to_string(keptFilesSeen);
            }
            const std::string kept = readWhole(std::string(kSettingsFolder) + "/" + name, found);
            if (!found) {
                break;
            }
            events.begin("kept");
            events.field("name", name);
            events.field("text", kept);
            events.end();
        }
    }

    void alarmControls(int alarm, const AlarmSetting& setting) {
        events.begin("alarm");
        events.number("alarm", alarm);
        events.number("hour", setting.hour);
        events.number("minute", setting.minute);
        events.number("on", setting.on ? 1 : 0);
        events.end();
    }

    void timeFields(const TimeFields& fields) {
        events.begin("fields");
        events.number("hourIndex", fields.hourIndex);
        events.number("minute", fields.minute);
        events.number("pm", fields.pm);
        events.number("monthIndex", fields.monthIndex);
        events.number("dayIndex", fields.dayIndex);
        events.end();
    }

    // Ringing and snoozed, as the alarm monitor last saw them, when they
    // change: the page's title, notification and wake lock follow them.
    void alarmState() {
        if (host->alarmRinging() != ringing || host->alarmSnoozed() != snoozed) {
            ringing = host->alarmRinging();
            snoozed = host->alarmSnoozed();
            events.begin("ringing");
            events.number("ringing", ringing ? 1 : 0);
            events.number("snoozed", snoozed ? 1 : 0);
            events.end();
        }
    }

    // The program's 200 ms tick: what the windows apply, as events.
    void tick() {
        const TickOutcome outcome = host->clockTick(TickRequest{editingTimeFields, wantRam});
        if (outcome.displayChanged) {
            events.told("display", outcome.displayText);
        }
        if (outcome.timeFieldsChanged) {
            timeFields(outcome.timeFields);
        }
        for (int alarm = 1; alarm <= 2; ++alarm) {
            if (alarm == 1 ? outcome.alarm1Changed : outcome.alarm2Changed) {
                alarmControls(alarm, outcome.alarms[alarm - 1]);
            }
        }
        if (outcome.chimesChanged) {
            events.begin("chimes");
            events.number("chime", outcome.chime);
            events.number("announce", outcome.announce);
            events.end();
        }
        if (outcome.adopted) {
            events.begin("adopted");
            events.end();
        }
        if (outcome.ramRead) {
            std::string cells;
            for (const unsigned char cell : outcome.ram) {
                cells += "0123456789ABCDEF"[cell & 15];
            }
            events.begin("ram");
            events.field("cells", cells);
            events.end();
        }
        for (const std::u16string& status : outcome.statuses) {
            events.told("status", status);
        }
        if (outcome.talkingWarningOver) {
            events.begin("talkingWarningOver");
            events.end();
        }
        alarmState(); // before the news, which the page tells by it
        for (const std::u16string& notice : outcome.notices) {
            events.told("notice", notice);
        }
        events.told("alarmStatus", outcome.alarmStatus);
        if (outcome.talking != talking) {
            talking = outcome.talking;
            events.begin("talking");
            events.number("on", talking ? 1 : 0);
            events.end();
        }
        settingsWritten();
    }
};

// The clock settings the Experiments view changes, by the number the page
// gives each (its place here), and their names in the start's "controls"
// event.
struct PageClockSetting {
    const char* name;
    ClockSetting setting;
};
constexpr PageClockSetting kPageClockSettings[] = {
    {"shortPitch", ClockSetting::ShortPitch},
    {"speakSlow", ClockSetting::SpeakSlow},
    {"energyOffset", ClockSetting::EnergyOffset},
    {"clockVolumeSlider", ClockSetting::ClockVolumeSlider},
    {"makeUpVolume", ClockSetting::MakeUpVolume},
    {"amplifierHiss", ClockSetting::AmplifierHiss},
    {"powerUpNoise", ClockSetting::PowerUpNoise},
    {"backupBattery", ClockSetting::BackupBattery},
};

WebClock* clock_ = nullptr;

// The events since the last call, for the worklet to read.
const char* eventsOut() {
    return clock_ ? clock_->events.text().c_str() : "[]";
}

ClockButton buttonOf(int line) {
    return static_cast<ClockButton>(static_cast<unsigned>(line) % kClockButtonCount);
}

// A clock timestamp passed from JavaScript as a double: whole milliseconds
// since 1601 are exact in one until long after the clock's last year.
int64_t msOf(double ms) {
    return static_cast<int64_t>(ms);
}

} // namespace

extern "C" {

// The clock, made once: the page's settings.json text (if it had one) is in
// /settings, the user's dump files (if any) in /user. The start runs as
// the program's: settings, the dump files, the cold start, the first
// status. The seed is the power-up noise's; pcStartMs the PC's local time.
EMSCRIPTEN_KEEPALIVE const char* qwStart(double pcStartMs, unsigned seed, int useUserRoms) {
    clock_ = new WebClock;
    WebClock& web = *clock_;
    web.events.clear();
    ClockHost& host = *web.host;
    host.settingsPath = kSettingsPath;
    bool found = false;
    web.settingsText = readWhole(utf8FromUtf16(kSettingsPath), found);
    web.settingsFound = found;
    const ClockHost::SettingsLoad load = host.loadSettings();
    if (!load.problemStatus.empty()) {
        web.events.told("settingsProblem", load.problemStatus);
    }
    if (seed != 0) {
        host.setPowerUpNoiseSeed(seed);
    }
    std::string error;
    bool loaded = false;
    if (useUserRoms) {
        loaded = host.loadRoms(utf16FromUtf8(kUserRomFolder), error);
        if (!loaded) {
            web.events.begin("userRomsFailed");
            web.events.field("text", error);
            web.events.end();
        }
    }
    if (!loaded && !host.loadRoms(utf16FromUtf8(kOpenRomFolder), error)) {
        web.events.begin("failed");
        web.events.field("text", error);
        web.events.end();
        return eventsOut();
    }
    web.events.begin("roms");
    web.events.field("set", loaded ? "user" : "open");
    web.events.end();
    web.driver = std::make_unique<HostDriver>(host, msOf(pcStartMs));
    web.driver->ticking = false; // the tick below is the driver's, with its outcome
    web.driver->setSoundDevice(true);
    host.startClock(false);
    TimeFields fields{};
    if (host.timeFields(true, false, fields)) {
        web.timeFields(fields);
    }
    for (int alarm = 1; alarm <= 2; ++alarm) {
        web.alarmControls(alarm, host.settings().alarm(alarm));
    }
    web.events.begin("chimes");
    web.events.number("chime", host.settings().chime);
    web.events.number("announce", host.settings().announce);
    web.events.end();
    web.events.begin("controls");
    web.events.number("volume", host.settings().volume);
    web.events.number("follow", host.settings().follow_pc_clock ? 1 : 0);
    web.events.number("speechClock", host.settings().speech_clock_khz);
    for (const PageClockSetting& page : kPageClockSettings) {
        web.events.number(page.name, host.clockSetting(page.setting));
    }
    web.events.end();
    web.events.told("display", host.displayText());
    web.events.told("status", host.firstStatus(true, false));
    web.settingsWritten();
    return eventsOut();
}

// One block of 480 samples into out, after every tick that falls due
// before it.
EMSCRIPTEN_KEEPALIVE const char* qwBlock(float* out) {
    if (!clock_ || !clock_->driver) { // the clock could not start: silence
        std::fill(out, out + AudioEngine::kBlockSamples, 0.0f);
        return "[]";
    }
    WebClock& web = *clock_;
    web.events.clear();
    while (web.driver->wallMs() >= web.nextTickMs) {
        web.tick();
        web.nextTickMs += ClockHost::kTickMs;
    }
    web.driver->runBlock(out);
    return eventsOut();
}

EMSCRIPTEN_KEEPALIVE int qwBlockSamples() {
    return AudioEngine::kBlockSamples;
}

// The page's local time now (a clock timestamp) and how much of the
// monotonic time since its last report the worklet did not render. A local
// time that moved on while the worklet did not run (the computer slept, or
// the browser stopped the page's sound) is sleep; one that moved by itself
// is the PC's clock set (daylight saving, a time zone, the user).
EMSCRIPTEN_KEEPALIVE const char* qwPcTime(double localMs, double notRenderedMs) {
    WebClock& web = *clock_;
    web.events.clear();
    web.unrenderedMs += msOf(notRenderedMs);
    const int64_t gap = msOf(localMs) - web.driver->pcNowMs();
    if (gap > 1500 || gap < -1500) {
        const int64_t slept = gap > 0 ? std::min(gap, web.unrenderedMs) : 0;
        if (slept > 1000) {
            web.driver->sleep(slept);
            web.host->resyncSoon(true);
        }
        if (gap - (slept > 1000 ? slept : 0) != 0) {
            web.driver->movePcClock(gap - (slept > 1000 ? slept : 0));
            web.host->resyncSoon(slept > 1000);
        }
        web.unrenderedMs = 0;
    } else if (web.unrenderedMs > 0 && gap > -1500 && gap < 500) {
        web.unrenderedMs = 0; // rendered again, in step
    }
    return eventsOut();
}

// Speak time (0) or Speak date / snooze (1): a warning when the clock
// talks, or nothing.
EMSCRIPTEN_KEEPALIVE const char* qwSpeak(int button) {
    WebClock& web = *clock_;
    web.events.clear();
    web.events.told("talkingWarning", web.host->speakButton(button == 0 ? ClockButton::Time
                                                                        : ClockButton::SnoozeDate));
    return eventsOut();
}

EMSCRIPTEN_KEEPALIVE const char* qwStopAlarm() {
    WebClock& web = *clock_;
    web.events.clear();
    const std::u16string status = web.host->stopAlarm();
    web.alarmState();
    web.events.told("alarmStatus", status);
    return eventsOut();
}

// One of the clock's buttons: pressed (300 ms), held down, let go.
EMSCRIPTEN_KEEPALIVE void qwPress(int line) {
    clock_->host->pressButton(buttonOf(line));
}
EMSCRIPTEN_KEEPALIVE void qwHold(int line, int held) {
    clock_->host->holdButton(buttonOf(line), held != 0);
}
EMSCRIPTEN_KEEPALIVE void qwReleaseIfDown(int line) {
    clock_->host->releaseIfDown(buttonOf(line));
}
EMSCRIPTEN_KEEPALIVE void qwReleaseAll() {
    clock_->host->releaseAllButtons();
}

EMSCRIPTEN_KEEPALIVE const char* qwSetAlarm(int alarm, int hour, int minute, int on) {
    WebClock& web = *clock_;
    web.events.clear();
    web.host->setAlarm(alarm, AlarmSetting{hour, minute, on != 0});
    web.events.told("status", web.host->alarmStatus(alarm));
    web.settingsWritten();
    return eventsOut();
}

// The alarm's time changed in its lists: kept, told only when it is on.
EMSCRIPTEN_KEEPALIVE const char* qwSetAlarmQuietly(int alarm, int hour, int minute, int on) {
    WebClock& web = *clock_;
    web.events.clear();
    web.host->setAlarm(alarm, AlarmSetting{hour, minute, on != 0});
    web.settingsWritten();
    return eventsOut();
}

EMSCRIPTEN_KEEPALIVE const char* qwSetInterval(int announce, int index) {
    WebClock& web = *clock_;
    web.events.clear();
    if (announce) {
        web.host->setAnnounce(index);
    } else {
        web.host->setChime(index);
    }
    web.settingsWritten();
    return eventsOut();
}

EMSCRIPTEN_KEEPALIVE const char* qwSetVolume(int percent, int save) {
    WebClock& web = *clock_;
    web.events.clear();
    web.host->setVolume(percent, save != 0);
    web.settingsWritten();
    return eventsOut();
}

EMSCRIPTEN_KEEPALIVE const char* qwSetTime(int hourIndex, int minute, int pm, int monthIndex,
                                           int dayIndex) {
    WebClock& web = *clock_;
    web.events.clear();
    const SetTimeOutcome result =
        web.host->setTimeAndDate(TimeChoice{hourIndex, minute, pm, monthIndex, dayIndex});
    web.events.begin(result.ok ? "timeSet" : "timeNotSet");
    web.events.field("text", utf8FromUtf16(result.message));
    web.events.end();
    web.settingsWritten();
    return eventsOut();
}

EMSCRIPTEN_KEEPALIVE const char* qwFollowPcClock(int follow) {
    WebClock& web = *clock_;
    web.events.clear();
    const std::u16string status = web.host->setFollowPcClock(follow != 0);
    TimeFields fields{};
    if (follow && web.host->timeFields(true, false, fields)) {
        web.timeFields(fields);
    }
    web.events.told("status", status);
    web.settingsWritten();
    return eventsOut();
}

// The focus is in the time fields (they are not changed under the user);
// the Experiments view shows the clock's memory.
EMSCRIPTEN_KEEPALIVE void qwViewState(int editingTimeFields, int wantRam) {
    clock_->editingTimeFields = editingTimeFields != 0;
    clock_->wantRam = wantRam != 0;
}

// The Experiments view: opened and closed, the speech clock, power and
// reset, a cell of the clock's memory.
EMSCRIPTEN_KEEPALIVE const char* qwExperiments(int open) {
    WebClock& web = *clock_;
    web.events.clear();
    web.wantRam = open != 0;
    web.events.told("status", open ? web.host->pauseTimeSync() : web.host->resumeTimeSync());
    return eventsOut();
}
EMSCRIPTEN_KEEPALIVE const char* qwSetSpeechClock(int kilohertz) {
    WebClock& web = *clock_;
    web.events.clear();
    web.host->setSpeechClock(kilohertz);
    web.settingsWritten();
    return eventsOut();
}
// One of the Experiments view's clock settings (its place in
// kPageClockSettings) set to value, the host holding it to its range;
// save 0 only applies it (the volume slider while it is dragged).
EMSCRIPTEN_KEEPALIVE const char* qwSetClockSetting(int setting, int value, int save) {
    WebClock& web = *clock_;
    web.events.clear();
    if (setting >= 0 && setting < static_cast<int>(std::size(kPageClockSettings))) {
        web.host->setClockSetting(kPageClockSettings[setting].setting, value, save != 0);
        web.settingsWritten();
    }
    return eventsOut();
}
EMSCRIPTEN_KEEPALIVE const char* qwPowerFailure() {
    WebClock& web = *clock_;
    web.events.clear();
    web.events.told("status", web.host->powerFailure());
    return eventsOut();
}
EMSCRIPTEN_KEEPALIVE const char* qwReset() {
    WebClock& web = *clock_;
    web.events.clear();
    web.events.told("status", web.host->resetClock());
    return eventsOut();
}
EMSCRIPTEN_KEEPALIVE const char* qwPutBack() {
    WebClock& web = *clock_;
    web.events.clear();
    web.events.told("status", web.host->putBack());
    return eventsOut();
}
EMSCRIPTEN_KEEPALIVE void qwWriteCell(int address, int value) {
    clock_->host->writeRamCell(address, value);
}

// Before the page closes: the question to ask when an alarm is on, or
// nothing; the settings are saved either way.
EMSCRIPTEN_KEEPALIVE const char* qwCloseQuestion() {
    WebClock& web = *clock_;
    web.events.clear();
    web.host->saveSettings();
    web.settingsWritten();
    web.events.told("closeQuestion", web.host->closeQuestion());
    return eventsOut();
}

// The four files the user chose, in /user: checked by the same loader the
// program uses, without touching the running clock. The loader's message,
// or nothing when they will do.
EMSCRIPTEN_KEEPALIVE const char* qwCheckRoms() {
    static std::string message;
    RomSet romSet;
    message.clear();
    if (!loadRomSet(wideFromUtf16(utf16FromUtf8(kUserRomFolder)), romSet, message) &&
        message.empty()) {
        message = "The dump files could not be read.";
    }
    return message.c_str();
}

// The names of the four files, in the loader's order, one a line.
EMSCRIPTEN_KEEPALIVE const char* qwDumpFileNames() {
    static std::string names;
    names.clear();
    for (const DumpFile& file : kDumpFiles) {
        names += std::string(file.name) + "\n";
    }
    return names.c_str();
}

} // extern "C"
