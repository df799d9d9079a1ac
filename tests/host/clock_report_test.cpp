// The clock report as the user hears it, through the headless runner's
// --action report@T: the host runs the open firmware in emulated time from
// a chosen PC time, the situation is made with the runner's own options,
// and the report is the status line the action tells.
#include "runner/runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The status told at exactly T seconds (the report), or empty.
std::string reportAt(std::vector<std::string> args, const std::string& at) {
    // The options go in front of the caller's, so whatever the caller passes comes later on the
    // command line. args is a copy, so the insert does not reach the caller's own list.
    args.insert(args.begin(), {"--roms", QUILL_ROMS_DIR, "--no-power-up-noise"});
    std::ostringstream out, err;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a string. After a failed run the search still goes on
    // over whatever was printed.
    EXPECT_EQ(runHeadless(args, out, err), 0) << err.str();
    std::istringstream lines(out.str());
    // The time is matched as text, so it must be given the way the runner prints it, with three
    // decimals: "2.000" for report@2. Including "The display" keeps out other status lines told at
    // the same moment.
    const std::string prefix = at + " status: The display";
    std::string report;
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 matches only at the start of the line, so "2.000" does not match a
        // line that begins with "12.000".
        if (line.rfind(prefix, 0) == 0) {
            // The 9 is the length of " status: ", so the text kept begins at "The display": for
            // "2.000" the cut is at 5 + 9 = 14. If several lines match, the last one wins.
            report = line.substr(at.size() + 9);
        }
    }
    EXPECT_FALSE(report.empty()) << out.str();
    return report;
}

// What is well, said last and briefly, the same in most cases.
const std::string kWell =
    " Sound on, volume 80 percent. Chime off, announce off. Following the PC clock. Backup battery "
    "good. Global hotkeys on.";
// Holds only for a run that starts at 22:48 and follows the PC clock: from 22:48 to 7:00 is 8
// hours 12 minutes. At the report, 2 seconds in, 8:11:58 is left, and it is still told as 12
// minutes.
const std::string kAlarm1At7 = " Alarm 1 on, 7:00 AM. Alarm 2 off. Next alarm: alarm 1, tomorrow "
                               "at 7:00 AM, in 8 hours 12 minutes.";

} // namespace

TEST(ClockReport, SaysWhatCanKeepAnAlarmFromBeingHeardFirst) {
    // Shared by all the cases. The run lasts 3 seconds so that it goes past the report at 2.
    const std::vector<std::string> evening = {"--time", "2026-12-16T22:48:00", "--seconds",
                                              "3",      "--wake-timers",       "yes,yes"};
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* at;
        // The whole report is compared, so the order of its sentences counts as well. A case that
        // changes one of the sentences in kWell has to spell out the ending: without sound the
        // volume sentence is missing, and on battery power "Backup battery good" is. An offset of
        // -300 seconds turns 10:48 into 10:43.
        std::string report;
    } cases[] = {
        {"no alarm",
         {"--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM. No alarm is on." + kWell},
        {"alarm 1 in 8 hours 12 minutes",
         {"--alarm", "1@07:00", "--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM, AL1." + kAlarm1At7 + " The computer will be woken for it." +
             kWell},
        {"alarm 1 with wake timers not allowed on mains power",
         {"--alarm", "1@07:00", "--wake-timers", "no,yes", "--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM, AL1. Windows' power plan does not allow wake timers on "
         "mains power: there, the computer will not wake for an alarm." +
             kAlarm1At7 + kWell},
        {"alarm 1 with wake timers not known",
         {"--alarm", "1@07:00", "--wake-timers", "unknown,unknown", "--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM, AL1. Whether Windows' power plan allows wake timers could "
         "not be read: the computer may not wake for an alarm." +
             kAlarm1At7 + kWell},
        {"no sound device",
         {"--alarm", "1@07:00", "--device-off", "1", "--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM, AL1. Alarm 1 is on, but there is no sound device: it will "
         "ring silently." +
             kAlarm1At7 +
             " The computer will be woken for it. Chime off, announce off. Following the PC "
             "clock. Backup battery good. Global hotkeys on."},
        {"PC volume 0",
         {"--alarm", "1@07:00", "--volume", "0", "--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM, AL1. Alarm 1 is on, but the volume is 0: it will ring "
         "silently." +
             kAlarm1At7 +
             " The computer will be woken for it. Chime off, announce off. Following the PC "
             "clock. Backup battery good. Global hotkeys on."},
        {"the clock's slider at 0, no alarm",
         {"--clock-volume", "0", "--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM. No alarm is on. The clock's volume slider is 0: Quillomat "
         "cannot be heard. Chime off, announce off. Following the PC clock. Backup battery good. "
         "Global hotkeys on."},
        {"its own time, 5 minutes behind",
         {"--offset", "-300", "--action", "report@2"},
         "2.000",
         "The display shows 10:43 PM. No alarm is on. Sound on, volume 80 percent. Chime off, "
         "announce off. The clock keeps its own time, 5 minutes behind the PC. Backup battery "
         "good. Global hotkeys on."},
        {"time not set",
         {"--poke", "0x6F=0@1", "--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM. The clock's time is not set: its display blinks until you "
         "set it. No alarm is on." +
             kWell},
        {"power failure on the battery",
         {"--mains-off", "1", "--action", "report@2"},
         "2.000",
         "The display shows 10:48 PM. Power failure: the clock runs on its backup battery. No "
         "alarm is on. Sound on, volume 80 percent. Chime off, announce off. Following the PC "
         "clock. Global hotkeys on."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = evening;
        // The case's options come after the shared ones, so a second --wake-timers has to override
        // the first for the "no,yes" and "unknown,unknown" cases to hold.
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A mismatch does not end the loop; the name tells which case failed.
        EXPECT_EQ(reportAt(args, c.at), c.report) << c.name;
    }
}

// Action times count from the start at 6:59:50, so report@12 falls at 7:00:02, just after the 7:00
// alarm begins. Alarm 1's 6:00 has already passed by then, which leaves 22:59:58 until tomorrow's,
// told as 23 hours.
TEST(ClockReport, SaysWhichAlarmRingsOrIsSnoozedAndForHowLong) {
    // Alarm 2 rings from 7:00; alarm 1 at 6:00 comes next, tomorrow.
    EXPECT_EQ(reportAt({"--time", "2026-12-16T06:59:50", "--alarm", "1@06:00", "--alarm", "2@07:00",
                        "--wake-timers", "yes,yes", "--seconds", "13", "--action", "report@12"},
                       "12.000"),
              "The display shows 7:00, AL1, AL2. Alarm 2 is ringing. Alt+O stops it, Alt+D "
              "snoozes. Alarm 1 on, 6:00 AM. Alarm 2 on, 7:00 AM. Next alarm: alarm 1, tomorrow "
              "at 6:00 AM, in 23 hours. The computer will be woken for it." +
                  kWell);
    // Snoozed at 7:00:15 with Speak date / snooze; it rings again at 7:09,
    // 6 minutes after 7:03:05.
    EXPECT_EQ(
        reportAt({"--time", "2026-12-16T06:59:50", "--alarm", "1@07:00", "--wake-timers", "yes,yes",
                  "--seconds", "196", "--action", "speak-date@15", "--action", "report@195"},
                 "195.000"),
        "The display shows 7:03, AL1. Alarm 1 snoozed: it rings again in about 6 minutes. "
        "Alt+O cancels it. Alarm 1 on, 7:00 AM. Alarm 2 off. Next alarm: alarm 1, tomorrow "
        "at 7:00 AM, in 23 hours 57 minutes. The computer will be woken for it." +
            kWell);
}

// Searches the raw output instead of using reportAt, which finds only lines that begin with "The
// display". The first stop-alarm comes at 6:59:51, before the alarm, and the second at 7:00:02,
// while it rings.
TEST(ClockReport, TheRunnersActionsTellWhatTheProgramTells) {
    std::ostringstream out, err;
    ASSERT_EQ(
        runHeadless({"--roms", QUILL_ROMS_DIR, "--no-power-up-noise", "--time",
                     "2026-12-16T06:59:50", "--alarm", "1@07:00", "--seconds", "16", "--action",
                     "stop-alarm@1", "--action", "speak-time@2", "--action", "stop-alarm@12"},
                    out, err),
        0)
        << err.str();
    const std::string told = out.str();
    EXPECT_NE(told.find("1.000 status: No alarm is ringing or snoozed.\n"), std::string::npos)
        << told;
    EXPECT_NE(told.find(" status: Alarm 1 stopped. It rings again tomorrow at 7:00 AM.\n"),
              std::string::npos)
        << told;
    // Left to ring for its hour, it stays on for tomorrow too.
    std::ostringstream hour, hourErr;
    // The alarm starts 10 seconds in and rings for 3600, so it gives up at 3610; the run goes on
    // 10 seconds longer to catch that line. No action is given: the message comes by itself.
    ASSERT_EQ(runHeadless({"--roms", QUILL_ROMS_DIR, "--no-power-up-noise", "--time",
                           "2026-12-16T06:59:50", "--alarm", "1@07:00", "--seconds", "3620"},
                          hour, hourErr),
              0);
    EXPECT_NE(hour.str().find("3610.000 status: Alarm 1 gave up after ringing for an hour. It "
                              "rings again tomorrow at 7:00 AM.\n"),
              std::string::npos)
        << hour.str();
    // An action that is not one.
    std::ostringstream none, problem;
    // "dance@1" has the right NAME@T form, so it is the unknown name that is refused. The result
    // is 2, and the explanation goes to the error stream.
    EXPECT_EQ(runHeadless({"--roms", QUILL_ROMS_DIR, "--action", "dance@1"}, none, problem), 2);
    EXPECT_NE(problem.str().find("--action takes NAME@T"), std::string::npos) << problem.str();
}
