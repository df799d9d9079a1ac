/*
 * Runs the emulated clock without a window, as fast as the PC allows, and prints what it shows,
 * says and reports with emulated times. runHeadless turns the arguments into one Options through a
 * table of rules, where timed options become Event entries measured in machine steps. HeadlessRun
 * then sets up the host and the output files, puts the clock into its starting state and loops a
 * block at a time: due events first, then the block, then a look at what the block changed. Times
 * in the text output count from start_, while trace records carry the machine's own cycle count.
 * The order is fixed: the driver must exist before the hooks are set, and start_ must be final
 * before the end of the run is worked out.
 */
#include "runner/runner.h"

#include "version.h"

#include "lpc/wav_file.h"

#include "host/clock_host.h"
#include "host/host_driver.h"
#include "platform/text.h"
#include "platform/wide_path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

namespace {

using VClock3::Machine;

// The run's smallest step: events are applied and RAM and display are looked at only between
// blocks, so a block's length is the limit on how finely either is timed.
constexpr int kBlockSamples = AudioEngine::kBlockSamples; // 10 ms, as the audio thread renders
constexpr uint32_t kOutputRate = AudioEngine::kSampleRate;

// Release has no option of its own; addButtonEvent makes it as the second half of a hold. Hold
// itself only presses the button down and leaves it down.
enum class EventKind {
    Press,
    Hold,
    Release,
    Poke,
    MainsOff,
    MainsOn,
    PcJump,
    DeviceOff,
    DeviceOn,
    Action
};

// The program's own user actions, as --action runs them: what the main
// window's buttons, the tray menu and the hotkeys do.
enum class UserAction { SpeakTime, SpeakDate, StopAlarm, Report };
// addAction compares the text before the @ with these names. A new action needs an entry here, a
// case in HeadlessRun::act and a mention in the usage text and in addAction's message.
constexpr struct {
    const char* name;
    UserAction action;
} kUserActions[] = {
    {"speak-time", UserAction::SpeakTime},
    {"speak-date", UserAction::SpeakDate},
    {"stop-alarm", UserAction::StopAlarm},
    {"report", UserAction::Report},
};

// One thing to do at a set time. The kind decides which of the other fields count: button for
// presses, holds and releases, address and value for pokes, seconds for a PC jump, action for a
// user action. The rest keep their defaults.
struct Event {
    EventKind kind;
    // Steps from the run's start, not the machine's own count; eventsDue subtracts start_ before
    // it compares.
    uint64_t atStep = 0;
    uint64_t untilStep = 0; // holds
    unsigned button = 0;
    unsigned address = 0;
    unsigned value = 0;
    double seconds = 0; // a jump of the PC's clock
    UserAction action = UserAction::Report;
    // Set by eventsDue before the event is applied. Without it the event would fire again in each
    // later block, since its time stays in the past.
    bool done = false;
};

// The word list the speech ROM builder writes beside the ROM: lines
// ".equ WORD_NAME  index ; 0xENTRY 0xSTART ..." give each word's table entry
// and the address its frames start at, where SPEAK finds it.
bool readWordNames(const std::string& path, std::map<uint32_t, std::string>& names,
                   std::string& problem) {
    // A second --words option adds to the same map, and a later word at an address already listed
    // replaces the earlier name.
    std::ifstream file(path);
    if (!file) {
        problem = "cannot read the word list " + path;
        return false;
    }
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string directive, name, index, semicolon, entry, start;
        // Lines of another shape are skipped, not refused, so comments and blank lines do no harm.
        // For example ".equ WORD_SEVEN 7 ; 0x00E 0x123" maps 0x123 to WORD_SEVEN; the index and
        // the table entry are read only to get past them, and whatever follows the start address
        // is ignored.
        if (fields >> directive >> name >> index >> semicolon >> entry >> start &&
            directive == ".equ" && semicolon == ";" && start.rfind("0x", 0) == 0) {
            char* end = nullptr;
            const unsigned long address = std::strtoul(start.c_str() + 2, &end, 16);
            // The whole field must be hexadecimal: "0x" alone leaves end where it began, and
            // "0x12G" stops at the G, so both lines are passed over.
            if (end != start.c_str() + 2 && *end == '\0') {
                names[static_cast<uint32_t>(address)] = name;
            }
        }
    }
    // A file that opens but holds no usable line is most likely the wrong file, so it is refused
    // here instead of leaving --utterances without names.
    if (names.empty()) {
        problem = path + " names no words (.equ WORD_NAME index ; 0xENTRY 0xSTART)";
        return false;
    }
    return true;
}

// The command line as parsed, with the value each option has when it is not given. HeadlessRun
// works on this same object and marks the events in it as done.
struct Options {
    std::string romFolder;
    double seconds = 10.0;
    // In command line order, not time order. eventsDue goes through the list from the front, so
    // events that fall due in the same block are applied in the order they were given.
    std::vector<Event> events;
    std::string wavPath;
    bool utterances = false;
    std::map<uint32_t, std::string> wordNames; // speech ROM address -> word, from --words
    bool ramDump = false;
    bool coldStart = false;
    bool programStart = false;
    bool pcTime = false;
    // The pairs are alarm number, 1 or 2, and setting. They are written in order, so of two
    // settings for one alarm the later is written last.
    std::vector<std::pair<int, AlarmSetting>> alarms; // written at the start
    std::vector<unsigned> watched;                    // cells reported on change
    // Tells a given time from the default 0 in timeMs, and together with pcTime decides whether
    // the program's tick runs at all.
    bool haveTime = false;
    int64_t timeMs = 0; // a clock timestamp to write at the start
    bool haveOffset = false;
    int64_t offsetSeconds = 0; // the clock's own time, this far from the PC's
    // What Windows would tell the report: wake timers allowed (1), not (0)
    // or not known (-1), on mains power and on battery.
    int wakeOnMains = -1;
    int wakeOnBattery = -1;
    bool powerUpNoise = true;
    unsigned powerUpNoiseSeed = 0; // 0: from the system's random source
    // Kept in Hz, as the option takes it, but handed to the host in kHz; the option accepts only
    // multiples of 1000, so the division in setUpClock loses nothing.
    uint32_t speechClockHz = kNormalSpeechClockKhz * 1000;
    // The PC's volume and the clock's slider model, as the settings hold them.
    int volumePercent = Settings{}.volume;
    int clockVolumePercent = Settings{}.clock_volume_slider;
    bool hiss = false;
    int battery = 0; // the backup battery: 0 good, 1 low, 2 missing
    bool makeUpVolume = true;
    std::string tracePath;
    bool traceHash = false;
    bool help = false;
    bool version = false;
};

// Takes the whole text or nothing: "1.5" passes, "1.5s" does not. The output is written even when
// the text is refused, so callers must go by the result.
bool parseSeconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // The empty text needs its own test, because strtod turns it into 0 with end at the
    // terminator, just as for a complete number. The upper bound keeps the product in stepsOf
    // within reach of a 64-bit count.
    return !text.empty() && end && *end == '\0' && std::isfinite(seconds) && seconds >= 0 &&
           seconds < 1e7;
}

// Decimal, or hexadecimal written with 0x; never octal.
bool parseUnsigned(const std::string& text, unsigned long limit, unsigned& value) {
    // "0x7F" gives the digits "7F" and 127, and "010" is ten. A bare "0x" is too short to count as
    // hexadecimal and is then refused as a decimal number at its x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // strtoul would skip leading spaces and accept a sign, turning "-1" into a huge value by
    // wrapping round. Asking for a digit first shuts both out.
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
        (!hex && !std::isdigit(static_cast<unsigned char>(digits[0])))) {
        return false;
    }
    char* end = nullptr;
    // strtoul sets errno only on failure, so an old ERANGE has to be cleared first. The check
    // matters where unsigned long has 32 bits: 4294967296 then comes back as 4294967295, which is
    // within the seed's limit, and only errno shows that it overflowed.
    errno = 0;
    const unsigned long parsed = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (!end || *end != '\0' || parsed > limit || errno == ERANGE) {
        return false;
    }
    value = static_cast<unsigned>(parsed);
    return true;
}

// Rounds to the nearest step. Cutting off instead would put a time whose product lands a hair
// below a whole step one step early.
uint64_t stepsOf(double seconds) {
    return static_cast<uint64_t>(std::llround(seconds * Machine::kStepsPerSecond));
}

// The result is the index into the names clockButtonName gives, which apply later casts to a
// ClockButton. The match is exact, including upper and lower case.
bool parseButton(const std::string& name, unsigned& line) {
    for (unsigned i = 0; i < kClockButtonCount; ++i) {
        if (name == clockButtonName(i)) {
            line = i;
            return true;
        }
    }
    return false;
}

// NAME@T, NAME@T:DURATION or ADDRESS=VALUE@T.
bool parseEvent(EventKind kind, const std::string& text, Event& event, std::string& problem) {
    // Handles presses, holds and pokes. "BUTTON@2:1.5" as a hold gives atStep at 2 seconds and
    // untilStep at 3.5 seconds; without a duration both steps are the same.
    event.kind = kind;
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos) {
        problem = "'" + text + "' needs @ and a time in seconds";
        return false;
    }
    std::string what = text.substr(0, at);
    std::string when = text.substr(at + 1);
    double start = 0, duration = 0;
    // Only a hold may have a colon. In a press or a poke it stays in the time, and parseSeconds
    // refuses it.
    if (kind == EventKind::Hold) {
        const std::size_t colon = when.find(':');
        if (colon == std::string::npos || !parseSeconds(when.substr(colon + 1), duration)) {
            problem = "'" + text + "': a hold is BUTTON@START:SECONDS";
            return false;
        }
        when = when.substr(0, colon);
    }
    if (!parseSeconds(when, start)) {
        problem = "'" + text + "': bad time '" + when + "'";
        return false;
    }
    event.atStep = stepsOf(start);
    event.untilStep = stepsOf(start + duration);
    // A poke has no button, so it returns before the name lookup below, which would refuse
    // "ADDRESS=VALUE".
    if (kind == EventKind::Poke) {
        const std::size_t equals = what.find('=');
        if (equals == std::string::npos ||
            !parseUnsigned(what.substr(0, equals), 127, event.address) ||
            !parseUnsigned(what.substr(equals + 1), 15, event.value)) {
            problem = "'" + text + "': a poke is ADDRESS=VALUE@TIME, address 0-127, value 0-15";
            return false;
        }
        return true;
    }
    if (!parseButton(what, event.button)) {
        problem = "'" + what + "' is not a button name";
        return false;
    }
    return true;
}

// YYYY-MM-DDTHH:MM:SS (a space for the T will do), as a clock timestamp.
bool parseClockTime(const std::string& text, int64_t& ms) {
    CalendarTime time{};
    char separator = 0;
    char rest = 0;
    // Seven conversions is the exact count for a complete time. The eighth, %c, succeeds only when
    // something follows the seconds, so "23:59:50x" gives 8 and is refused, and a text that stops
    // early gives fewer than 7. The separator is read as any character and checked afterwards.
    if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d%c", &time.year, &time.month, &time.day,
                    &separator, &time.hour, &time.minute, &time.second, &rest) != 7 ||
        (separator != 'T' && separator != ' ')) {
        return false;
    }
    return msFromCalendar(time, ms);
}

// A failed option: the problem is set, and false.
bool refuse(std::string& problem, const std::string& text) {
    // Lets a caller write "return refuse(...)", or put it after ||, as several of the option rules
    // do.
    problem = text;
    return false;
}

// --press, --hold and --poke; a hold is a press event and its release.
bool addButtonEvent(const std::string& arg, const std::string& value, Options& options,
                    std::string& problem) {
    const EventKind kind = arg == "--press"  ? EventKind::Press
                           : arg == "--hold" ? EventKind::Hold
                                             : EventKind::Poke;
    Event event;
    if (!parseEvent(kind, value, event, problem)) {
        return false;
    }
    options.events.push_back(event);
    // The release goes in right after its press. eventsDue keeps that order, so a hold that begins
    // and ends within one block is still pressed first and then let go; the other way round the
    // button would stay down.
    if (kind == EventKind::Hold) {
        Event release = event;
        release.kind = EventKind::Release;
        release.atStep = event.untilStep;
        options.events.push_back(release);
    }
    return true;
}

// --mains-off, --mains-on, --device-off and --device-on at a time.
bool addTimedEvent(const std::string& arg, const std::string& value, Options& options,
                   std::string& problem) {
    Event event;
    event.kind = arg == "--mains-off"    ? EventKind::MainsOff
                 : arg == "--mains-on"   ? EventKind::MainsOn
                 : arg == "--device-off" ? EventKind::DeviceOff
                                         : EventKind::DeviceOn;
    double at = 0;
    if (!parseSeconds(value, at)) {
        return refuse(problem, arg + " takes a time in seconds");
    }
    event.atStep = stepsOf(at);
    options.events.push_back(event);
    return true;
}

// "3600@5" is a sleep of an hour at 5 seconds. parseSeconds refuses negative numbers, so the jump
// can only be forward.
bool addPcJump(const std::string&, const std::string& value, Options& options,
               std::string& problem) {
    Event event;
    const std::size_t at = value.find('@');
    double when = 0;
    if (at == std::string::npos || !parseSeconds(value.substr(0, at), event.seconds) ||
        !parseSeconds(value.substr(at + 1), when)) {
        return refuse(problem, "--pc-jump takes SECONDS@T: the PC sleeps SECONDS at T");
    }
    // The length of the sleep stays in seconds, unlike the event's time: it moves the PC's clock
    // and is not a number of machine steps.
    event.kind = EventKind::PcJump;
    event.atStep = stepsOf(when);
    options.events.push_back(event);
    return true;
}

// Accepts "NAME@T" with one of the names in kUserActions. The event's default action is Report, so
// known, not the action, has to tell whether a name matched.
bool addAction(const std::string&, const std::string& value, Options& options,
               std::string& problem) {
    const std::size_t at = value.rfind('@');
    double when = 0;
    Event event;
    event.kind = EventKind::Action;
    bool known = false;
    for (const auto& action : kUserActions) {
        if (at != std::string::npos && value.compare(0, at, action.name) == 0 &&
            std::strlen(action.name) == at) {
            event.action = action.action;
            known = true;
        }
    }
    // Without an @ no name can match, so known is false and the substr, which needs a real
    // position, is not reached.
    if (!known || !parseSeconds(value.substr(at + 1), when)) {
        return refuse(problem, "--action takes NAME@T: speak-time, speak-date, stop-alarm or "
                               "report at T seconds");
    }
    event.atStep = stepsOf(when);
    options.events.push_back(event);
    return true;
}

// --wake-timers MAINS,BATTERY: each yes, no or unknown.
bool setWakeTimers(const std::string&, const std::string& value, Options& options,
                   std::string& problem) {
    const auto parse = [](const std::string& word, int& known) {
        // -2 stands for a word that is none of the three, since -1 already means unknown.
        // "yes,unknown" gives 1 and -1; in "no,yes,no" the second word is "yes,no" and is refused.
        known = word == "yes" ? 1 : word == "no" ? 0 : word == "unknown" ? -1 : -2;
        return known != -2;
    };
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos || !parse(value.substr(0, comma), options.wakeOnMains) ||
        !parse(value.substr(comma + 1), options.wakeOnBattery)) {
        return refuse(problem, "--wake-timers takes MAINS,BATTERY, each yes, no or unknown");
    }
    return true;
}

// As in parseClockTime, the last %c catches trailing text: "1@07:30" converts three fields,
// "1@07:30x" four. %d reads decimal even after a leading zero, so 08 and 09 are valid hours. An
// alarm given here is always on.
bool addAlarm(const std::string&, const std::string& value, Options& options,
              std::string& problem) {
    int number = 0, hour = 0, minute = 0;
    char end = 0;
    if (std::sscanf(value.c_str(), "%d@%d:%d%c", &number, &hour, &minute, &end) != 3 ||
        number < 1 || number > 2 || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return refuse(problem, "--alarm takes the alarm and its time: 1@07:30");
    }
    options.alarms.emplace_back(number, AlarmSetting{hour, minute, true});
    return true;
}

// --volume and --clock-volume.
bool setPercent(const std::string& arg, const std::string& value, Options& options,
                std::string& problem) {
    unsigned percent = 0;
    if (!parseUnsigned(value, 100, percent)) {
        return refuse(problem, arg + " takes a percentage, 0 to 100");
    }
    (arg == "--volume" ? options.volumePercent : options.clockVolumePercent) =
        static_cast<int>(percent);
    return true;
}

// One option: its name, whether a value follows it, and what it does.
struct OptionRule {
    // Compared with the whole argument, so neither shortened names nor "--name=value" are
    // recognised.
    const char* name;
    // When false, apply gets the option's own name as its value and has to ignore it.
    bool takesValue;
    // A plain function pointer, which keeps the table constexpr; the lambdas in it convert because
    // they capture nothing. On false the function must have set the problem, as parseOptions adds
    // no message of its own.
    bool (*apply)(const std::string& arg, const std::string& value, Options& options,
                  std::string& problem);
};

using S = const std::string&;
// An option whose value is kept as it is, and a switch.
template <std::string Options::*field> bool setText(S, S value, Options& options, std::string&) {
    // The field is a template argument, so each use becomes a separate function with the signature
    // OptionRule wants. Nothing is checked here: a bad path shows up only when the run opens it.
    // Given twice, the last value counts.
    options.*field = value;
    return true;
}
template <bool Options::*field, bool on = true> bool setFlag(S, S, Options& options, std::string&) {
    // With on false the switch turns off something that is on by default, such as the make-up gain
    // or the power-up noise.
    options.*field = on;
    return true;
}

// 0 is refused although it is a valid number, because in powerUpNoiseSeed it means a seed from the
// system's random source.
bool setNoiseSeed(S arg, S value, Options& options, std::string& problem) {
    return (parseUnsigned(value, 0xFFFFFFFFul, options.powerUpNoiseSeed) &&
            options.powerUpNoiseSeed != 0) ||
           refuse(problem, arg + " takes a number, 1-4294967295");
}

// What the command line understands, searched from the top by parseOptions. An option needs its
// entry here and its own lines in headlessUsage, which is not generated from this table.
constexpr OptionRule kOptionRules[] = {
    {"--help", false, setFlag<&Options::help>},
    {"-h", false, setFlag<&Options::help>},
    {"--version", false, setFlag<&Options::version>},
    {"--roms", true, setText<&Options::romFolder>},
    {"--seconds", true,
     [](S, S v, Options& o, std::string& p) {
         return parseSeconds(v, o.seconds) ||
                refuse(p, "--seconds takes a number of emulated seconds");
     }},
    {"--press", true, addButtonEvent},
    {"--hold", true, addButtonEvent},
    {"--poke", true, addButtonEvent},
    {"--wav", true, setText<&Options::wavPath>},
    {"--speech-clock", true,
     [](S, S v, Options& o, std::string& p) {
         unsigned hz = 0;
         // Whole kilohertz, as the program's speech clock setting has it.
         if (!parseUnsigned(v, 100000000, hz) || hz % 1000 != 0) {
             return refuse(p, "--speech-clock takes a frequency in Hz, in whole kilohertz");
         }
         o.speechClockHz = hz;
         return true;
     }},
    {"--volume", true, setPercent},
    {"--clock-volume", true, setPercent},
    {"--hiss", false, setFlag<&Options::hiss>},
    {"--battery", true,
     [](S, S v, Options& o, std::string& p) {
         o.battery = v == "good" ? 0 : v == "low" ? 1 : v == "missing" ? 2 : -1;
         return o.battery >= 0 || refuse(p, "--battery takes good, low or missing");
     }},
    {"--no-make-up", false, setFlag<&Options::makeUpVolume, false>},
    {"--trace", true, setText<&Options::tracePath>},
    {"--trace-hash", false, setFlag<&Options::traceHash>},
    {"--utterances", false, setFlag<&Options::utterances>},
    {"--words", true,
     [](S, S v, Options& o, std::string& p) { return readWordNames(v, o.wordNames, p); }},
    {"--ram-dump", false, setFlag<&Options::ramDump>},
    {"--cold-start", false, setFlag<&Options::coldStart>},
    {"--program-start", false, setFlag<&Options::programStart>},
    {"--pc-jump", true, addPcJump},
    {"--mains-off", true, addTimedEvent},
    {"--mains-on", true, addTimedEvent},
    {"--device-off", true, addTimedEvent},
    {"--device-on", true, addTimedEvent},
    {"--time", true,
     [](S, S v, Options& o, std::string& p) {
         if (!parseClockTime(v, o.timeMs)) {
             return refuse(p, "--time takes a date and time: 2026-12-31T23:59:50");
         }
         // The assignment is also the result: it records that a time was given and reports
         // success. --offset ends the same way.
         return o.haveTime = true;
     }},
    {"--alarm", true, addAlarm},
    {"--action", true, addAction},
    {"--wake-timers", true, setWakeTimers},
    {"--offset", true,
     [](S, S v, Options& o, std::string& p) {
         char* end = nullptr;
         errno = 0;
         const long long seconds = std::strtoll(v.c_str(), &end, 10);
         // An empty value has to be tested apart, since strtoll reads it as 0 and stops at the
         // terminator. A minus sign is allowed here, unlike in parseUnsigned, for a clock that
         // runs behind the PC.
         if (v.empty() || *end != '\0' || errno == ERANGE || seconds < -kOffsetSecondsLimit ||
             seconds > kOffsetSecondsLimit) {
             return refuse(p, "--offset takes whole seconds the clock is ahead of the PC "
                              "(behind when negative)");
         }
         o.offsetSeconds = seconds;
         return o.haveOffset = true;
     }},
    {"--watch", true,
     [](S, S v, Options& o, std::string& p) {
         unsigned address = 0;
         if (!parseUnsigned(v, 127, address)) {
             return refuse(p, "--watch takes a RAM address, 0-127");
         }
         // The option may be repeated, and each use adds a cell. The range matters later, as
         // report uses the address directly as an index into the RAM.
         o.watched.push_back(address);
         return true;
     }},
    {"--pc-time", false, setFlag<&Options::pcTime>},
    {"--no-power-up-noise", false, setFlag<&Options::powerUpNoise, false>},
    {"--power-up-noise-seed", true, setNoiseSeed},
    // The names these had before, which scripts may still use.
    {"--no-garbage", false, setFlag<&Options::powerUpNoise, false>},
    {"--garbage-seed", true, setNoiseSeed},
};

// Goes through the arguments once, in order, and stops at the first bad one. Options before it
// have already been applied by then, so on false the caller must not use the options.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& problem) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto rule = std::find_if(std::begin(kOptionRules), std::end(kOptionRules),
                                       [&arg](const OptionRule& r) { return arg == r.name; });
        if (rule == std::end(kOptionRules)) {
            return refuse(problem, "unknown argument '" + arg + "'");
        }
        // Tested before the index moves on, so the read of the next argument cannot run past the
        // end.
        if (rule->takesValue && i + 1 >= args.size()) {
            return refuse(problem, arg + " needs a value");
        }
        // The next argument is taken as it is, even if it looks like an option: "--wav --hiss"
        // writes to a file called --hiss. The increment also keeps the loop from reading the value
        // as an option.
        const std::string& value = rule->takesValue ? args[++i] : arg;
        if (!rule->apply(arg, value, options, problem)) {
            return false;
        }
    }
    // --help and --version work without a ROM folder, but they do not end the parsing: an unknown
    // argument beside them is still refused.
    if (!options.help && !options.version && options.romFolder.empty()) {
        return refuse(problem, "--roms FOLDER is required");
    }
    return true;
}

// Seconds with three decimals, so 1.5 seconds' worth of steps prints as "1.500".
std::string timeOf(uint64_t steps) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(steps) / Machine::kStepsPerSecond);
    return text;
}

// The golden trace: every R and O write, display frame and speech sample
// with its cycle, and the bits of every output sample, as a stream of
// little-endian records (a kind byte, the cycle as 8 bytes, then the
// value), hashed with 64-bit FNV-1a and written to a file on request.
class TraceWriter {
  public:
    bool open(const std::string& path) {
        file_.open(path, std::ios::binary | std::ios::trunc);
        return static_cast<bool>(file_);
    }
    // A record is 9 bytes and then count times bytesEach: 13 for one 4-byte value, 17 for a
    // display frame of four 2-byte digits. Shifting the bytes out, low one first, gives the same
    // stream and hash on any machine. Any change to this layout changes the hash of every trace.
    void record(char kind, uint64_t cycle, const uint32_t* values, int count, int bytesEach) {
        put(static_cast<unsigned char>(kind));
        for (int i = 0; i < 8; ++i) {
            put(static_cast<unsigned char>(cycle >> (8 * i)));
        }
        for (int v = 0; v < count; ++v) {
            for (int i = 0; i < bytesEach; ++i) {
                put(static_cast<unsigned char>(values[v] >> (8 * i)));
            }
        }
    }
    uint64_t hash() const { return hash_; }
    bool close() {
        // Empties what is left in the buffer before closing. The stream keeps its error state, so
        // fail() also reports a write that went wrong earlier in the run. With no file there is
        // nothing to lose, and the result is true.
        flush();
        if (file_.is_open()) {
            file_.close();
            return !file_.fail();
        }
        return true;
    }

  private:
    std::ofstream file_;
    // The FNV-1a starting value; put() folds in each byte by XOR first and multiplication second,
    // and the reverse order would be a different hash.
    uint64_t hash_ = 0xcbf29ce484222325ull;
    std::string buffer_;

    void put(unsigned char byte) {
        hash_ = (hash_ ^ byte) * 0x100000001b3ull;
        // The hash above runs with or without a file, so --trace-hash works alone; bytes are
        // collected only when there is a file to take them.
        if (file_.is_open()) {
            buffer_ += static_cast<char>(byte);
            if (buffer_.size() >= 65536) {
                flush();
            }
        }
    }
    void flush() {
        if (file_.is_open() && !buffer_.empty()) {
            file_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            buffer_.clear();
        }
    }
};

} // namespace

// Printed to the normal output for --help and to the error output after a refused command line.
// The button names come from clockButtonName, the same source parseButton matches against, so the
// list shows exactly what is accepted.
std::string headlessUsage() {
    std::string buttons;
    for (unsigned i = 0; i < kClockButtonCount; ++i) {
        buttons += (i ? ", " : "") + std::string(clockButtonName(i));
    }
    return "usage: quillrun --roms FOLDER [options]\n"
           "Runs the VoxClock 3 in emulated time, as fast as it can.\n"
           "\n"
           "  --roms FOLDER          the folder with the four dump files (or its vclock3 "
           "subfolder)\n"
           "  --seconds S            emulated seconds to run (default 10)\n"
           "  --press BUTTON@T       press a button for 300 ms at T seconds\n"
           "  --hold BUTTON@T:D      hold a button from T for D seconds (at least 250 ms)\n"
           "  --poke ADDRESS=VALUE@T write a RAM cell (0-127, 0x7F style allowed) at T\n"
           "  --wav FILE             write the output to FILE: 48000 Hz, 16-bit, mono,\n"
           "                         through the output stage below\n"
           "  --volume PERCENT       the PC volume (default 80)\n"
           "  --clock-volume PERCENT the clock's VOLUME slider model (default 100: out of\n"
           "                         the circuit)\n"
           "  --no-make-up           no make-up gain for a low slider\n"
           "  --hiss                 add the amplifier's hiss\n"
           "  --battery STATE        the backup battery: good (default), low or missing\n"
           "  --utterances           print the speech ROM address of every SPEAK\n"
           "  --words FILE           the speech ROM's word list (words.inc): --utterances\n"
           "                         also prints each word's name\n"
           "  --ram-dump             print the clock's RAM at the end\n"
           "  --cold-start           start as the program does: one second with the mains\n"
           "                         off, then the time written, then the mains on\n"
           "  --program-start        start through the host's own start, as the program\n"
           "                         and the browser clock do (a second with the mains off\n"
           "                         and its output dropped, the time and settings put\n"
           "                         back, the mains on); the run's time counts from there\n"
           "  --time DATE-TIME       write this time into the clock at the start, as\n"
           "                         2026-12-31T23:59:50\n"
           "  --pc-time              write the PC's local time into the clock at the start\n"
           "  --alarm N@HH:MM        set alarm N (1 or 2) to that time, on, at the start\n"
           "  --offset SECONDS       the clock keeps its own time, SECONDS ahead of the PC\n"
           "                         (behind when negative), as Set time and date leaves it\n"
           "  --action NAME@T        a user action at T seconds, as the program's buttons\n"
           "                         do it: speak-time, speak-date (also snoozes),\n"
           "                         stop-alarm, report (the clock report)\n"
           "  --wake-timers M,B      for the report, whether Windows' power plan allows\n"
           "                         wake timers on mains power and on battery: yes, no or\n"
           "                         unknown (the default)\n"
           "  --watch ADDRESS        print a RAM cell whenever it changes\n"
           "  --mains-off T          the mains fail at T seconds\n"
           "  --mains-on T           the mains come back at T seconds\n"
           "  --pc-jump S@T          the PC sleeps S seconds at T: its clock and tick count\n"
           "                         move on while the clock does not run\n"
           "  --device-off T         the sound device goes away at T seconds\n"
           "  --device-on T          the sound device comes back at T seconds\n"
           "  --no-power-up-noise    no power-up noise from the speech chip\n"
           "  --power-up-noise-seed N\n"
           "                         the same power-up noise every run (N from 1)\n"
           "  --trace FILE           write the golden trace: R and O writes, display frames,\n"
           "                         speech samples and output sample bits, with cycles\n"
           "  --trace-hash           print the trace's hash at the end\n"
           "  --speech-clock HZ      speech chip clock, in whole kHz (default " +
           std::to_string(kNormalSpeechClockKhz * 1000) +
           ")\n"
           "  --version              the program's version\n"
           "  --help                 this text\n"
           "\n"
           "Buttons: " +
           buttons +
           ".\n"
           "Output: one line per change of the display text, \"T display: TEXT\"; with a\n"
           "time (--time or --pc-time) the program's 200 ms tick keeps the clock on it and\n"
           "every status the program would show is a line \"T status: TEXT\"; with\n"
           "--utterances \"T speech: 0xADDRESS\" (and the word's name with --words); T is\n"
           "emulated seconds.\n";
}

namespace {

// One run of the clock in emulated time. The host runs the clock as the
// program does: the runner's loop takes the audio thread's place, and the
// run's own PC clock (the --time given, or the PC's) advances with the
// emulation.
class HeadlessRun {
  public:
    // Keeps references only, so the options and both streams must outlive the run. The options are
    // not const because eventsDue marks their events as done.
    HeadlessRun(Options& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    int run() {
        // setUpClock has to come first, since openOutputs hangs the trace hooks on the clock
        // through the driver it creates. The hooks are in place before startRun, so the trace can
        // take in the start as well.
        if (!setUpClock() || !openOutputs()) {
            return 1;
        }
        startRun();
        float block[kBlockSamples];
        // Worked out after startRun, which may move start_; with an earlier value the seconds
        // spent in a program start would be taken off the run.
        const uint64_t end = start_ + stepsOf(options_.seconds);
        // The step count is read afresh for each block, and the run ends at the first block
        // boundary at or past the end. An event set for exactly the end is therefore not applied:
        // with --seconds 10, a press at 10 does nothing.
        for (uint64_t at = steps(); at < end; at = steps()) {
            eventsDue(at);
            driver_->runBlock(block);
            // Changes are stamped with the time after the block, so they may be printed up to a
            // block later than they happened.
            report(block, steps() - start_);
        }
        return finish();
    }

  private:
    Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    // Declared before driver_, which is built on it: members are destroyed in reverse order, so
    // the driver goes first.
    std::unique_ptr<ClockHost> host_ = std::make_unique<ClockHost>();
    std::unique_ptr<HostDriver> driver_;
    // The machine's step count at the run's time 0. The callbacks read it through this, not from a
    // copy, so their times follow when startRun moves it.
    uint64_t start_ = 0;
    // True from a cold start until eventsDue has put the mains back.
    bool mainsPending_ = false;
    WavWriter wav_;
    TraceWriter trace_;
    bool tracing_ = false;
    int32_t textChangesSeen_ = 0;
    // The last value seen of each cell in options_.watched, at the same index.
    std::vector<unsigned char> watchedValues_;

    // The emulated time: the board's step count, read under the lock.
    uint64_t steps() { return driver_->steps(); }

    // Returns false so that a set-up step can report and give up in one statement.
    bool fail(const std::string& message) {
        err_ << "quillrun: " << message << "\n";
        return false;
    }

    // The settings, the dump files, the run's PC and the board's hooks.
    bool setUpClock() {
        const std::pair<ClockSetting, int> chosen[] = {
            {ClockSetting::PowerUpNoise, options_.powerUpNoise},
            {ClockSetting::Volume, options_.volumePercent},
            {ClockSetting::ClockVolumeSlider, options_.clockVolumePercent},
            {ClockSetting::AmplifierHiss, options_.hiss},
            {ClockSetting::MakeUpVolume, options_.makeUpVolume},
            {ClockSetting::BackupBattery, options_.battery},
        };
        for (const auto& [setting, value] : chosen) {
            host_->setClockSetting(setting, value, false);
        }
        host_->setPowerUpNoiseSeed(options_.powerUpNoiseSeed);
        std::string error;
        if (!host_->loadRoms(utf16FromWide(wideFromCommandLine(options_.romFolder)), error)) {
            return fail(error);
        }
        host_->setClockSetting(ClockSetting::SpeechClockKhz,
                               static_cast<int>(options_.speechClockHz / 1000), false);
        // The run's PC: its clock starts at the --time given (or the PC's own
        // time) and runs with the emulation; with neither, nothing keeps the
        // clock's time and the program's tick does not run.
        driver_ =
            std::make_unique<HostDriver>(*host_, options_.pcTime ? clockNowMs() : options_.timeMs);
        start_ = steps();
        driver_->ticking = options_.haveTime || options_.pcTime;
        driver_->setSoundDevice(true); // the run's output stands for a device
        driver_->onStatus = [this](int64_t, const std::u16string& status) {
            // The time the status comes with is passed over in favour of the emulated one, so
            // status lines share a scale with the display and speech lines.
            out_ << timeOf(steps() - start_) << " status: " << utf8FromUtf16(status) << "\n";
        };
        driver_->withClock([this](VClock3::Clock& clock) {
            clock.setOutputRate(kOutputRate);
            if (options_.utterances) {
                // The callback gets the cycle of the SPEAK itself, so speech lines are timed more
                // finely than display lines, which wait for the end of a block.
                clock.watchSpeech([this](uint64_t cycle, uint32_t address) {
                    char text[32];
                    std::snprintf(text, sizeof text, "0x%03X", address);
                    out_ << timeOf(cycle - start_) << " speech: " << text;
                    // An address missing from the word list still gets its line, only without a
                    // name; without --words the map is empty and that holds for every line.
                    const auto word = options_.wordNames.find(address);
                    if (word != options_.wordNames.end()) {
                        out_ << " " << word->second;
                    }
                    out_ << "\n";
                });
            }
        });
        return true;
    }

    // The WAV file and the golden trace, which hooks the board's writes and
    // display frames.
    bool openOutputs() {
        if (!options_.wavPath.empty() &&
            !wav_.open(options_.wavPath, static_cast<int>(kOutputRate))) {
            return fail("cannot write " + options_.wavPath);
        }
        // Either option turns on the hooks. With --trace-hash alone the writer has no file and
        // only hashes.
        tracing_ = !options_.tracePath.empty() || options_.traceHash;
        if (!options_.tracePath.empty() && !trace_.open(options_.tracePath)) {
            return fail("cannot write " + options_.tracePath);
        }
        if (!tracing_) {
            return true;
        }
        // The hooks go on being called after this function returns. They capture through this
        // reference, so they hold the member trace_ itself and not a local variable.
        TraceWriter& trace = trace_;
        driver_->withClock([&trace](VClock3::Clock& clock) {
            clock.watchTrace(
                [&trace](Machine::TraceKind kind, uint64_t cycle, uint32_t value) {
                    // The kind's own number is the first byte of the record. R writes take 4 bytes
                    // and the other kinds 2, so a reader needs the kind to know a record's length.
                    trace.record(static_cast<char>(kind), cycle, &value, 1,
                                 kind == Machine::TraceKind::RWrite ? 4 : 2);
                },
                // Display frames come while the board runs, under the lock.
                [&trace](const VClock3::Display& frame, uint64_t cycle) {
                    // Widened to 32 bits because record takes only such values; 2 bytes of each
                    // are written.
                    const uint32_t digits[4] = {frame.digits[0], frame.digits[1], frame.digits[2],
                                                frame.digits[3]};
                    trace.record('D', cycle, digits, 4, 2);
                });
        });
        return true;
    }

    // The clock at its start: a cold start's second without the mains, or
    // the start time and alarms at once.
    void startRun() {
        // 0xFF is outside the 0 to 15 a cell holds, so the first report prints each watched cell
        // once with its starting value.
        watchedValues_.assign(options_.watched.size(), 0xFF);
        mainsPending_ = options_.coldStart;
        if (options_.programStart) {
            host_->startClock(false);
            // The start has used up emulated time by now, and moving start_ makes the run's time
            // count from here.
            start_ = steps();
            writeStartTime();
        } else if (options_.coldStart) {
            // The mains go off before the reset, so the clock starts without them. Its time and
            // alarms are not written yet; that waits for eventsDue, a second later.
            driver_->withClock([](VClock3::Clock& clock) {
                clock.setMainsPower(false);
                clock.reset();
            });
        } else {
            writeStartTime();
        }
    }

    void writeStartTime() {
        // After a program start the host has put the time back itself, so only the alarms and the
        // first status are left to do.
        if ((options_.haveTime || options_.pcTime) && !options_.programStart) {
            host_->setFollowPcClock(true); // the clock at the run's PC time, now
            if (options_.haveOffset) {
                host_->setClockOffset(options_.offsetSeconds);
            }
        }
        for (const auto& [number, alarm] : options_.alarms) {
            host_->setAlarm(number, alarm);
        }
        if (driver_->ticking) {
            driver_->say(host_->firstStatus(true, false));
        }
    }

    // The mains after a cold start, and every event whose time has come.
    void eventsDue(uint64_t at) {
        const uint64_t now = at - start_;
        // Comes before the events, so one set for 1 second after a cold start finds the time
        // written and the mains on.
        if (mainsPending_ && now >= Machine::kStepsPerSecond) {
            writeStartTime(); // as the program puts the time back after its cold start
            host_->powerBack();
            mainsPending_ = false;
        }
        // The whole list is gone through each time, as it is not sorted. An event waits for the
        // first block that starts at or after its step: one set for 1.003 seconds happens at about
        // 1.010.
        for (Event& event : options_.events) {
            if (!event.done && now >= event.atStep) {
                event.done = true;
                apply(event);
            }
        }
    }

    // What the program would tell of a user's action; with no time to keep,
    // the program's statuses are not printed.
    void tell(const std::u16string& status) {
        if (driver_->ticking) {
            driver_->say(status);
        }
    }

    void apply(const Event& event) {
        // The index parseButton found, taken as the enum's value. For kinds without a button it is
        // the default 0 and is not used.
        const auto button = static_cast<ClockButton>(event.button);
        switch (event.kind) {
        case EventKind::MainsOff:
            tell(host_->powerFailure(false));
            break;
        case EventKind::MainsOn:
            tell(host_->powerBack());
            break;
        case EventKind::Poke:
            host_->writeRamCell(static_cast<int>(event.address), static_cast<int>(event.value));
            break;
        case EventKind::Press:
            host_->pressButton(button);
            break;
        case EventKind::Hold:
            host_->holdButton(button, true);
            break;
        case EventKind::Release:
            host_->holdButton(button, false);
            break;
        case EventKind::PcJump:
            // The driver takes whole milliseconds: 1.5 seconds becomes 1500.
            driver_->sleep(std::llround(event.seconds * 1000));
            break;
        case EventKind::DeviceOff:
        case EventKind::DeviceOn:
            driver_->setSoundDevice(event.kind == EventKind::DeviceOn);
            break;
        case EventKind::Action:
            act(event.action);
            break;
        }
    }

    // A user action, and what the program tells of it.
    void act(UserAction action) {
        switch (action) {
        case UserAction::SpeakTime:
            driver_->say(host_->speakButton(ClockButton::Time));
            break;
        case UserAction::SpeakDate:
            driver_->say(host_->speakButton(ClockButton::SnoozeDate));
            break;
        case UserAction::StopAlarm:
            driver_->say(host_->stopAlarm());
            break;
        case UserAction::Report: {
            // The power plan's answers come from --wake-timers and not from the PC the run happens
            // on, so they do not vary from one PC to another.
            ReportFacts facts;
            facts.wakeOnMains = options_.wakeOnMains;
            facts.wakeOnBattery = options_.wakeOnBattery;
            driver_->say(host_->clockReport(facts));
            break;
        }
        }
    }

    // What a block changed: watched cells, the display text, the WAV and
    // the trace.
    void report(const float* block, uint64_t now) {
        // One reading for all watched cells, after the block. A cell that changes and changes back
        // within the block leaves no line.
        const ClockRam ram = host_->readRam();
        for (std::size_t w = 0; w < options_.watched.size(); ++w) {
            const unsigned char cell = ram[options_.watched[w]];
            if (cell != watchedValues_[w]) {
                watchedValues_[w] = cell;
                char text[32];
                std::snprintf(text, sizeof text, " ram %02X: %X", options_.watched[w], cell);
                out_ << timeOf(now) << text << "\n";
            }
        }
        // Compares a count of changes, not the text. Several changes within a block give one line
        // with the last text, and a text that changed and came back still gives a line.
        const int changes = host_->displayTextChanges();
        if (changes != textChangesSeen_) {
            textChangesSeen_ = changes;
            out_ << timeOf(now) << " display: " << utf8FromUtf16(host_->displayText()) << "\n";
        }
        if (!options_.wavPath.empty()) {
            int16_t pcm[kBlockSamples];
            std::transform(block, block + kBlockSamples, pcm, toPcm16);
            wav_.write(pcm, kBlockSamples);
        }
        if (tracing_) {
            uint32_t bits[kBlockSamples];
            // Copies the floats' bits unchanged, so the trace notices differences too small to
            // survive the rounding to 16 bits in the WAV file.
            std::memcpy(bits, block, sizeof bits);
            // Adding start_ back gives the machine's own count, the scale the other records use.
            // It is the count at the end of the block, not at its first sample.
            trace_.record('A', now + start_, bits, kBlockSamples, 4);
        }
    }

    // The trace's hash, the files closed, and the RAM when asked for.
    int finish() {
        // Closing writes the last buffered bytes, so only now is it known whether the whole trace
        // reached the file. A failure ends the run with 1 and no hash is printed.
        if (!trace_.close()) {
            fail("cannot write " + options_.tracePath);
            return 1;
        }
        if (options_.traceHash) {
            char text[40];
            std::snprintf(text, sizeof text, "trace hash: %016llx",
                          static_cast<unsigned long long>(trace_.hash()));
            out_ << text << "\n";
        }
        // The WAV header gets its sizes only at closing, so this is needed for a readable file as
        // well as for finding write errors.
        if (!options_.wavPath.empty() && !wav_.close()) {
            fail("cannot write " + options_.wavPath);
            return 1;
        }
        if (options_.ramDump) {
            const ClockRam ram = host_->readRam();
            out_ << "ram:\n";
            for (unsigned file = 0; file < 8; ++file) {
                char line[64];
                int used = std::snprintf(line, sizeof line, "X%u:", file);
                for (unsigned cell = 0; cell < 16; ++cell) {
                    // used is both the place for the next cell and what has been taken from the
                    // buffer. A line is 3 characters for "X0:" and 2 for each of 16 cells, 35 in
                    // all, well within 64.
                    used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used),
                                          " %X", ram[file * 16 + cell]);
                }
                out_ << line << "\n";
            }
        }
        return 0;
    }
};

} // namespace

// Returns the process's exit code: 2 for a refused command line, 1 when the ROMs cannot be loaded
// or an output file cannot be written, 0 otherwise. What happens inside the emulation does not
// affect it.
int runHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    std::string problem;
    if (!parseOptions(args, options, problem)) {
        err << "quillrun: " << problem << "\n" << headlessUsage();
        return 2;
    }
    if (options.help) {
        out << headlessUsage();
        return 0;
    }
    if (options.version) {
        out << "quillrun " << QUILL_VERSION_TEXT << "\n";
        return 0;
    }
    return HeadlessRun(options, out, err).run();
}
