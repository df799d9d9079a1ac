#include "runner/runner.h"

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

constexpr int kBlockSamples = AudioEngine::kBlockSamples; // 10 ms, as the audio thread renders
constexpr uint32_t kOutputRate = AudioEngine::kSampleRate;

enum class EventKind { Press, Hold, Release, Poke, MainsOff, MainsOn, PcJump, DeviceOff, DeviceOn };

struct Event {
    EventKind kind;
    uint64_t atStep = 0;
    uint64_t untilStep = 0; // holds
    unsigned button = 0;
    unsigned address = 0;
    unsigned value = 0;
    double seconds = 0; // a jump of the PC's clock
    bool done = false;
};

// The word list the speech ROM builder writes beside the ROM: lines
// ".equ WORD_NAME  index ; 0xENTRY 0xSTART ..." give each word's table entry
// and the address its frames start at, where SPEAK finds it.
bool readWordNames(const std::string& path, std::map<uint32_t, std::string>& names,
                   std::string& problem) {
    std::ifstream file(path);
    if (!file) {
        problem = "cannot read the word list " + path;
        return false;
    }
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string directive, name, index, semicolon, entry, start;
        if (fields >> directive >> name >> index >> semicolon >> entry >> start &&
            directive == ".equ" && semicolon == ";" && start.rfind("0x", 0) == 0) {
            char* end = nullptr;
            const unsigned long address = std::strtoul(start.c_str() + 2, &end, 16);
            if (end != start.c_str() + 2 && *end == '\0') {
                names[static_cast<uint32_t>(address)] = name;
            }
        }
    }
    if (names.empty()) {
        problem = path + " names no words (.equ WORD_NAME index ; 0xENTRY 0xSTART)";
        return false;
    }
    return true;
}

struct Options {
    std::string romFolder;
    double seconds = 10.0;
    std::vector<Event> events;
    std::string wavPath;
    bool utterances = false;
    std::map<uint32_t, std::string> wordNames; // speech ROM address -> word, from --words
    bool ramDump = false;
    bool coldStart = false;
    bool pcTime = false;
    std::vector<std::pair<int, AlarmSetting>> alarms; // written at the start
    std::vector<unsigned> watched;                    // cells reported on change
    bool haveTime = false;
    int64_t timeMs = 0; // a clock timestamp to write at the start
    bool garbage = true;
    unsigned garbageSeed = 0; // 0: from the system's random source
    uint32_t speechClockHz = kNormalSpeechClockKhz * 1000;
    // The PC's volume and the clock's slider model, as the settings hold them.
    int volumePercent = Settings{}.volume;
    int clockVolumePercent = Settings{}.clock_volume_slider;
    bool hiss = false;
    bool makeUpVolume = true;
    std::string tracePath;
    bool traceHash = false;
    bool help = false;
};

bool parseSeconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(seconds) && seconds >= 0 &&
           seconds < 1e7;
}

// Decimal, or hexadecimal written with 0x; never octal.
bool parseUnsigned(const std::string& text, unsigned long limit, unsigned& value) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
        (!hex && !std::isdigit(static_cast<unsigned char>(digits[0])))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (!end || *end != '\0' || parsed > limit || errno == ERANGE) {
        return false;
    }
    value = static_cast<unsigned>(parsed);
    return true;
}

uint64_t stepsOf(double seconds) {
    return static_cast<uint64_t>(std::llround(seconds * Machine::kStepsPerSecond));
}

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
    event.kind = kind;
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos) {
        problem = "'" + text + "' needs @ and a time in seconds";
        return false;
    }
    std::string what = text.substr(0, at);
    std::string when = text.substr(at + 1);
    double start = 0, duration = 0;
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
    if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d%c", &time.year, &time.month, &time.day,
                    &separator, &time.hour, &time.minute, &time.second, &rest) != 7 ||
        (separator != 'T' && separator != ' ')) {
        return false;
    }
    return msFromCalendar(time, ms);
}

// The options that take a value.
constexpr const char* kValueOptions[] = {
    "--roms",     "--seconds",      "--press",   "--hold",         "--poke",
    "--wav",      "--speech-clock", "--volume",  "--clock-volume", "--mains-off",
    "--mains-on", "--time",         "--alarm",   "--watch",        "--garbage-seed",
    "--trace",    "--words",        "--pc-jump", "--device-off",   "--device-on"};

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& problem) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = std::find(std::begin(kValueOptions), std::end(kValueOptions),
                                          arg) != std::end(kValueOptions);
        if (takesValue && i + 1 >= args.size()) {
            problem = arg + " needs a value";
            return false;
        }
        const bool hasValue = takesValue;
        auto value = [&]() -> const std::string& { return args[++i]; };
        Event event;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--roms" && hasValue) {
            options.romFolder = value();
        } else if (arg == "--seconds" && hasValue) {
            if (!parseSeconds(value(), options.seconds)) {
                problem = "--seconds takes a number of emulated seconds";
                return false;
            }
        } else if ((arg == "--press" || arg == "--hold" || arg == "--poke") && hasValue) {
            const EventKind kind = arg == "--press"  ? EventKind::Press
                                   : arg == "--hold" ? EventKind::Hold
                                                     : EventKind::Poke;
            if (!parseEvent(kind, value(), event, problem)) {
                return false;
            }
            options.events.push_back(event);
            if (kind == EventKind::Hold) {
                Event release = event;
                release.kind = EventKind::Release;
                release.atStep = event.untilStep;
                options.events.push_back(release);
            }
        } else if (arg == "--wav" && hasValue) {
            options.wavPath = value();
        } else if (arg == "--speech-clock" && hasValue) {
            unsigned hz = 0;
            if (!parseUnsigned(value(), 100000000, hz)) {
                problem = "--speech-clock takes a frequency in Hz";
                return false;
            }
            options.speechClockHz = hz;
        } else if ((arg == "--volume" || arg == "--clock-volume") && hasValue) {
            unsigned percent = 0;
            if (!parseUnsigned(value(), 100, percent)) {
                problem = arg + " takes a percentage, 0 to 100";
                return false;
            }
            (arg == "--volume" ? options.volumePercent : options.clockVolumePercent) =
                static_cast<int>(percent);
        } else if (arg == "--hiss") {
            options.hiss = true;
        } else if (arg == "--no-make-up") {
            options.makeUpVolume = false;
        } else if (arg == "--trace" && hasValue) {
            options.tracePath = value();
        } else if (arg == "--trace-hash") {
            options.traceHash = true;
        } else if (arg == "--utterances") {
            options.utterances = true;
        } else if (arg == "--words" && hasValue) {
            if (!readWordNames(value(), options.wordNames, problem)) {
                return false;
            }
        } else if (arg == "--ram-dump") {
            options.ramDump = true;
        } else if (arg == "--cold-start") {
            options.coldStart = true;
        } else if (arg == "--pc-jump" && hasValue) {
            const std::string& text = value();
            const std::size_t at = text.find('@');
            double when = 0;
            if (at == std::string::npos || !parseSeconds(text.substr(0, at), event.seconds) ||
                !parseSeconds(text.substr(at + 1), when)) {
                problem = "--pc-jump takes SECONDS@T: the PC sleeps SECONDS at T";
                return false;
            }
            event.kind = EventKind::PcJump;
            event.atStep = stepsOf(when);
            options.events.push_back(event);
        } else if ((arg == "--mains-off" || arg == "--mains-on" || arg == "--device-off" ||
                    arg == "--device-on") &&
                   hasValue) {
            event.kind = arg == "--mains-off"    ? EventKind::MainsOff
                         : arg == "--mains-on"   ? EventKind::MainsOn
                         : arg == "--device-off" ? EventKind::DeviceOff
                                                 : EventKind::DeviceOn;
            double at = 0;
            if (!parseSeconds(value(), at)) {
                problem = arg + " takes a time in seconds";
                return false;
            }
            event.atStep = stepsOf(at);
            options.events.push_back(event);
        } else if (arg == "--time" && hasValue) {
            if (!parseClockTime(value(), options.timeMs)) {
                problem = "--time takes a date and time: 2026-12-31T23:59:50";
                return false;
            }
            options.haveTime = true;
        } else if (arg == "--alarm" && hasValue) {
            const std::string& text = value();
            int number = 0, hour = 0, minute = 0;
            char end = 0;
            if (std::sscanf(text.c_str(), "%d@%d:%d%c", &number, &hour, &minute, &end) != 3 ||
                number < 1 || number > 2 || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
                problem = "--alarm takes the alarm and its time: 1@07:30";
                return false;
            }
            options.alarms.emplace_back(number, AlarmSetting{hour, minute, true});
        } else if (arg == "--watch" && hasValue) {
            unsigned address = 0;
            if (!parseUnsigned(value(), 127, address)) {
                problem = "--watch takes a RAM address, 0-127";
                return false;
            }
            options.watched.push_back(address);
        } else if (arg == "--pc-time") {
            options.pcTime = true;
        } else if (arg == "--no-garbage") {
            options.garbage = false;
        } else if (arg == "--garbage-seed") {
            if (!parseUnsigned(value(), 0xFFFFFFFFul, options.garbageSeed) ||
                options.garbageSeed == 0) {
                problem = "--garbage-seed takes a number, 1-4294967295";
                return false;
            }
        } else {
            problem = "unknown argument '" + arg + "'";
            return false;
        }
    }
    if (!options.help && options.romFolder.empty()) {
        problem = "--roms FOLDER is required";
        return false;
    }
    return true;
}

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
        flush();
        if (file_.is_open()) {
            file_.close();
            return !file_.fail();
        }
        return true;
    }

  private:
    std::ofstream file_;
    uint64_t hash_ = 0xcbf29ce484222325ull;
    std::string buffer_;

    void put(unsigned char byte) {
        hash_ = (hash_ ^ byte) * 0x100000001b3ull;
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

// 48000 Hz, 16-bit, mono; the sizes are filled in when it is closed.
class WavWriter {
  public:
    bool open(const std::string& path) {
        file_.open(path, std::ios::binary | std::ios::trunc);
        writeHeader(0);
        return static_cast<bool>(file_);
    }
    void write(const float* samples, int count) {
        char bytes[2 * kBlockSamples];
        for (int i = 0; i < count; ++i) {
            const int16_t value = toPcm16(samples[i]);
            bytes[2 * i] = static_cast<char>(value & 0xFF);
            bytes[2 * i + 1] = static_cast<char>((value >> 8) & 0xFF);
        }
        file_.write(bytes, 2 * count);
        dataBytes_ += 2u * static_cast<uint32_t>(count);
    }
    bool close() {
        file_.seekp(0);
        writeHeader(dataBytes_);
        file_.close();
        return !file_.fail();
    }

  private:
    std::ofstream file_;
    uint32_t dataBytes_ = 0;

    void put32(uint32_t value) {
        const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                               static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
        file_.write(bytes, 4);
    }
    void put16(uint16_t value) {
        const char bytes[2] = {static_cast<char>(value), static_cast<char>(value >> 8)};
        file_.write(bytes, 2);
    }
    void writeHeader(uint32_t dataBytes) {
        file_.write("RIFF", 4);
        put32(36 + dataBytes);
        file_.write("WAVEfmt ", 8);
        put32(16);
        put16(1);               // PCM
        put16(1);               // mono
        put32(kOutputRate);     // samples a second
        put32(kOutputRate * 2); // bytes a second
        put16(2);               // block align
        put16(16);              // bits
        file_.write("data", 4);
        put32(dataBytes);
    }
};

} // namespace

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
           "  --utterances           print the speech ROM address of every SPEAK\n"
           "  --words FILE           the speech ROM's word list (words.inc): --utterances\n"
           "                         also prints each word's name\n"
           "  --ram-dump             print the clock's RAM at the end\n"
           "  --cold-start           start as the program does: one second with the mains\n"
           "                         off, then the time written, then the mains on\n"
           "  --time DATE-TIME       write this time into the clock at the start, as\n"
           "                         2026-12-31T23:59:50\n"
           "  --pc-time              write the PC's local time into the clock at the start\n"
           "  --alarm N@HH:MM        set alarm N (1 or 2) to that time, on, at the start\n"
           "  --watch ADDRESS        print a RAM cell whenever it changes\n"
           "  --mains-off T          the mains fail at T seconds\n"
           "  --mains-on T           the mains come back at T seconds\n"
           "  --pc-jump S@T          the PC sleeps S seconds at T: its clock and tick count\n"
           "                         move on while the clock does not run\n"
           "  --device-off T         the sound device goes away at T seconds\n"
           "  --device-on T          the sound device comes back at T seconds\n"
           "  --no-garbage           no power-up garbage from the speech chip\n"
           "  --garbage-seed N       the same power-up garbage every run (N from 1)\n"
           "  --trace FILE           write the golden trace: R and O writes, display frames,\n"
           "                         speech samples and output sample bits, with cycles\n"
           "  --trace-hash           print the trace's hash at the end\n"
           "  --speech-clock HZ      speech chip clock (default " +
           std::to_string(kNormalSpeechClockKhz * 1000) +
           ")\n"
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

    // The host runs the clock as the program does, in emulated time: the
    // runner's loop takes the audio thread's place, and the run's own PC
    // clock (the --time given, or the PC's) advances with the emulation.
    auto host = std::make_unique<ClockHost>();
    AudioEngine& engine = host->engine;
    // The emulated time: the board's step count, read under the lock.
    auto steps = [&engine] { return engine.lockClock()->machine.cycleCount; };
    host->settings.power_up_garbage = options.garbage;
    host->settings.volume = options.volumePercent;
    host->settings.clock_volume_slider = options.clockVolumePercent;
    host->settings.amplifier_hiss = options.hiss;
    host->settings.make_up_volume = options.makeUpVolume;
    if (options.garbageSeed != 0) {
        engine.lockClock()->machine.garbageGenerator = options.garbageSeed;
    }
    std::string error;
    if (!host->loadRoms(utf16FromWide(wideFromCommandLine(options.romFolder)), error)) {
        err << "quillrun: " << error << "\n";
        return 1;
    }
    host->soundSettingsChanged(false);
    const uint64_t start = steps();
    // The run's PC: its clock starts at the --time given (or the PC's own
    // time) and runs with the emulation; with neither, nothing keeps the
    // clock's time and the program's tick does not run.
    HostDriver driver(*host, options.pcTime ? clockNowMs() : options.timeMs);
    driver.ticking = options.haveTime || options.pcTime;
    driver.setSoundDevice(true); // the run's output stands for a device
    driver.onStatus = [&out, &steps, start](int64_t, const std::u16string& status) {
        out << timeOf(steps() - start) << " status: " << utf8FromUtf16(status) << "\n";
    };
    {
        auto clock = engine.lockClock();
        clock->machine.setSpeechClock(options.speechClockHz);
        clock->machine.setOutputRate(kOutputRate);
        if (options.utterances) {
            clock->machine.onSpeak = [&out, &options](uint64_t cycle, uint32_t address) {
                char text[32];
                std::snprintf(text, sizeof text, "0x%03X", address);
                out << timeOf(cycle) << " speech: " << text;
                const auto word = options.wordNames.find(address);
                if (word != options.wordNames.end()) {
                    out << " " << word->second;
                }
                out << "\n";
            };
        }
    }

    WavWriter wav;
    if (!options.wavPath.empty() && !wav.open(options.wavPath)) {
        err << "quillrun: cannot write " << options.wavPath << "\n";
        return 1;
    }
    TraceWriter trace;
    const bool tracing = !options.tracePath.empty() || options.traceHash;
    if (!options.tracePath.empty() && !trace.open(options.tracePath)) {
        err << "quillrun: cannot write " << options.tracePath << "\n";
        return 1;
    }
    if (tracing) {
        auto clock = engine.lockClock();
        clock->machine.onTrace = [&trace](Machine::TraceKind kind, uint64_t cycle, uint32_t value) {
            trace.record(static_cast<char>(kind), cycle, &value, 1,
                         kind == Machine::TraceKind::RWrite ? 4 : 2);
        };
        // Display frames come while the board runs, under the lock.
        ClockParts& parts = *clock;
        const VClock3::Machine& machine = parts.machine;
        parts.machine.onDisplay = [&trace, &parts, &machine](const VClock3::Display& frame) {
            parts.displayReader.onFrame(frame);
            const uint32_t digits[4] = {frame.digits[0], frame.digits[1], frame.digits[2],
                                        frame.digits[3]};
            trace.record('D', machine.cycleCount, digits, 4, 2);
        };
    }

    const uint64_t end = start + stepsOf(options.seconds);
    const uint64_t mainsOnAt = start + Machine::kStepsPerSecond;
    if (options.coldStart) {
        auto clock = engine.lockClock();
        clock->machine.setMainsPower(false);
        clock->machine.reset();
    }
    bool mainsPending = options.coldStart;
    auto writeStartTime = [&] {
        if (options.haveTime || options.pcTime) {
            host->setFollowPcClock(true); // the clock at the run's PC time, now
        }
        for (const auto& [number, alarm] : options.alarms) {
            host->setAlarm(number, alarm);
        }
        if (driver.ticking) {
            driver.say(host->firstStatus(true, false));
        }
    };
    if (!options.coldStart) {
        writeStartTime();
    }
    int32_t textChangesSeen = 0;
    std::vector<unsigned char> watchedValues(options.watched.size(), 0xFF);
    float block[kBlockSamples];

    for (uint64_t at = steps(); at < end; at = steps()) {
        const uint64_t now = at - start;
        if (mainsPending && at >= mainsOnAt) {
            writeStartTime(); // as the program puts the time back after its cold start
            host->powerBack();
            mainsPending = false;
        }
        for (Event& event : options.events) {
            if (event.done || now < event.atStep) {
                continue;
            }
            event.done = true;
            const auto button = static_cast<ClockButton>(event.button);
            switch (event.kind) {
            case EventKind::MainsOff:
                host->powerFailure(false);
                break;
            case EventKind::MainsOn:
                host->powerBack();
                break;
            case EventKind::Poke:
                host->writeRamCell(static_cast<int>(event.address), static_cast<int>(event.value));
                break;
            case EventKind::Press:
                host->pressButton(button);
                break;
            case EventKind::Hold:
                host->holdButton(button, true);
                break;
            case EventKind::Release:
                host->holdButton(button, false);
                break;
            case EventKind::PcJump:
                driver.sleep(std::llround(event.seconds * 1000));
                break;
            case EventKind::DeviceOff:
            case EventKind::DeviceOn:
                driver.setSoundDevice(event.kind == EventKind::DeviceOn);
                break;
            }
        }
        driver.runBlock(block);
        const uint64_t after = steps() - start;
        const ClockRam ram = host->readRam();
        for (std::size_t w = 0; w < options.watched.size(); ++w) {
            const unsigned char cell = ram[options.watched[w]];
            if (cell != watchedValues[w]) {
                watchedValues[w] = cell;
                char text[32];
                std::snprintf(text, sizeof text, " ram %02X: %X", options.watched[w], cell);
                out << timeOf(after) << text << "\n";
            }
        }
        {
            auto clock = engine.lockClock();
            const DisplayReader& reader = clock->displayReader;
            if (reader.textChanges != textChangesSeen) {
                textChangesSeen = reader.textChanges;
                out << timeOf(after) << " display: " << utf8FromUtf16(reader.displayText) << "\n";
            }
        }
        if (!options.wavPath.empty()) {
            wav.write(block, kBlockSamples);
        }
        if (tracing) {
            uint32_t bits[kBlockSamples];
            std::memcpy(bits, block, sizeof bits);
            trace.record('A', after + start, bits, kBlockSamples, 4);
        }
    }
    if (!trace.close()) {
        err << "quillrun: cannot write " << options.tracePath << "\n";
        return 1;
    }
    if (options.traceHash) {
        char text[40];
        std::snprintf(text, sizeof text, "trace hash: %016llx",
                      static_cast<unsigned long long>(trace.hash()));
        out << text << "\n";
    }

    if (!options.wavPath.empty() && !wav.close()) {
        err << "quillrun: cannot write " << options.wavPath << "\n";
        return 1;
    }
    if (options.ramDump) {
        const ClockRam ram = host->readRam();
        out << "ram:\n";
        for (unsigned file = 0; file < 8; ++file) {
            char line[64];
            int used = std::snprintf(line, sizeof line, "X%u:", file);
            for (unsigned cell = 0; cell < 16; ++cell) {
                used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used),
                                      " %X", ram[file * 16 + cell]);
            }
            out << line << "\n";
        }
    }
    return 0;
}
