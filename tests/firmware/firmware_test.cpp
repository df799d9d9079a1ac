// The open clock firmware, run through the headless runner on the built
// ROM set, scenario by scenario in emulated time.
#include "runner/runner.h"
#include "support/rom_folder.h"

#include "clock/clock_memory.h"
#include "emu/display_reader.h"
#include "emu/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace {

struct ClockRun {
    std::string out;
    std::vector<std::tuple<double, unsigned, unsigned>> cells; // time, address, value
    std::vector<std::pair<double, std::string>> display;       // time, text
    std::vector<std::pair<double, unsigned>> utterances;       // time, speech ROM address
    std::vector<int> ram;                                      // 128 cells
};

ClockRun runClock(std::vector<std::string> args) {
    args.insert(args.begin(), {"--roms", QUILL_ROMS_DIR, "--no-power-up-noise"});
    std::ostringstream out, err;
    ClockRun run;
    EXPECT_EQ(runHeadless(args, out, err), 0) << err.str();
    run.out = out.str();
    std::istringstream lines(run.out);
    std::string line;
    const std::regex display(R"(^([0-9.]+) display: (.*)$)");
    const std::regex speech(R"(^([0-9.]+) speech: 0x([0-9A-F]+)$)");
    const std::regex ram(R"(^X[0-7]:((?: [0-9A-F]){16})$)");
    const std::regex cell(R"(^([0-9.]+) ram ([0-9A-F]{2}): ([0-9A-F])$)");
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, display)) {
            run.display.emplace_back(std::stod(match[1]), match[2]);
        } else if (std::regex_match(line, match, speech)) {
            run.utterances.emplace_back(std::stod(match[1]), std::stoul(match[2], nullptr, 16));
        } else if (std::regex_match(line, match, cell)) {
            run.cells.emplace_back(std::stod(match[1]),
                                   static_cast<unsigned>(std::stoul(match[2], nullptr, 16)),
                                   static_cast<unsigned>(std::stoul(match[3], nullptr, 16)));
        } else if (std::regex_match(line, match, ram)) {
            std::istringstream cells(match[1]);
            std::string cell;
            while (cells >> cell) {
                run.ram.push_back(std::stoi(cell, nullptr, 16));
            }
        }
    }
    return run;
}

// Where each word of the open speech ROM starts, by its symbol.
std::map<std::string, unsigned> wordAddresses() {
    std::ifstream file(QUILL_SOURCE_DIR "/firmware/words.inc");
    std::stringstream text;
    text << file.rdbuf();
    const std::string symbols = text.str();
    std::map<std::string, unsigned> addresses;
    const std::regex line(R"(\.equ WORD_(\w+) +\d+ ; 0x[0-9A-F]+ 0x([0-9A-F]+))");
    for (auto it = std::sregex_iterator(symbols.begin(), symbols.end(), line);
         it != std::sregex_iterator(); ++it) {
        addresses[(*it)[1]] = static_cast<unsigned>(std::stoul((*it)[2], nullptr, 16));
    }
    return addresses;
}

std::vector<std::string> wordsSpoken(const ClockRun& run) {
    std::map<unsigned, std::string> names;
    for (const auto& [name, address] : wordAddresses()) {
        names[address] = name;
    }
    std::vector<std::string> words;
    for (const auto& [time, address] : run.utterances) {
        words.push_back(names.count(address) ? names[address] : "?");
    }
    return words;
}

// The values a watched cell took, with their times, after its first report.
std::vector<std::pair<double, unsigned>> changes(const ClockRun& run, unsigned address) {
    std::vector<std::pair<double, unsigned>> values;
    for (const auto& [time, at, value] : run.cells) {
        if (at == address && time > 0.02) {
            values.emplace_back(time, value);
        }
    }
    return values;
}

// A 48000 Hz 16-bit mono WAV file the runner wrote, as samples; the file
// is removed.
std::vector<int16_t> readWavSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    std::remove(path.c_str());
    return samples;
}

// The loudest sample between two times in seconds.
int loudest(const std::vector<int16_t>& samples, double from, double to) {
    int peak = 0;
    for (std::size_t i = static_cast<std::size_t>(from * 48000);
         i < samples.size() && i < static_cast<std::size_t>(to * 48000); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    return peak;
}

std::string lastDisplay(const ClockRun& run) {
    return run.display.empty() ? "" : run.display.back().second;
}

int decimal(const ClockRun& run, int unitsCell) {
    return run.ram.at(static_cast<std::size_t>(unitsCell + 1)) * 10 +
           run.ram.at(static_cast<std::size_t>(unitsCell));
}

TEST(OpenFirmware, DisplayFollowsTheTime) {
    const struct {
        const char* start;
        const char* before;
        const char* after;
        int month, day;
    } cases[] = {
        {"2026-03-04T07:05:55", "7:05", "7:06", 3, 4},
        {"2026-03-04T10:59:55", "10:59", "11:00", 3, 4},
        {"2026-03-04T11:59:55", "11:59", "12:00 PM", 3, 4},
        {"2026-03-04T19:05:55", "7:05 PM", "7:06 PM", 3, 4},
        {"2026-03-04T23:59:55", "11:59 PM", "12:00", 3, 5},
        {"2026-01-31T23:59:55", "11:59 PM", "12:00", 2, 1},
        {"2026-02-28T23:59:55", "11:59 PM", "12:00", 3, 1},
        {"2026-04-30T23:59:55", "11:59 PM", "12:00", 5, 1},
        {"2026-01-30T23:59:55", "11:59 PM", "12:00", 1, 31},
        {"2026-09-30T23:59:55", "11:59 PM", "12:00", 10, 1},
        {"2026-10-31T23:59:55", "11:59 PM", "12:00", 11, 1},
        {"2026-11-30T23:59:55", "11:59 PM", "12:00", 12, 1},
        {"2026-12-31T23:59:55", "11:59 PM", "12:00", 1, 1},
    };
    for (const auto& c : cases) {
        const ClockRun run = runClock({"--time", c.start, "--seconds", "7", "--ram-dump"});
        ASSERT_GE(run.display.size(), 2u) << c.start << "\n" << run.out;
        EXPECT_EQ(run.display[0].second, c.before) << c.start;
        EXPECT_EQ(lastDisplay(run), c.after) << c.start;
        // The new minute shows within a second of coming.
        EXPECT_GT(run.display.back().first, 5.0) << c.start;
        EXPECT_LT(run.display.back().first, 6.0) << c.start;
        ASSERT_EQ(run.ram.size(), 128u);
        EXPECT_EQ(decimal(run, 0x56), c.month) << c.start;
        EXPECT_EQ(decimal(run, 0x54), c.day) << c.start;
        EXPECT_EQ(decimal(run, 0x02), 2) << c.start; // seconds
    }
}

TEST(OpenFirmware, TimeAndDateAreSpoken) {
    const struct {
        const char* start;
        const char* button;
        std::vector<std::string> words;
    } cases[] = {
        {"2026-12-16T19:05:00", "Time@3", {"IT_IS", "SEVEN", "OH", "FIVE", "PM"}},
        {"2026-12-16T07:00:00", "Time@3", {"IT_IS", "SEVEN", "OCLOCK", "AM"}},
        {"2026-12-16T00:45:00", "Time@3", {"IT_IS", "TWELVE", "FORTY", "FIVE", "AM"}},
        {"2026-12-16T12:17:00", "Time@3", {"IT_IS", "TWELVE", "SEVENTEEN", "PM"}},
        {"2026-12-16T10:30:00", "Time@3", {"IT_IS", "TEN", "THIRTY", "AM"}},
        {"2026-12-16T08:00:00", "SnoozeDate@3", {"THE_DATE_IS", "DECEMBER", "SIXTEENTH"}},
        {"2026-05-01T08:00:00", "SnoozeDate@3", {"THE_DATE_IS", "MAY", "FIRST"}},
        {"2026-02-10T08:00:00", "SnoozeDate@3", {"THE_DATE_IS", "FEBRUARY", "TENTH"}},
        {"2026-09-15T08:00:00", "SnoozeDate@3", {"THE_DATE_IS", "SEPTEMBER", "FIFTEENTH"}},
        {"2026-04-23T08:00:00", "SnoozeDate@3", {"THE_DATE_IS", "APRIL", "TWENTY", "THIRD"}},
        {"2026-08-31T08:00:00", "SnoozeDate@3", {"THE_DATE_IS", "AUGUST", "THIRTY", "FIRST"}},
        {"2026-03-20T08:00:00", "SnoozeDate@3", {"THE_DATE_IS", "MARCH", "TWENTIETH"}},
        {"2026-10-30T08:00:00", "SnoozeDate@3", {"THE_DATE_IS", "OCTOBER", "THIRTIETH"}},
    };
    for (const auto& c : cases) {
        // Keys count from about 2.5 s after the mains came on, once the
        // speech chip has been reset.
        const ClockRun run =
            runClock({"--time", c.start, "--seconds", "8", "--press", c.button, "--utterances"});
        EXPECT_EQ(wordsSpoken(run), c.words) << c.start << " " << c.button;
        ASSERT_FALSE(run.utterances.empty());
        EXPECT_GE(run.utterances[0].first, 3.0);
        EXPECT_LT(run.utterances[0].first, 3.2); // answered at once
    }
}

TEST(OpenFirmware, AWipedMemoryStartsAtTwelveAmOnJanuaryFirst) {
    // No time written: the RAM holds zeros, hours 00 among them.
    const struct {
        const char* button;
        std::vector<std::string> words;
    } cases[] = {
        {"Time@3", {"IT_IS", "TWELVE", "OCLOCK", "AM"}},
        {"SnoozeDate@3", {"THE_DATE_IS", "JANUARY", "FIRST"}},
    };
    for (const auto& c : cases) {
        const ClockRun run = runClock({"--seconds", "6", "--press", c.button, "--utterances"});
        ASSERT_FALSE(run.display.empty());
        EXPECT_EQ(run.display.back().second, "12:00") << c.button;
        EXPECT_EQ(wordsSpoken(run), c.words) << c.button;
    }
    // A kept time stays as it is, midnight hour included.
    const ClockRun kept = runClock({"--time", "2026-12-16T00:05:00", "--seconds", "3"});
    ASSERT_FALSE(kept.display.empty());
    EXPECT_EQ(kept.display.back().second, "12:05");
}

// A wiped clock blinks its 12:00 (dark in the second half of each second,
// 0x6F 0) until the time is set; the jumpers' cell 0x61 stays 0.
TEST(OpenFirmware, AWipedClockBlinksUntilTheTimeIsSet) {
    auto machine = std::make_unique<VClock3::Machine>();
    std::string error;
    ASSERT_TRUE(installRomFolder(QUILL_ROMS_DIR, *machine, error)) << error;
    int dark = 0, lit = 0;
    machine->onDisplay = [&](const VClock3::Display& frame) {
        const bool any = std::any_of(frame.digits.begin(), frame.digits.end(),
                                     [](uint16_t word) { return (word & 0x7F) != 0; });
        ++(any ? lit : dark);
    };
    std::vector<float> out(48000);
    auto second = [&] { machine->run(out.data(), static_cast<int>(out.size())); };
    auto counted = [&](int seconds) {
        dark = lit = 0;
        for (int i = 0; i < seconds; ++i) {
            second();
        }
    };
    auto press = [&](ClockButton button, bool down) {
        machine->setButton(static_cast<unsigned>(button), down);
    };
    second(); // the mains settle
    counted(4);
    EXPECT_GT(dark, 4 * 10) << lit;
    EXPECT_GT(lit, 4 * 10) << dark;
    EXPECT_LE(machine->core.ram[0x6F], 1);
    // Set Time held, Hour Forward pressed: 1:00, confirmed, steady.
    press(ClockButton::SetTime, true);
    second();
    press(ClockButton::HourForward, true);
    second();
    press(ClockButton::HourForward, false);
    press(ClockButton::SetTime, false);
    second();
    EXPECT_EQ(machine->core.ram[0x6F], 3);
    EXPECT_EQ(machine->core.ram[0x06], 1);
    counted(3);
    EXPECT_EQ(dark, 0);
    EXPECT_EQ(machine->core.ram[0x61], 0);
}

TEST(OpenFirmware, TheSpokenTimeIsHeard) {
    const std::string wav = testing::TempDir() + "quill_firmware_time.wav";
    runClock(
        {"--time", "2026-12-16T19:05:00", "--seconds", "6", "--press", "Time@3", "--wav", wav});
    const std::vector<int16_t> samples = readWavSamples(wav);
    ASSERT_EQ(samples.size(), 6u * 48000u);
    EXPECT_GT(loudest(samples, 0, 6), 4000);
}

TEST(OpenFirmware, WithoutMainsTheClockKeepsTimeInTheDark) {
    const ClockRun run = runClock({"--time", "2026-12-16T08:00:00", "--seconds", "23",
                                   "--mains-off", "2", "--mains-on", "22", "--ram-dump"});
    ASSERT_GE(run.display.size(), 2u) << run.out;
    EXPECT_EQ(run.display[0].second, "8:00");
    // Dark from about 1.5 s after the mains went (the colon goes first).
    const auto blank = std::find_if(run.display.begin(), run.display.end(), [](const auto& shown) {
        return shown.second == "Display blank";
    });
    ASSERT_NE(blank, run.display.end()) << run.out;
    EXPECT_GT(blank->first, 3.0);
    EXPECT_LT(blank->first, 5.0);
    EXPECT_EQ(lastDisplay(run), "8:00"); // back with the mains
    ASSERT_EQ(run.ram.size(), 128u);
    const int seconds = decimal(run, 0x02);
    EXPECT_GE(seconds, 20);
    EXPECT_LE(seconds, 26);
    EXPECT_EQ(run.ram[0x6F], 3);

    const ClockRun dark = runClock(
        {"--time", "2026-12-16T08:00:00", "--seconds", "4", "--mains-off", "1", "--ram-dump"});
    ASSERT_EQ(dark.ram.size(), 128u);
    EXPECT_EQ(dark.ram[0x6F], 8 + 3);
}

TEST(OpenFirmware, AnHourWithoutMainsLosesOrGainsUnderFourSeconds) {
    // From 8:00:00, the mains off at 2 s and back at 3602 s: 9:00:02 then.
    const ClockRun run = runClock({"--time", "2026-12-16T08:00:00", "--seconds", "3602.1",
                                   "--mains-off", "2", "--mains-on", "3602", "--ram-dump"});
    ASSERT_EQ(run.ram.size(), 128u);
    const double clock = decimal(run, 0x06) * 3600.0 + decimal(run, 0x04) * 60.0 +
                         decimal(run, 0x02) + run.ram[0x01] / 6.0 + run.ram[0x00] / 60.0;
    EXPECT_NEAR(clock, 9 * 3600.0 + 2.1, 4.0);
}

// On the battery, with no PC to keep it on time, the clock keeps its own
// within a second in an hour, also while an alarm chirps through it (the
// chirp takes each second's first sixth whole, and the clock counts it).
TEST(OpenFirmware, AnHourOnTheBatteryKeepsTimeToASecondEvenWhileAnAlarmChirps) {
    const std::vector<std::string> alarmAt1201 = {
        "--poke",   "0x24=1@0", "--poke",   "0x25=0@0", "--poke",   "0x26=2@0", "--poke",
        "0x27=1@0", "--poke",   "0x28=0@0", "--poke",   "0x2A=5@0", "--poke",   "0x0A=4@0"};
    for (const bool alarm : {false, true}) {
        // A wiped clock starts at 12:00 AM; no time is given, so the
        // program's tick leaves the clock's time alone.
        std::vector<std::string> args = {"--seconds",  "3602.1",     "--mains-off",
                                         "2",          "--mains-on", "3602",
                                         "--ram-dump", "--watch",    "0x7F"};
        if (alarm) {
            args.insert(args.end(), alarmAt1201.begin(), alarmAt1201.end());
        }
        const ClockRun run = runClock(args);
        ASSERT_EQ(run.ram.size(), 128u);
        EXPECT_EQ(!changes(run, 0x7F).empty(), alarm) << run.out;
        const double clock = (decimal(run, 0x06) % 12) * 3600.0 + decimal(run, 0x04) * 60.0 +
                             decimal(run, 0x02) + run.ram[0x01] / 6.0 + run.ram[0x00] / 60.0;
        EXPECT_NEAR(clock, 3602.1, 1.0) << alarm;
    }
}

TEST(OpenFirmware, ColdStartThenMainsResetTheSpeechChip) {
    // One second without mains, then the mains: about a second later the
    // firmware resets the speech chip, which answers with its power-up noise.
    const std::string wav = testing::TempDir() + "quill_firmware_garbage.wav";
    std::ostringstream out, err;
    ASSERT_EQ(
        runHeadless({"--roms", QUILL_ROMS_DIR, "--cold-start", "--time", "2026-12-16T08:00:00",
                     "--seconds", "4", "--power-up-noise-seed", "12345", "--wav", wav},
                    out, err),
        0)
        << err.str();
    const std::vector<int16_t> samples = readWavSamples(wav);
    EXPECT_LT(loudest(samples, 0.0, 1.9), 100);
    EXPECT_GT(loudest(samples, 1.9, 2.6), 1000); // the noise burst
}

// Cell 0x7F holds the base of the sounding alarm's cells in file 7: 11
// alarm 1, 7 alarm 2.
constexpr unsigned kAlarm1 = 11;
constexpr unsigned kAlarm2 = 7;

TEST(OpenFirmware, AnAlarmRingsSnoozesRingsAgainAndStops) {
    const ClockRun run = runClock({"--time", "2026-12-16T07:29:50", "--alarm", "1@07:30",
                                   "--seconds", "700", "--watch", "0x7F", "--utterances", "--press",
                                   "SnoozeDate@16", "--press", "Alarm1OnOff@620"});
    const auto sounding = changes(run, 0x7F);
    ASSERT_EQ(sounding.size(), 4u) << run.out;
    EXPECT_NEAR(sounding[0].first, 10.0, 0.05); // 07:30:00
    EXPECT_EQ(sounding[0].second, kAlarm1);
    EXPECT_NEAR(sounding[1].first, 16.0, 0.1); // snoozed
    EXPECT_EQ(sounding[1].second, 0u);
    EXPECT_NEAR(sounding[2].first, 550.0, 0.05); // nine minutes on the clock later
    EXPECT_EQ(sounding[2].second, kAlarm1);
    EXPECT_NEAR(sounding[3].first, 620.0, 0.1); // stopped with its On/Off button
    EXPECT_EQ(sounding[3].second, 0u);
    // Snoozed before its sequence came to the time, it says the time when
    // it rings again, 11 s in; then the On/Off button's words.
    EXPECT_EQ(wordsSpoken(run), (std::vector<std::string>{"IT_IS", "SEVEN", "THIRTY", "NINE", "AM",
                                                          "ALARM", "ONE", "OFF"}));
    ASSERT_FALSE(run.utterances.empty());
    EXPECT_NEAR(run.utterances[0].first, 561.0, 0.1);
}

TEST(OpenFirmware, AnAlarmGivesUpAfterAnHourAndTheOtherTakesOver) {
    const ClockRun alone = runClock({"--time", "2026-12-16T07:29:50", "--alarm", "1@07:30",
                                     "--seconds", "3620", "--watch", "0x7F", "--watch", "0x7E"});
    const auto sounding = changes(alone, 0x7F);
    ASSERT_EQ(sounding.size(), 2u) << alone.out;
    EXPECT_NEAR(sounding[1].first, 3610.0, 0.05);
    EXPECT_EQ(sounding[1].second, 0u);
    const auto active = changes(alone, 0x7E);
    ASSERT_EQ(active.size(), 2u) << alone.out;
    EXPECT_EQ(active[0].second, 8u);
    EXPECT_EQ(active[1].second, 0u);

    const ClockRun both =
        runClock({"--time", "2026-12-16T07:29:50", "--alarm", "1@07:30", "--alarm", "2@07:45",
                  "--seconds", "920", "--watch", "0x7F", "--watch", "0x7A", "--ram-dump"});
    const auto takeover = changes(both, 0x7F);
    ASSERT_EQ(takeover.size(), 2u) << both.out;
    EXPECT_EQ(takeover[0].second, kAlarm1);
    EXPECT_NEAR(takeover[1].first, 910.0, 0.05);
    EXPECT_EQ(takeover[1].second, kAlarm2);
    ASSERT_EQ(both.ram.size(), 128u);
    EXPECT_EQ(both.ram[0x7E], 0); // alarm 1 stopped
    EXPECT_EQ(both.ram[0x7A], 8);
}

// Snoozes neither lengthen the alarm's hour nor touch any cell but the
// alarm's own: alarm 2, due at 7:00, snoozed twice, gives up at 8:00 as it
// does unsnoozed, and every other cell of files 1 and 7 goes as it goes
// without the snoozes.
TEST(OpenFirmware, SnoozesKeepTheHourAndLeaveEveryOtherCellAlone) {
    std::vector<std::string> args = {
        "--time", "2026-12-17T06:59:55", "--alarm", "2@07:00", "--seconds", "3620", "--ram-dump"};
    for (int address = 0x10; address <= 0x1F; ++address) {
        args.insert(args.end(), {"--watch", std::to_string(address)});
    }
    for (int address = 0x70; address <= 0x7F; ++address) {
        args.insert(args.end(), {"--watch", std::to_string(address)});
    }
    const ClockRun plain = runClock(args);
    args.insert(args.end(), {"--press", "SnoozeDate@21", "--press", "SnoozeDate@560"});
    const ClockRun snoozed = runClock(args);

    const auto sounding = changes(snoozed, 0x7F);
    ASSERT_EQ(sounding.size(), 6u) << snoozed.out;
    EXPECT_NEAR(sounding[0].first, 5.0, 0.05);    // 7:00:00
    EXPECT_NEAR(sounding[2].first, 545.0, 0.05);  // 7:09:00, nine minutes on
    EXPECT_NEAR(sounding[4].first, 1085.0, 0.05); // 7:18:00
    EXPECT_NEAR(sounding[5].first, 3605.0, 0.05); // 8:00:00: it gives up
    EXPECT_EQ(sounding[5].second, 0u);
    const auto plainSounding = changes(plain, 0x7F);
    ASSERT_FALSE(plainSounding.empty());
    EXPECT_NEAR(plainSounding.back().first, 3605.0, 0.05);

    // The alarm's own cells: the one served (0x73), its step's seconds and
    // step (0x74-0x76), alarm 2's hour, snooze and state (0x77-0x7A), the
    // one sounding (0x7F) and the chime stage it silences (0x1B). Besides
    // them, the cells every scan rewrites go their own way with the ringing:
    // the key columns' images (0x10-0x14), the keys' codes and repeat
    // (0x15, 0x16, 0x1D, 0x1E), the beeper's tone and the periods left of
    // its digit (0x17-0x1A) and line (0x1F).
    const std::set<unsigned> own = {0x1B, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79,
                                    0x7A, 0x7F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                    0x16, 0x17, 0x18, 0x19, 0x1A, 0x1D, 0x1E, 0x1F};
    auto after = [](const ClockRun& run, unsigned address, double from) {
        std::vector<std::pair<double, unsigned>> kept;
        for (const auto& change : changes(run, address)) {
            if (change.first >= from) {
                kept.push_back(change);
            }
        }
        return kept;
    };
    ASSERT_EQ(plain.ram.size(), 128u);
    ASSERT_EQ(snoozed.ram.size(), 128u);
    for (unsigned address : {0x10u, 0x70u}) {
        for (unsigned cell = address; cell < address + 16; ++cell) {
            if (own.count(cell) != 0) {
                continue;
            }
            // Once the second press has been let go of.
            EXPECT_EQ(after(snoozed, cell, 600.0), after(plain, cell, 600.0)) << std::hex << cell;
            EXPECT_EQ(snoozed.ram[cell], plain.ram[cell]) << std::hex << cell;
        }
    }
}

// The root mean square of the samples between two times, about their mean.
double rms(const std::vector<int16_t>& samples, double from, double to) {
    double sum = 0, squares = 0;
    std::size_t n = 0;
    for (std::size_t i = static_cast<std::size_t>(from * 48000);
         i < samples.size() && i < static_cast<std::size_t>(to * 48000); ++i, ++n) {
        sum += samples[i];
        squares += static_cast<double>(samples[i]) * samples[i];
    }
    return n == 0 ? 0.0 : std::sqrt(squares / n - (sum / n) * (sum / n));
}

// The beeper's tone between two times, in Hz: the median time between
// the waveform's rises through its mean. It sounds in bursts of a few
// periods, one each turn of the firmware's loop, so most rises are a
// period apart and the few across a gap between bursts are not counted.
double toneHz(const std::vector<int16_t>& samples, double from, double to) {
    const auto first = static_cast<std::size_t>(from * 48000);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * 48000));
    double mean = 0;
    for (std::size_t i = first; i < last; ++i) {
        mean += samples[i];
    }
    mean /= static_cast<double>(std::max<std::size_t>(last - first, 1));
    std::vector<double> rises; // in samples, between samples where the mean is crossed
    for (std::size_t i = first + 1; i < last; ++i) {
        if (samples[i - 1] < mean && samples[i] >= mean) {
            rises.push_back(static_cast<double>(i - 1) +
                            (mean - samples[i - 1]) / (samples[i] - samples[i - 1]));
        }
    }
    if (rises.size() < 3) {
        return 0;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < rises.size(); ++i) {
        gaps.push_back(rises[i] - rises[i - 1]);
    }
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    return 48000.0 / gaps[gaps.size() / 2];
}

// Soft beeps x4, a pause, louder x4, a pause with the time, louder x4, a
// pause, then loudest x4 and a pause over and over; the beeper sounds in the
// first half of each second of a beeping step, as loud as the step says.
TEST(OpenFirmware, TheAlarmSequenceGoesFromSoftToLoudestWithTheTimeInAPause) {
    const std::string wav = testing::TempDir() + "quill_firmware_alarm.wav";
    const ClockRun run =
        runClock({"--time", "2026-12-16T07:29:58", "--alarm", "1@07:30", "--seconds", "33",
                  "--watch", "0x76", "--utterances", "--wav", wav});
    const std::vector<int16_t> samples = readWavSamples(wav);
    std::vector<std::pair<long, unsigned>> steps; // whole seconds, step
    for (const auto& [time, value] : changes(run, 0x76)) {
        steps.emplace_back(std::lround(time), value);
    }
    EXPECT_EQ(steps, (std::vector<std::pair<long, unsigned>>{{2, 10},
                                                             {6, 9},
                                                             {7, 8},
                                                             {11, 7},
                                                             {12, 6},
                                                             {13, 5},
                                                             {17, 4},
                                                             {21, 3},
                                                             {22, 2},
                                                             {26, 1},
                                                             {27, 2},
                                                             {31, 1},
                                                             {32, 2}}))
        << run.out;
    // The time in the quiet of step 5, 13 s to 17 s.
    EXPECT_EQ(wordsSpoken(run), (std::vector<std::string>{"IT_IS", "SEVEN", "THIRTY", "AM"}));
    ASSERT_FALSE(run.utterances.empty());
    EXPECT_NEAR(run.utterances.front().first, 13.0, 0.1);
    EXPECT_LT(run.utterances.back().first, 16.0);
    double speech = 0; // the loudest 20 ms of the spoken time
    for (double at = 13.0; at < 16.5; at += 0.02) {
        speech = std::max(speech, rms(samples, at, at + 0.02));
    }
    const double soft = rms(samples, 3.05, 3.45);
    const double louder = rms(samples, 8.05, 8.45);
    const double loudest = rms(samples, 23.05, 23.45);
    EXPECT_LT(rms(samples, 0.5, 1.9), 10.0);     // before the alarm
    EXPECT_LT(rms(samples, 3.55, 3.95), 10.0);   // the second half of a second
    EXPECT_LT(rms(samples, 11.05, 12.95), 10.0); // the pause before the time
    EXPECT_LT(soft, speech * 0.6); // 5 dB under the speech (a steady tone, not one cut each loop)
    EXPECT_GT(louder, soft * 2);
    EXPECT_NEAR(rms(samples, 18.05, 18.45), louder, louder * 0.05); // step 4 as step 8
    EXPECT_GT(loudest, louder * 2);
    EXPECT_GT(loudest, 10000.0);            // half of each period high
    for (double at : {3.05, 8.05, 23.05}) { // a tone a small speaker plays, at every loudness
        EXPECT_NEAR(toneHz(samples, at, at + 0.4), 1059.0, 20.0) << at;
    }
}

// The strongest spectral line between two times, from 30 Hz to 5 kHz, in
// Hz: the samples less their mean, under a Hann window, at every
// 1 / (to - from) Hz.
double strongestLineHz(const std::vector<int16_t>& samples, double from, double to) {
    const auto first = static_cast<std::size_t>(from * 48000);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * 48000));
    if (last <= first + 2) {
        return 0;
    }
    const std::size_t n = last - first;
    double mean = 0;
    for (std::size_t i = first; i < last; ++i) {
        mean += samples[i];
    }
    mean /= static_cast<double>(n);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                   static_cast<double>(n - 1));
        x[i] = (samples[first + i] - mean) * window;
    }
    double best = 0, bestHz = 0;
    const double step = 48000.0 / static_cast<double>(n);
    for (double hz = 30; hz <= 5000; hz += step) {
        const double k = 2 * std::cos(2 * std::numbers::pi * hz / 48000);
        double s1 = 0, s2 = 0;
        for (const double v : x) {
            const double s0 = v + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (power > best) {
            best = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

// Over a five-minute ring every step lasts as long as the others of its
// number, across the minute ticks (the minute's work leaves the events of
// the second and the sixth alone), and each beeping step gives four beeps.
TEST(OpenFirmware, AlarmStepsKeepTheirLengthAcrossTheMinutes) {
    const std::string wav = testing::TempDir() + "quill_firmware_ring.wav";
    const ClockRun run = runClock({"--time", "2026-12-16T07:29:58", "--alarm", "1@07:30",
                                   "--seconds", "302", "--watch", "0x76", "--wav", wav});
    const std::vector<int16_t> samples = readWavSamples(wav);
    std::vector<std::pair<double, unsigned>> steps;
    for (const auto& change : changes(run, 0x76)) {
        if (change.second != 0) { // 0 only passes on the way from 1 back to 2
            steps.push_back(change);
        }
    }
    ASSERT_GT(steps.size(), 100u) << run.out;
    std::map<unsigned, int> seen;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        const auto [start, step] = steps[i];
        const bool beeps = step % 2 == 0 && step != 6;
        const double expected = beeps || step == 5 ? 4.0 : 1.0;
        EXPECT_NEAR(steps[i + 1].first - start, expected, 0.05)
            << "step " << step << " at " << start;
        if (beeps) {
            int count = 0; // beeps in the first half of each of its seconds
            for (int second = 0; second < 4; ++second) {
                count += rms(samples, start + second + 0.05, start + second + 0.45) > 100.0;
            }
            EXPECT_EQ(count, 4) << "step " << step << " at " << start;
        }
        ++seen[step];
    }
    EXPECT_GE(seen[2], 50); // the loudest step and its pause over and over
    EXPECT_GE(seen[1], 50);
}

// The chime's pause between groups counts through 0x40 and 0x41, the
// alarm's pauses through 0x74 and 0x75: both hold sixtieths of a second,
// a sixth less every sixth.
TEST(OpenFirmware, ThePauseTimersCountThroughBothTheirCells) {
    const struct {
        std::vector<std::string> args;
        unsigned high, pausing; // the timer's high cell, the cell that tells a pause
        bool (*pause)(unsigned);
    } cases[] = {
        {{"--time", "2026-12-16T07:29:58", "--seconds", "8", "--poke", "0x0E=1@0"},
         0x41,
         0x42,
         [](unsigned value) { return value == 8; }},
        {{"--time", "2026-12-16T07:29:58", "--alarm", "1@07:30", "--seconds", "30"},
         0x75,
         0x76,
         [](unsigned value) { return value % 2 == 1; }},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        for (unsigned cell : {c.high, c.pausing}) {
            args.insert(args.end(), {"--watch", std::to_string(cell)});
        }
        const ClockRun run = runClock(args);
        std::map<unsigned, unsigned> now;
        std::set<unsigned> highInPauses;
        for (const auto& [time, address, value] : run.cells) {
            now[address] = value;
            if (c.pause(now[c.pausing])) {
                highInPauses.insert(now[c.high]);
            }
        }
        EXPECT_GT(highInPauses.size(), 1u) << run.out; // 0 and at least one value more
    }
}

// With announce on and an alarm that starts on a quarter hour, nothing is
// said over the alarm: the announcement and the chime are skipped, and the
// time comes in the alarm's step 5, 11 s into the ring.
TEST(OpenFirmware, AnAlarmIsNotTalkedOver) {
    const ClockRun run =
        runClock({"--time", "2026-12-16T07:44:58", "--alarm", "1@07:45", "--poke", "0x0E=1@0",
                  "--poke", "0x0F=1@0", "--seconds", "18", "--utterances", "--watch", "0x1B"});
    EXPECT_EQ(wordsSpoken(run), (std::vector<std::string>{"IT_IS", "SEVEN", "FORTY", "FIVE", "AM"}))
        << run.out;
    ASSERT_FALSE(run.utterances.empty());
    EXPECT_NEAR(run.utterances.front().first, 13.0, 0.1);
    EXPECT_TRUE(changes(run, 0x1B).empty()) << run.out; // no chime either
}

// At the PC's volume 100, with the slider out of the circuit, no sound the
// clock makes reaches full scale: the time, the date, the settings, the
// hour's chime with its strikes and announcement, five minutes of an alarm
// (every step, the time in step 5, with announce on), the chirp.
TEST(OpenFirmware, NothingTheClockSaysOrPlaysReachesFullScale) {
    const std::vector<std::vector<std::string>> cases = {
        {"--time", "2026-12-16T07:10:00", "--seconds", "26", "--press", "Time@3", "--press",
         "SnoozeDate@7", "--press", "Alarm1OnOff@11", "--press", "Alarm2OnOff@14", "--press",
         "Chime@17", "--press", "Announce@21"},
        {"--time", "2026-12-16T02:59:58", "--seconds", "22", "--poke", "0x0E=1@0", "--poke",
         "0x0F=1@0"},
        {"--time", "2026-12-16T07:44:58", "--alarm", "1@07:45", "--poke", "0x0F=1@0", "--seconds",
         "302"},
        {"--time", "2026-12-16T07:29:58", "--alarm", "2@07:30", "--mains-off", "1", "--seconds",
         "6"},
    };
    for (const auto& c : cases) {
        const std::string wav = testing::TempDir() + "quill_firmware_full_scale.wav";
        std::vector<std::string> args = c;
        args.insert(args.end(), {"--volume", "100", "--wav", wav});
        runClock(args);
        const std::vector<int16_t> samples = readWavSamples(wav);
        ASSERT_FALSE(samples.empty());
        const auto peak = loudest(samples, 0, static_cast<double>(samples.size()) / 48000);
        EXPECT_LT(peak, 32767) << c[1];
        EXPECT_GT(peak, 1000) << c[1];
    }
}

TEST(OpenFirmware, WithoutMainsAnAlarmChirpsAndAlarmOnOffSilencesIt) {
    const std::string wav = testing::TempDir() + "quill_firmware_chirp.wav";
    const ClockRun run =
        runClock({"--time", "2026-12-16T07:29:58", "--alarm", "1@07:30", "--mains-off", "1",
                  "--press", "Alarm1OnOff@8", "--seconds", "11", "--utterances", "--wav", wav});
    const std::vector<int16_t> samples = readWavSamples(wav);
    EXPECT_TRUE(run.utterances.empty()) << run.out; // the speech chip has no power
    for (double second : {3.0, 4.0, 5.0, 6.0}) {
        EXPECT_GT(loudest(samples, second + 0.06, second + 0.16), 20000) << second;
        EXPECT_LT(loudest(samples, second + 0.3, second + 0.95), 100) << second;
        // a tone of an even rate through the second's first sixth, 1202 Hz
        const double hz = strongestLineHz(samples, second + 0.01, second + 0.16);
        EXPECT_NEAR(hz, 1202.0, 15.0) << second;
    }
    EXPECT_LT(loudest(samples, 9.0, 11.0), 100); // silenced
}

// Every note of the melody, the strike and every loudness of the alarm is
// a tone through its whole length, not bursts cut at the main loop's rate:
// the strongest line lies where a small speaker plays (was the loop's rate,
// 160 to 200 Hz, for the melody, the strike and the loudest beeps).
TEST(OpenFirmware, EveryNoteStrikeAndBeepIsASteadyTone) {
    const std::string chime = testing::TempDir() + "quill_firmware_tones_chime.wav";
    const std::string alarm = testing::TempDir() + "quill_firmware_tones_alarm.wav";
    runClock(
        {"--time", "2026-12-16T02:59:58", "--seconds", "14", "--poke", "0x0E=1@0", "--wav", chime});
    runClock(
        {"--time", "2026-12-16T07:29:58", "--alarm", "1@07:30", "--seconds", "24", "--wav", alarm});
    const std::vector<int16_t> chimed = readWavSamples(chime);
    const std::vector<int16_t> rang = readWavSamples(alarm);
    struct Sound {
        const char* name;
        const std::vector<int16_t>& samples;
        double from;
    };
    for (const Sound& sound : {Sound{"note 1", chimed, 2.05}, Sound{"note 2", chimed, 2.55},
                               Sound{"note 3", chimed, 3.05}, Sound{"note 4", chimed, 3.55},
                               Sound{"strike", chimed, 12.05}, Sound{"soft", rang, 3.05},
                               Sound{"louder", rang, 8.05}, Sound{"loudest", rang, 23.05}}) {
        EXPECT_GT(rms(sound.samples, sound.from, sound.from + 0.4), 300.0) << sound.name;
        const double hz = strongestLineHz(sound.samples, sound.from, sound.from + 0.4);
        EXPECT_GE(hz, 400.0) << sound.name;
        EXPECT_LE(hz, 2500.0) << sound.name;
    }
}

// While the melody plays its notes the clock runs in its tone loop, which
// still moves the display on digit by digit and reads the keys: the display
// stays as it was, and a key pressed in the middle of a note acts at once.
TEST(OpenFirmware, DisplayAndKeysCarryOnWhileTheChimePlays) {
    const ClockRun quiet =
        runClock({"--time", "2026-12-16T02:59:58", "--seconds", "8", "--poke", "0x0E=3@0"});
    EXPECT_EQ(quiet.display,
              (std::vector<std::pair<double, std::string>>{{0.74, "2:59"}, {2.74, "3:00"}}))
        << quiet.out;
    for (double at : {3.0, 3.35, 4.1, 5.7}) { // each inside a group of four notes
        const ClockRun run =
            runClock({"--time", "2026-12-16T02:59:58", "--seconds", "8", "--poke", "0x0E=3@0",
                      "--press", "Alarm1OnOff@" + std::to_string(at), "--watch", "0x0A"});
        const auto on = std::find_if(run.cells.begin(), run.cells.end(), [](const auto& cell) {
            return std::get<1>(cell) == 0x0A && (std::get<2>(cell) & 4) != 0;
        });
        ASSERT_NE(on, run.cells.end()) << at;
        EXPECT_LT(std::get<0>(*on) - at, 0.15) << at;
        ASSERT_FALSE(run.display.empty());
        EXPECT_EQ(run.display.back().second, "3:00, AL1") << at;
        EXPECT_LT(run.display.back().first - at, 1.0) << at;
    }
}

// The mains failing in the middle of a note: the note ends as the clock
// finds the mains gone (no tone plays on the battery; a turn of the main
// loop that the tone loop gave goes on as the battery's) and the time goes
// on.
TEST(OpenFirmware, APowerFailureInTheMiddleOfANoteEndsItAndKeepsTheTime) {
    const std::string wav = testing::TempDir() + "quill_firmware_note_mains_off.wav";
    const ClockRun run = runClock({"--time", "2026-12-16T02:59:58", "--seconds", "7.5", "--poke",
                                   "0x0E=3@0", "--mains-off", "3.2", "--ram-dump", "--wav", wav});
    const std::vector<int16_t> samples = readWavSamples(wav);
    EXPECT_GT(rms(samples, 3.0, 3.2), 1000.0);
    EXPECT_LT(loudest(samples, 3.45, 7.5), 100);
    ASSERT_EQ(run.ram.size(), 128u);
    const double clock =
        decimal(run, 0x04) * 60.0 + decimal(run, 0x02) + run.ram[0x01] / 6.0 + run.ram[0x00] / 60.0;
    // 3:00:05.5, less the time it takes to find the mains gone, which is
    // not counted: sixteen digits of the tone loop (0.13 s), sixteen turns
    // of the main loop without a tone (0.03 s).
    EXPECT_NEAR(clock, 5.5, 0.2) << run.out;
}

TEST(OpenFirmware, OnOffChimeAndAnnounceButtons) {
    const ClockRun run =
        runClock({"--time", "2026-12-16T07:14:50", "--seconds", "19", "--watch", "0x0E", "--watch",
                  "0x0F", "--utterances", "--press", "Alarm2OnOff@3", "--press", "Alarm2OnOff@5",
                  "--press", "Chime@8", "--hold", "Announce@11:6", "--ram-dump"});
    // Each press says what it set; a held Announce's next step starts its
    // words again once the word being said is over.
    const auto words = wordsSpoken(run);
    EXPECT_EQ(words,
              (std::vector<std::string>{
                  "ALARM",    "TWO",     "ON",      "ALARM",    "TWO",      "OFF",     "CHIME",
                  "EVERY",    "FIFTEEN", "MINUTES", "ANNOUNCE", "EVERY",    "FIFTEEN", "MINUTES",
                  "ANNOUNCE", "EVERY",   "THIRTY",  "MINUTES",  "ANNOUNCE", "EVERY",   "HOUR"}))
        << run.out;
    EXPECT_EQ(changes(run, 0x0E).size(), 1u);
    EXPECT_EQ(changes(run, 0x0E)[0].second, 1u);
    // Held for 6 s, Announce steps at once, after about 4 s and then
    // every 1.5 s.
    const auto announce = changes(run, 0x0F);
    ASSERT_EQ(announce.size(), 3u) << run.out;
    EXPECT_EQ(announce[0].second, 1u);
    EXPECT_EQ(announce[1].second, 2u);
    EXPECT_EQ(announce[2].second, 3u);
    EXPECT_NEAR(announce[1].first - announce[0].first, 4.0, 0.5);
    EXPECT_NEAR(announce[2].first - announce[1].first, 1.5, 0.1);
    EXPECT_EQ(run.ram.at(0x0A) & 2, 0);
}

TEST(OpenFirmware, AHeldSetKeyShowsEveryValueLongEnoughToBecomeTheText) {
    const ClockRun run = runClock({"--time", "2026-12-16T07:14:50", "--seconds", "10", "--hold",
                                   "SetTime@3:6.5", "--hold", "HourForward@3.5:5"});
    std::vector<std::string> shown;
    for (const auto& [when, text] : run.display) {
        shown.push_back(text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"7:14", "8:14", "9:14", "10:14", "11:14"}))
        << run.out;
}

// What the beeper plays in each half second from `from`: the chime's note
// 1 to 4 by its pitch (the line turns over every 1 to 4 loops: about 160,
// 80, 55 and 40 Hz), or '-' for quiet.
// The chime's sounds half second by half second from `from`: '-' quiet, '1'
// to '4' the melody's notes (2016, 1786, 1603 and 1330 Hz), 'S' a strike
// (977 Hz), whichever is nearest the tone.
std::string chimeNotes(const std::vector<int16_t>& samples, double from, int slots) {
    const struct {
        char name;
        double hz;
    } sounds[] = {{'1', 2016}, {'2', 1786}, {'3', 1603}, {'4', 1330}, {'S', 977}};
    std::string notes;
    for (int slot = 0; slot < slots; ++slot) {
        const double start = from + slot * 0.5 + 0.05;
        const double end = start + 0.4;
        if (rms(samples, start, end) < 100.0) {
            notes += '-';
            continue;
        }
        const double hz = toneHz(samples, start, end);
        char best = '?';
        for (const auto& sound : sounds) {
            if (std::abs(std::log(hz / sound.hz)) < 0.05) { // within a semitone
                best = sound.name;
            }
        }
        notes += best;
    }
    return notes;
}

// At each quarter the chime plays its share of 1234 1321 2134 4321 (a
// pause after each group of four), then at the hour strikes it; the
// announcement of the same quarter comes after the chime.
TEST(OpenFirmware, TheChimePlaysItsQuarterThenTheAnnouncementComes) {
    const struct {
        const char* time;
        const char* notes; // from the quarter, half second by half second, to the words
        std::vector<std::string> words;
    } cases[] = {
        {"2026-12-16T07:14:58", "1234-", {"IT_IS", "SEVEN", "FIFTEEN", "AM"}},
        {"2026-12-16T07:29:58", "1234-1321-", {"IT_IS", "SEVEN", "THIRTY", "AM"}},
        {"2026-12-16T07:44:58", "1234-1321-2134-", {"IT_IS", "SEVEN", "FORTY", "FIVE", "AM"}},
        {"2026-12-16T02:59:58", "1234-1321-2134-4321-S-S-S-", {"IT_IS", "THREE", "OCLOCK", "AM"}},
    };
    for (const auto& c : cases) {
        const std::string wav = testing::TempDir() + "quill_firmware_chime.wav";
        const ClockRun run = runClock({"--time", c.time, "--seconds", "19", "--poke", "0x0E=1@0",
                                       "--poke", "0x0F=1@0", "--watch", "0x1B", "--watch", "0x61",
                                       "--utterances", "--wav", wav});
        const std::vector<int16_t> samples = readWavSamples(wav);
        const std::string expected = c.notes;
        EXPECT_EQ(chimeNotes(samples, 2.0, static_cast<int>(expected.size())), expected) << c.time;
        EXPECT_TRUE(changes(run, 0x61).empty()) << c.time; // the jumpers' cell is left alone
        const auto stage = changes(run, 0x1B);
        ASSERT_FALSE(stage.empty()) << run.out;
        EXPECT_NEAR(stage.front().first, 2.0, 0.02) << c.time;
        EXPECT_EQ(stage.front().second, 13u) << c.time;
        EXPECT_EQ(stage.back().second, 0u) << c.time;
        EXPECT_EQ(wordsSpoken(run), c.words) << c.time;
        ASSERT_FALSE(run.utterances.empty()) << c.time;
        EXPECT_GE(run.utterances.front().first, stage.back().first) << c.time;
    }
}

// A chime stage of 13 written by hand plays the melody over and over with
// its pauses, never going on to the strikes: on a clock that has not
// chimed, and just after the hour's chime and strikes.
TEST(OpenFirmware, AChimeStageOf13SetByHandPlaysTheMelodyForever) {
    const struct {
        const char* time;
        const char* pokeAt;
    } cases[] = {{"2026-12-16T10:20:00", "0x1B=13@2"}, {"2026-12-16T02:59:58", "0x1B=13@20"}};
    for (const auto& c : cases) {
        const std::string wav = testing::TempDir() + "quill_firmware_chime_by_hand.wav";
        const ClockRun run = runClock({"--time", c.time, "--seconds", "62", "--poke", "0x0E=1@0",
                                       "--poke", c.pokeAt, "--watch", "0x1B", "--wav", wav});
        const auto stage = changes(run, 0x1B);
        ASSERT_FALSE(stage.empty()) << run.out;
        EXPECT_EQ(stage.back().second, 13u) << c.time; // still the melody at the end
        const std::vector<int16_t> samples = readWavSamples(wav);
        // The notes keep to the clock's sixths of a second, not to the
        // moment of the poke: the half seconds are read from the sixth
        // where the melody's pauses fall silent.
        const std::string melody = "1234-1321-2134-4321-";
        std::string notes;
        for (int sixth = 0; sixth < 3 && notes.find(melody) == std::string::npos; ++sixth) {
            notes = chimeNotes(samples, stage.back().first + sixth / 6.0, 80);
        }
        const std::size_t first = notes.find(melody);
        ASSERT_NE(first, std::string::npos) << notes;
        EXPECT_NE(notes.find(melody, first + melody.size()), std::string::npos) << notes;
        EXPECT_EQ(notes.find('S'), std::string::npos) << notes; // no strikes
    }
}

// The chime sounds at its setting's quarters only: every 30 minutes not at
// quarter past, hourly only at the hour; off never.
TEST(OpenFirmware, TheChimeKeepsToItsSetting) {
    const struct {
        const char* time;
        int setting;
        bool chimes;
    } cases[] = {
        {"2026-12-16T07:14:58", 2, false}, {"2026-12-16T07:29:58", 2, true},
        {"2026-12-16T07:29:58", 3, false}, {"2026-12-16T07:59:58", 3, true},
        {"2026-12-16T07:59:58", 0, false}, {"2026-12-16T07:15:58", 1, false},
    };
    for (const auto& c : cases) {
        const ClockRun run =
            runClock({"--time", c.time, "--seconds", "3", "--poke",
                      "0x0E=" + std::to_string(c.setting) + "@0", "--watch", "0x1B"});
        EXPECT_EQ(!changes(run, 0x1B).empty(), c.chimes) << c.time << " " << c.setting;
    }
}

TEST(OpenFirmware, SettingTheTimeTheDateAndAnAlarm) {
    const int kPm = -1; // the PM bit of cell 0x0A
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::vector<std::pair<int, int>> cells; // address, value
    } cases[] = {
        {"Set Time with Hour Forward three times: three hours on",
         {"--hold", "SetTime@3:3", "--press", "HourForward@3.5", "--press", "HourForward@4.2",
          "--press", "HourForward@4.9"},
         {{0x06, 0}, {0x07, 1}, {0x04, 5}, {kPm, 0}}},
        {"11 AM to 12 PM turns PM on",
         {"--hold", "SetTime@3:4", "--press", "HourForward@3.5", "--press", "HourForward@4.2",
          "--press", "HourForward@4.9", "--press", "HourForward@5.6", "--press", "HourForward@6.3"},
         {{0x06, 2}, {0x07, 1}, {kPm, 8}}},
        {"Set Time with Minute Reverse: the minutes back, the seconds to 0",
         {"--hold", "SetTime@3:2", "--press", "MinuteReverse@3.5"},
         {{0x04, 4}, {0x05, 0}, {0x03, 0}}}, // 4 s after the seconds went to 0
        {"Set Calendar: Hour Forward the month, Minute Reverse the day",
         {"--hold", "SetCalendar@3:3", "--press", "HourForward@3.5", "--press",
          "MinuteReverse@4.2"},
         {{0x56, 1}, {0x57, 0}, {0x54, 5}, {0x55, 1}}},
        {"Set Alarm 1: the hour back round 1 to 12, the set flag cleared",
         {"--hold", "SetAlarm1@3:3", "--press", "HourReverse@3.5", "--press", "MinuteForward@4.2"},
         {{0x24, 1}, {0x25, 3}, {0x26, 2}, {0x27, 1}, {0x28, 0}, {0x2A, 5}}},
        {"Set Alarm 2: Minute Forward round 59 to 0",
         {"--hold", "SetAlarm2@3:3", "--press", "MinuteForward@3.5"},
         {{0x34, 0}, {0x35, 0}, {0x36, 9}, {0x37, 0}, {0x38, 0}, {0x3A, 3 + 8}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--time",    "2026-12-16T07:05:30",
                                         "--alarm",   "1@01:30",
                                         "--alarm",   "2@21:59",
                                         "--poke",    "0x28=7@0",
                                         "--poke",    "0x38=7@0",
                                         "--seconds", "8",
                                         "--ram-dump"};
        args.insert(args.end(), c.keys.begin(), c.keys.end());
        const ClockRun run = runClock(args);
        ASSERT_EQ(run.ram.size(), 128u) << c.name;
        for (const auto& [address, value] : c.cells) {
            const int cell =
                address == kPm ? (run.ram[0x0A] & 8) : run.ram[static_cast<std::size_t>(address)];
            EXPECT_EQ(cell, value) << c.name << ": cell " << address;
        }
    }
}

TEST(OpenFirmware, SetAlarmAndSetCalendarShowWhatTheySet) {
    const ClockRun run = runClock({"--time", "2026-12-16T19:05:50", "--alarm", "1@06:30", "--alarm",
                                   "2@21:45", "--seconds", "11", "--hold", "SetAlarm1@3:1",
                                   "--hold", "SetAlarm2@5:1", "--hold", "SetCalendar@7:1"});
    std::vector<std::string> texts;
    for (const auto& [time, text] : run.display) {
        texts.push_back(text);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"7:05 PM, AL1, AL2", "6:30, AL1, AL2", "7:05 PM, AL1, AL2",
                                        "9:45 PM, AL1, AL2", "7:05 PM, AL1, AL2", "12:16, AL1, AL2",
                                        "7:05 PM, AL1, AL2", "7:06 PM, AL1, AL2"}));
}

// Two emulated hours with both alarms on: each rings once, the clock keeps
// the mains' time to the second, and the run loop allocates nothing more.
TEST(OpenFirmwareSoak, TwoHoursWithBothAlarms) {
    const ClockRun run =
        runClock({"--time", "2026-12-16T06:59:50", "--alarm", "1@07:00", "--alarm", "2@08:00",
                  "--seconds", "7200", "--watch", "0x7F", "--press", "Alarm1OnOff@70", "--press",
                  "Alarm2OnOff@3670", "--press", "Alarm2OnOff@3700", "--ram-dump"});
    const auto sounding = changes(run, 0x7F);
    ASSERT_EQ(sounding.size(), 4u) << run.out;
    EXPECT_NEAR(sounding[0].first, 10.0, 0.05);
    EXPECT_EQ(sounding[0].second, kAlarm1);
    EXPECT_NEAR(sounding[2].first, 3610.0, 0.05);
    EXPECT_EQ(sounding[2].second, kAlarm2);
    // 06:59:50 + 7200 s = 08:59:50, to the second.
    ASSERT_EQ(run.ram.size(), 128u);
    EXPECT_EQ(decimal(run, 0x06), 8);
    EXPECT_EQ(decimal(run, 0x04), 59);
    EXPECT_EQ(decimal(run, 0x02), 50);
}

TEST(OpenFirmwareSoak, TheBoardAllocatesNothingWhileItRuns) {
    // An hour of the open firmware with an alarm ringing, then another: the
    // heap holds the same after the second as after the first.
    auto machine = std::make_unique<VClock3::Machine>();
    DisplayReader reader;
    std::string error;
    ASSERT_TRUE(installRomFolder(QUILL_ROMS_DIR, *machine, error)) << error;
    machine->onDisplay = [&reader](const VClock3::Display& frame) { reader.onFrame(frame); };
    int64_t start = 0;
    msFromCalendar(CalendarTime{2026, 12, 16, 6, 59, 0, 0}, start);
    writeClockTime(machine->core.ram, start);
    writeClockAlarm(machine->core.ram, 1, AlarmSetting{7, 0, true});
    std::vector<float> block(480);
    auto hour = [&] {
        for (int i = 0; i < 360000; ++i) {
            machine->run(block.data(), 480);
        }
    };
    hour();
    const auto after1 = mallinfo2().uordblks;
    hour();
    const auto after2 = mallinfo2().uordblks;
    EXPECT_EQ(after2, after1);
}

// The board's output, bit for bit, when the open firmware rings an alarm
// and says the time, its run cut into blocks of the given sizes (taken in
// turn), with or without the trace observer that makes the chip keep pace
// with every write.
struct BoardRun {
    std::vector<float> samples;
    std::vector<uint8_t> ram;
    uint64_t cycles = 0;
};

BoardRun runBoard(uint32_t speechClock, bool noise, const std::vector<int>& blocks, bool observed,
                  uint32_t outputRate = VClock3::Machine::kDefaultOutputRateHz) {
    auto machine = std::make_unique<VClock3::Machine>();
    // Before the ROMs reset the board: the power-up noise, from a known seed.
    machine->garbageEnabled = noise;
    machine->garbageGenerator = 7;
    std::string error;
    EXPECT_TRUE(installRomFolder(QUILL_ROMS_DIR, *machine, error)) << error;
    machine->setSpeechClock(speechClock);
    machine->setOutputRate(outputRate);
    uint64_t traced = 0;
    if (observed) {
        machine->onTrace = [&traced](VClock3::Machine::TraceKind, uint64_t, uint32_t) { ++traced; };
    }
    int64_t start = 0;
    msFromCalendar(CalendarTime{2026, 12, 16, 6, 59, 58, 0}, start);
    writeClockTime(machine->core.ram, start);
    writeClockAlarm(machine->core.ram, 1, AlarmSetting{7, 0, true});
    BoardRun run;
    std::size_t next = 0;
    // Whole phases of output samples, so that the button changes at the same
    // step however the blocks fall.
    auto phase = [&](int samples) {
        while (samples > 0) {
            const int count = std::min(blocks[next++ % blocks.size()], samples);
            const std::size_t at = run.samples.size();
            run.samples.resize(at + static_cast<std::size_t>(count));
            machine->run(run.samples.data() + at, count);
            samples -= count;
        }
    };
    phase(48000);
    machine->setButton(static_cast<unsigned>(ClockButton::Time), true);
    phase(14400);
    machine->setButton(static_cast<unsigned>(ClockButton::Time), false);
    phase(4 * 48000);
    run.ram.assign(machine->core.ram.begin(), machine->core.ram.end());
    run.cycles = machine->cycleCount;
    EXPECT_EQ(observed, traced != 0);
    return run;
}

TEST(OpenFirmware, TheBoardSoundsTheSameHoweverItsRunIsCut) {
    const struct {
        uint32_t clock;
        bool noise;
        uint32_t rate;
    } boards[] = {{640000, false, 48000},
                  {100000, false, 48000},
                  {3840000, false, 48000},
                  {640000, true, 48000},
                  {640000, false, 44100}};
    for (const auto [clock, noise, rate] : boards) {
        const BoardRun plain = runBoard(clock, noise, {480}, false, rate);
        const struct {
            std::vector<int> blocks;
            bool observed;
        } cuts[] = {{{480}, true}, {{1, 7, 113, 4801, 2}, false}, {{4800}, false}};
        for (const auto& cut : cuts) {
            const BoardRun other = runBoard(clock, noise, cut.blocks, cut.observed, rate);
            ASSERT_EQ(other.samples.size(), plain.samples.size());
            for (std::size_t i = 0; i < plain.samples.size(); ++i) {
                if (std::memcmp(&other.samples[i], &plain.samples[i], sizeof(float)) != 0) {
                    ADD_FAILURE() << clock << " Hz" << (noise ? " with the noise" : "")
                                  << ", first block " << cut.blocks[0]
                                  << (cut.observed ? ", observed" : "") << ": sample " << i
                                  << " is " << other.samples[i] << ", not " << plain.samples[i];
                    break;
                }
            }
            EXPECT_EQ(other.ram, plain.ram) << clock;
            EXPECT_EQ(other.cycles, plain.cycles) << clock;
        }
        // Both the beeper and the speech were heard.
        const auto loudest = std::max_element(plain.samples.begin(), plain.samples.end());
        EXPECT_GT(*loudest, 0.15f) << clock << " Hz, " << rate << " Hz out";
    }
}

} // namespace

TEST(OpenFirmware, TheRunnerTicksAsTheProgramDoesAndTellsAnAlarmRungAfterASleep) {
    // The PC sleeps from 6:59:40 to 7:29:40: the program's tick finds the
    // clock half an hour behind, rings the alarm it skipped and says why.
    const ClockRun run = runClock({"--time", "2026-12-17T06:59:30", "--alarm", "1@07:00",
                                   "--pc-jump", "1800@10", "--seconds", "40"});
    EXPECT_NE(run.out.find("0.000 status: Ready. Following the PC clock.\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(" status: Alarm 1 was due at 7:00 AM while the computer was asleep; "
                           "it is ringing now. Alt+O stops it, Alt+D snoozes.\n"),
              std::string::npos)
        << run.out;
    ASSERT_FALSE(run.display.empty());
    EXPECT_EQ(run.display.back().second, "7:30, AL1");
    // The sound device going away and coming back is told once each way.
    const ClockRun device = runClock({"--time", "2026-12-17T06:59:30", "--device-off", "2",
                                      "--device-on", "5", "--seconds", "6"});
    EXPECT_NE(device.out.find("2.000 status: No sound device: Quillomat cannot be heard. It keeps "
                              "trying.\n"),
              std::string::npos)
        << device.out;
    EXPECT_NE(device.out.find("5.000 status: The sound device is back: Quillomat can be heard "
                              "again.\n"),
              std::string::npos)
        << device.out;
}

TEST(OpenFirmware, TheRunnerRingsAnAlarmAgainAfterAWipeAndEndsOneAfterALongSleep) {
    const struct {
        std::vector<std::string> args;
        const char* told;    // said once
        const char* notTold; // never said
    } cases[] = {
        {{"--battery", "missing", "--mains-off", "30", "--mains-on", "33"},
         " status: Alarm 1 rings again: the power failure had stopped it. Alt+O stops it, Alt+D "
         "snoozes.\n",
         "gave up"},
        {{"--battery", "good", "--mains-off", "30", "--mains-on", "33"}, nullptr, "rings again"},
        {{"--pc-jump", "7200@14"},
         "14.000 status: Alarm 1 rang at 7:00 AM while the computer was asleep and gave up at "
         "8:00 AM.\n",
         "stopped"},
        {{"--pc-jump", "600@14"}, nullptr, "gave up"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            "--time", "2026-12-17T06:59:50", "--alarm", "1@07:00", "--seconds", "40", "--watch",
            "0x7F"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ClockRun run = runClock(args);
        if (c.told) {
            EXPECT_NE(run.out.find(c.told), std::string::npos) << run.out;
        }
        EXPECT_EQ(run.out.find(c.notTold), std::string::npos) << run.out;
        // Ringing at the end, but after the long sleep.
        ASSERT_FALSE(run.cells.empty());
        EXPECT_EQ(std::get<2>(run.cells.back()) != 0,
                  c.args[0] != "--pc-jump" || c.args[1] == "600@14")
            << run.out;
    }
}
