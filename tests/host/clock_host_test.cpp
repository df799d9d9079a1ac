// The whole program without its windows: the host runs the open firmware
// in emulated time, its PC clock and tick count made from a wall clock the
// test advances, its sound device a loop that asks for a block every 10 ms
// of that wall clock (or faster, or slower), and the 200 ms tick between.
#include "host/clock_host.h"
#include "host/host_driver.h"
#include "host/messages.h"
#include "platform/text.h"
#include "support/allocation_counter.h"
#include "support/calendar.h"
#include "support/rom_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string text(const std::u16string& value) {
    return utf8FromUtf16(value);
}

// The program in emulated time, through the host driver: settings.json in
// a folder of its own, the open ROM set, the program's start-up.
class HostRun {
  public:
    std::unique_ptr<ClockHost> host = std::make_unique<ClockHost>();
    fs::path folder = makeTemporaryFolder("quill_host");
    std::unique_ptr<HostDriver> driver;
    // What the program would have shown: every status, in order.
    std::vector<std::string> statuses;
    float peak = 0.0f; // the loudest output sample since the last look
    ClockHost::SettingsLoad load;

    // The program starting at that PC time, with settings.json holding the
    // given text (none when empty).
    explicit HostRun(int64_t pcStart, const std::string& settingsText = "", uint32_t noiseSeed = 0,
                     std::function<int64_t(int64_t)> localTimeAt = nullptr) {
        if (!settingsText.empty()) {
            std::ofstream(folder / "settings.json") << settingsText;
        }
        host->settingsPath = utf16FromUtf8((folder / "settings.json").string());
        host->settingsFallbackPath = utf16FromUtf8((folder / "none.json").string());
        driver = std::make_unique<HostDriver>(*host, pcStart);
        driver->localTimeAt = std::move(localTimeAt);
        driver->onStatus = [this](int64_t, const std::u16string& status) {
            statuses.push_back(text(status));
        };
        driver->onBlock = [this](const float* block, int count) {
            for (int i = 0; i < count; ++i) {
                peak = std::max(peak, std::fabs(block[i]));
            }
        };
        if (noiseSeed != 0) {
            host->setPowerUpNoiseSeed(noiseSeed);
        }
        load = host->loadSettings();
        std::string message;
        EXPECT_TRUE(host->loadRoms(utf16FromUtf8(QUILL_ROMS_DIR), message)) << message;
        driver->setSoundDevice(true);
        host->startClock(false);
        host->firstStatus(true, false);
    }
    ~HostRun() {
        driver.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    int64_t pcNowMs() const { return driver->pcNowMs(); }
    void tick() { driver->tick(); }
    void say(const std::u16string& status) { driver->say(status); }
    void run(int64_t ms, int64_t devicePeriodUs = 10000) { driver->run(ms, devicePeriodUs); }

    // The clock's time as its memory holds it, near the PC's time plus the offset.
    int64_t clockMs() {
        int64_t ms = 0;
        EXPECT_TRUE(readClockTime(host->readRam(),
                                  clockTimeMs(pcNowMs(), host->settings().offset_seconds), ms));
        return ms;
    }
};

// ------------------------------------------------------------------ start-up

// Every sound and speech setting reaches the clock's parts; the BATTERY
// lamp shows at once.
TEST(ClockHost, SoundSettingsReachTheClock) {
    auto parts = std::make_unique<VClock3::Clock>();
    Settings record;
    parts->displayReader().stableDigits = u" 705";
    parts->displayReader().pm = true;
    parts->displayReader().rebuildText();
    record.volume = 50;
    record.clock_volume_slider = 25;
    record.amplifier_hiss = true;
    record.make_up_volume = false;
    record.power_up_garbage = false;
    record.short_pitch = true;
    record.speak_slow = true;
    record.energy_offset = -3;
    record.backup_battery = 1;
    parts->apply(clockOptions(record));
    EXPECT_EQ(parts->output().volume, 0.5f);
    EXPECT_EQ(parts->output().clockVolume, 0.25f);
    EXPECT_TRUE(parts->output().hiss);
    EXPECT_FALSE(parts->output().makeUpVolume);
    EXPECT_FALSE(parts->board().garbageEnabled);
    EXPECT_FALSE(parts->board().speechChip.pitchExtraSample);
    EXPECT_TRUE(parts->board().speechChip.forceSlow);
    EXPECT_EQ(parts->board().speechChip.energyOffset, -3);
    EXPECT_EQ(parts->displayReader().displayText, u"7 05 PM, BATTERY"); // at once
    record.backup_battery = 0;
    parts->apply(clockOptions(record));
    EXPECT_EQ(parts->displayReader().displayText, u"7 05 PM");
}

TEST(ClockHost, PowerUpNoiseOnlyWhenTheSettingIsOn) {
    // The noise comes when the mains come on; a load before the settings
    // reached the board used to arm it even with the setting off.
    const int64_t start = at(2026, 12, 16, 7, 5, 0, 0);
    HostRun on(start, "", 12345);
    on.run(3000);
    EXPECT_GT(on.peak, 0.05f);
    HostRun off(start, "{\"power_up_garbage\": false}", 12345);
    off.run(3000);
    EXPECT_LT(off.peak, 0.001f);
}

TEST(ClockHost, StartsOnThePcTimeWithTheSavedAlarmsAndSaysWhy) {
    HostRun run(at(2026, 12, 16, 6, 30, 0, 0),
                "{\"alarm1_hour\": 7, \"alarm1_minute\": 15, \"alarm1_on\": true, "
                "\"chime\": \"every hour\"}");
    run.run(2500);
    EXPECT_NEAR(static_cast<double>(run.clockMs() - run.pcNowMs()), 0.0, 1000.0);
    const AlarmSetting alarm = readClockAlarm(run.host->readRam(), 1);
    EXPECT_EQ(alarm.hour, 7);
    EXPECT_EQ(alarm.minute, 15);
    EXPECT_TRUE(alarm.on);
    EXPECT_EQ(run.host->readRam()[ClockCell::kChime], 3);
    EXPECT_EQ(text(run.host->displayText()), "6:30, AL1");
    EXPECT_EQ(text(run.host->firstStatus(true, false)), "Ready. Following the PC clock.");
    EXPECT_EQ(text(run.host->firstStatus(false, false)),
              "No sound device could be opened. The clock is running silently. Alarm 1 is on, but "
              "there is no sound device: it will ring silently.");
    EXPECT_EQ(text(run.host->closeQuestion()),
              "Alarm 1 will not ring while Quillomat is closed. Close anyway?");
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ClockHost, ASettingsFileThatCannotBeTakenIsKeptAsideAndNeverOverAnEarlierCopy) {
    // Cut short: not settings at all. Missing a comma after a number: read,
    // but alarm 1's switch is lost, so the file is kept before the start-up
    // save writes what the program now uses.
    const std::string cutShort = "{\n  \"alarm1_hour\": 6,\n  \"alarm1_on\": true,\n  \"vol";
    const std::string noComma =
        "{\n  \"alarm1_hour\": 7,\n  \"alarm1_minute\": 30\n  \"alarm1_on\": true\n}\n";
    const struct {
        const char* name;
        const std::string& text;
        int earlierCopies; // settings.json.bad, .bad.1, ... there already
        bool loaded;
        const char* status;
    } cases[] = {
        {"cut short", cutShort, 0, false,
         "Settings could not be read and were kept as settings.json.bad. Started with default "
         "settings: the alarms in the old file are not set."},
        {"cut short, with earlier copies", cutShort, 2, false,
         "Settings could not be read and were kept as settings.json.bad.2. Started with default "
         "settings: the alarms in the old file are not set."},
        {"a missing comma", noComma, 0, true,
         "Some settings were guessed: alarm1_minute (alarm1_on on the next line was lost: alarm "
         "1 is off). The file as it was is kept as "
         "settings.json.bad."},
        {"a missing comma, with an earlier copy", noComma, 1, true,
         "Some settings were guessed: alarm1_minute (alarm1_on on the next line was lost: alarm "
         "1 is off). The file as it was is kept as "
         "settings.json.bad.1."},
    };
    for (const auto& c : cases) {
        const fs::path folder = makeTemporaryFolder("quill_host_settings");
        std::ofstream(folder / "settings.json", std::ios::binary) << c.text;
        std::vector<fs::path> earlier;
        for (int n = 0; n < c.earlierCopies; ++n) {
            earlier.push_back(folder / (n == 0 ? std::string("settings.json.bad")
                                               : "settings.json.bad." + std::to_string(n)));
            std::ofstream(earlier.back()) << "earlier " << n;
        }
        const fs::path kept = folder / (c.earlierCopies == 0 ? std::string("settings.json.bad")
                                                             : "settings.json.bad." +
                                                                   std::to_string(c.earlierCopies));
        ClockHost host;
        host.settingsPath = utf16FromUtf8((folder / "settings.json").string());
        host.settingsFallbackPath = utf16FromUtf8((folder / "none.json").string());
        const ClockHost::SettingsLoad load = host.loadSettings();
        EXPECT_EQ(load.loaded, c.loaded) << c.name;
        EXPECT_EQ(text(load.problemStatus), c.status) << c.name;
        const std::string message = text(load.problemMessage);
        EXPECT_NE(message.find(kept.string() + "\n"), std::string::npos) << message;
        if (c.loaded) {
            EXPECT_NE(message.find("- alarm1_minute: \"30 \"alarm1_on\": true\" was read as 30. A "
                                   "comma is probably missing after it, and alarm1_on on the "
                                   "next line was lost: alarm 1 is off.\n"),
                      std::string::npos)
                << message;
            EXPECT_EQ(host.settings().alarm1_minute, 30);
        } else {
            EXPECT_TRUE(host.settings() == Settings{}) << c.name;
        }
        // The start-up save, and a later one, go to settings.json; the kept
        // file has the bytes as they were, and no earlier copy is touched.
        EXPECT_TRUE(host.unwritableSettingsWarning().empty());
        host.setVolume(20, true);
        EXPECT_EQ(fileText(kept), c.text) << c.name;
        for (std::size_t n = 0; n < earlier.size(); ++n) {
            EXPECT_EQ(fileText(earlier[n]), "earlier " + std::to_string(n)) << c.name;
        }
        Settings saved;
        EXPECT_EQ(saved.loadFile(host.settingsPath), SettingsFile::Loaded) << c.name;
        EXPECT_EQ(saved.volume, 20) << c.name;
        fs::remove_all(folder);
    }
}

TEST(ClockHost, ASettingsFileThatCannotBeOpenedOrWrittenIsLeftAsItIs) {
    const fs::path folder = makeTemporaryFolder("quill_host_settings");
    {
        // Something that is there but cannot be opened as a file.
        fs::create_directories(folder / "settings.json" / "inside");
        ClockHost host;
        host.settingsPath = utf16FromUtf8((folder / "settings.json").string());
        const ClockHost::SettingsLoad load = host.loadSettings();
        EXPECT_FALSE(load.loaded);
        EXPECT_NE(text(load.problemMessage).find((folder / "settings.json").string() + "\n"),
                  std::string::npos);
        EXPECT_TRUE(host.unwritableSettingsWarning().empty()); // nothing is saved, so no warning
        host.setVolume(20, true);
        EXPECT_TRUE(fs::is_directory(folder / "settings.json" / "inside"));
        EXPECT_FALSE(fs::exists(folder / "settings.json.bad"));
        fs::remove_all(folder / "settings.json");
    }
    {
        // Read-only: the warning names the file, not the folder, and no
        // temporary file is left behind.
        std::ofstream(folder / "settings.json") << "{\"volume\": 30}";
        fs::permissions(folder / "settings.json", fs::perms::owner_read);
        ClockHost host;
        host.settingsPath = utf16FromUtf8((folder / "settings.json").string());
        EXPECT_TRUE(host.loadSettings().loaded);
        const std::string warning = text(host.unwritableSettingsWarning());
        EXPECT_NE(warning.find("the file is read-only:\n\n" + (folder / "settings.json").string()),
                  std::string::npos)
            << warning;
        EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));
        fs::permissions(folder / "settings.json", fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(folder);
}

TEST(ClockHost, TheDumpFilesAreLookedForInEveryUsualFolder) {
    // A remembered folder first, then roms beside the program, roms beside
    // its folder, the program's folder and roms in the current folder; the
    // message names each with what was wrong there.
    const fs::path folder = makeTemporaryFolder("quill_host_roms");
    fs::create_directories(folder / "program");
    fs::create_directories(folder / "roms");
    std::ofstream(folder / "roms" / "mp1343.u1") << "short";
    ClockHost host;
    host.rememberRomFolder(utf16FromUtf8((folder / "gone").string()));
    const std::u16string exe = utf16FromUtf8((folder / "program").string());
    std::vector<ClockHost::RomFolderAttempt> attempts;
    EXPECT_FALSE(host.loadRomsFromCandidates(exe, attempts));
    ASSERT_EQ(attempts.size(), 5u);
    const std::string base = folder.string();
    const std::string missing = ": Could not find the ROM file mp1343.u1.\n";
    EXPECT_EQ(text(ClockHost::missingRomsMessage(attempts)),
              "Quillomat could not load the VoxClock 3 ROM files.\n\n" + base + "/gone" + missing +
                  base + "/program/roms" + missing + base +
                  "/program/../roms: Could not find the ROM file cm72010.u3.\n" + base +
                  "/program" + missing + "roms" + missing +
                  "\nThe files mp1343.u1, cm72010.u3, tms1100_common1_micro.pla and "
                  "tms1100_vclock3_output.pla are needed. Choose OK to pick the folder that "
                  "contains them, or Cancel to quit.");
    // Found in the folder beside the program's.
    fs::copy(QUILL_ROMS_DIR, folder / "roms",
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    attempts.clear();
    EXPECT_TRUE(host.loadRomsFromCandidates(exe, attempts));
    EXPECT_EQ(attempts.size(), 2u);
    fs::remove_all(folder);
}

// ---------------------------------------------------------- keeping the time

TEST(ClockHost, ResyncsOnlyWhenMoreThanASecondOff) {
    const struct {
        int64_t jumpMs;
        bool rewritten;
    } cases[] = {{1000, false}, {1001, true}, {-1000, false}, {-1001, true}};
    for (const auto& c : cases) {
        HostRun run(at(2026, 12, 16, 7, 5, 0, 0));
        run.run(3000);
        run.host->setFollowPcClock(true); // the clock exactly on the PC's time
        const int64_t before = run.clockMs();
        run.driver->movePcClock(c.jumpMs); // the PC's clock moves; the clock does not
        run.tick();
        const int64_t after = run.clockMs();
        EXPECT_EQ(after != before, c.rewritten) << c.jumpMs;
        if (c.rewritten) {
            EXPECT_NEAR(static_cast<double>(after - run.pcNowMs()), 0.0, 17.0) << c.jumpMs;
        }
    }
}

TEST(ClockHost, SetTimeHeldWithoutAChangeAdoptsNothing) {
    // Also with a device that asks for blocks twice as fast as it plays,
    // which once ran the clock ahead while Set Time was down.
    for (const int64_t devicePeriodUs : {10000, 5000}) {
        HostRun run(at(2026, 12, 16, 7, 5, 0, 0));
        run.run(2000, devicePeriodUs);
        run.host->holdButton(ClockButton::SetTime, true);
        run.run(3000, devicePeriodUs);
        run.host->holdButton(ClockButton::SetTime, false);
        run.run(5000, devicePeriodUs);
        EXPECT_TRUE(run.statuses.empty()) << devicePeriodUs << ": " << run.statuses.front();
        EXPECT_TRUE(run.host->settings().follow_pc_clock) << devicePeriodUs;
        EXPECT_EQ(run.host->settings().offset_seconds, 0) << devicePeriodUs;
    }
}

TEST(ClockHost, HourForwardThreeTimesUnderSetTimeAdoptsThreeHours) {
    HostRun run(at(2026, 12, 16, 7, 5, 0, 0));
    run.run(2000);
    run.host->holdButton(ClockButton::SetTime, true);
    for (int i = 0; i < 3; ++i) {
        run.run(500);
        run.host->pressButton(ClockButton::HourForward);
        run.run(300);
    }
    run.run(500);
    run.host->holdButton(ClockButton::SetTime, false);
    run.run(4000);
    ASSERT_EQ(run.statuses.size(), 1u);
    EXPECT_EQ(run.statuses[0],
              "Clock changed with its own buttons. It keeps that time from now on.");
    EXPECT_FALSE(run.host->settings().follow_pc_clock);
    EXPECT_NEAR(static_cast<double>(run.host->settings().offset_seconds), 3 * 3600.0, 2.0);
    EXPECT_EQ(text(run.host->displayText()), "10:05");
    // The offset is saved, and the clock stays there.
    Settings saved;
    ASSERT_TRUE(saved.loadFromFiles(run.host->settingsPath, u""));
    EXPECT_EQ(saved.offset_seconds, run.host->settings().offset_seconds);
    run.run(3000);
    EXPECT_EQ(run.statuses.size(), 1u);
}

TEST(ClockHost, TheClockKeepsToTheWallClockWhateverTheDevice) {
    // A device that takes blocks twice as fast as it plays must not run the
    // clock fast; one 10 % slow makes it lag, which the resync mends.
    const struct {
        const char* name;
        int64_t periodUs;
    } devices[] = {{"fast", 5000}, {"slow", 11000}};
    for (const auto& device : devices) {
        HostRun run(at(2026, 12, 16, 7, 5, 0, 0));
        const uint64_t startSteps = run.driver->steps();
        double worst = 0.0;
        for (int second = 0; second < 600; ++second) {
            run.run(1000, device.periodUs);
            worst = std::max(worst, std::fabs(static_cast<double>(run.clockMs() - run.pcNowMs())));
        }
        EXPECT_LE(worst, 1000.0) << device.name;
        const double emulatedSeconds = static_cast<double>(run.driver->steps() - startSteps) /
                                       VClock3::Machine::kStepsPerSecond;
        EXPECT_LE(emulatedSeconds, 600.1) << device.name;
        EXPECT_TRUE(run.host->settings().follow_pc_clock) << device.name;
    }
}

TEST(ClockHost, SetTimeAndDate) {
    HostRun run(at(2026, 12, 16, 7, 5, 0, 0));
    run.run(1000);
    // 9:30 PM, March 3: hour index 8 is 9 o'clock.
    const SetTimeOutcome set = run.host->setTimeAndDate(TimeChoice{8, 30, 1, 2, 2});
    EXPECT_TRUE(set.ok);
    EXPECT_EQ(text(set.message), "Clock set to 9:30 PM, March 3. It keeps running from there. "
                                 "Check Follow PC clock to return to PC time.");
    EXPECT_FALSE(run.host->settings().follow_pc_clock);
    EXPECT_EQ(run.clockMs(), at(2026, 3, 3, 21, 30, 0, 0));

    const SetTimeOutcome bad = run.host->setTimeAndDate(TimeChoice{8, 30, 1, 1, 30});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(text(bad.message), "February does not have 31 days. Choose another day.");

    // A hand-edited offset far beyond the calendar is held to its span, and
    // setting the time then takes the PC's year.
    HostRun far(at(2026, 12, 16, 7, 5, 0, 0),
                "{\"follow_pc_clock\": false, \"offset_seconds\": 99999999999999999999}");
    EXPECT_EQ(far.host->settings().offset_seconds, kOffsetSecondsLimit);
    far.run(1000);
    const SetTimeOutcome fromFar = far.host->setTimeAndDate(TimeChoice{2, 0, 0, 2, 2});
    EXPECT_TRUE(fromFar.ok) << text(fromFar.message);
    EXPECT_EQ(far.clockMs(), at(2026, 3, 3, 3, 0, 0, 0));
}

// One tick holds all the windows show: the time fields (kept while the
// user edits them), the clock's memory when asked, and the end of the
// talking warning once the clock is quiet.
TEST(ClockHost, TheTickHoldsWhatTheWindowsShow) {
    HostRun run(at(2026, 12, 16, 7, 5, 0, 0), "{\"power_up_garbage\": false}");
    run.driver->ticking = false; // the test ticks by itself
    run.run(3000);
    TickOutcome first = run.host->clockTick(TickRequest{false, true});
    EXPECT_TRUE(first.ramRead);
    EXPECT_EQ(first.ram, run.host->readRam());
    EXPECT_FALSE(run.host->clockTick(TickRequest{}).ramRead);

    EXPECT_TRUE(run.host->speakButton(ClockButton::Time).empty());
    run.run(1000);
    EXPECT_EQ(text(run.host->speakButton(ClockButton::Time)), text(Messages::kTalkingWarning));
    int overAt = -1;
    int overCount = 0;
    bool talkingSeen = false;
    for (int tick = 0; tick < 50; ++tick) {
        run.run(ClockHost::kTickMs);
        const TickOutcome outcome = run.host->clockTick(TickRequest{});
        talkingSeen = talkingSeen || outcome.talking;
        if (outcome.talkingWarningOver) {
            EXPECT_FALSE(outcome.talking);
            overAt = overAt < 0 ? tick : overAt;
            ++overCount;
        }
    }
    EXPECT_TRUE(talkingSeen);
    EXPECT_GT(overAt, 0);
    EXPECT_EQ(overCount, 1);

    // A minute later the time fields move, unless the user is in them.
    run.run(60000);
    EXPECT_FALSE(run.host->clockTick(TickRequest{true, false}).timeFieldsChanged);
    const TickOutcome moved = run.host->clockTick(TickRequest{});
    EXPECT_TRUE(moved.timeFieldsChanged);
    EXPECT_EQ(moved.timeFields.minute, 6); // 7:06:14
}

// ------------------------------------------------------------------- alarms

TEST(ClockHost, AnAlarmRingsIsSnoozedRingsAgainAndIsStopped) {
    HostRun run(at(2026, 12, 16, 6, 59, 50, 0));
    run.host->setAlarm(1, AlarmSetting{7, 0, true});
    EXPECT_EQ(text(run.host->alarmStatus(1)), "Alarm 1 on, 7:00 AM.");
    run.run(15000);
    ASSERT_EQ(run.statuses.size(), 1u);
    EXPECT_EQ(run.statuses[0], "Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.");
    // The clock talks over its alarm, and Snooze is taken even so.
    EXPECT_TRUE(run.host->speakButton(ClockButton::SnoozeDate).empty());
    run.run(2000);
    ASSERT_EQ(run.statuses.size(), 2u);
    EXPECT_EQ(run.statuses[1], "Alarm 1 snoozed. Alt+O cancels it.");
    run.run(9 * 60 * 1000);
    ASSERT_EQ(run.statuses.size(), 3u);
    EXPECT_EQ(run.statuses[2], "Alarm 1 is ringing again. Alt+O stops it, Alt+D snoozes.");
    run.say(run.host->stopAlarm());
    run.run(3000);
    ASSERT_EQ(run.statuses.size(), 4u);
    EXPECT_EQ(run.statuses[3], "Alarm 1 stopped. It rings again tomorrow at 7:00 AM.");
    // Stopping it once leaves it on for tomorrow.
    EXPECT_TRUE(readClockAlarm(run.host->readRam(), 1).on);
    EXPECT_TRUE(run.host->settings().alarm1_on);
    EXPECT_EQ(text(run.host->stopAlarm()), "No alarm is ringing or snoozed.");
}

// A snooze cancelled after midnight for an alarm late in the evening rings
// again that same day; the report takes Windows' facts as they are given.
TEST(ClockHost, ACancelledSnoozeSaysWhenItRingsAgainAndTheReportTakesWindowsFacts) {
    HostRun run(at(2026, 12, 16, 23, 57, 50, 0), "{\"power_up_garbage\": false}");
    run.host->setAlarm(1, AlarmSetting{23, 58, true});
    run.host->setAlarm(2, AlarmSetting{0, 30, true});
    run.run(12000);
    run.say(run.host->speakButton(ClockButton::SnoozeDate));
    run.run(150000); // past midnight
    run.say(run.host->stopAlarm());
    ASSERT_EQ(run.statuses.size(), 3u);
    EXPECT_EQ(run.statuses[1], "Alarm 1 snoozed. Alt+O cancels it.");
    EXPECT_EQ(run.statuses[2], "Snoozed alarm 1 cancelled. It rings again today at 11:58 PM.");
    run.run(2000);

    ReportFacts facts;
    facts.wakeOnMains = 1;
    facts.wakeOnBattery = 1;
    facts.wakeTimerRefused = true;
    facts.hotkeysNotHad = {Messages::hotkeyTaken(u"Ctrl+Alt+Shift+T", u"Speak time")};
    facts.startsWithWindows = 0;
    EXPECT_EQ(text(run.host->clockReport(facts)),
              "The display shows 12:00, AL1, AL2. Windows does not let Quillomat wake this "
              "computer: an alarm rings only while the computer is awake. Alarm 1 on, 11:58 PM. "
              "Alarm 2 on, 12:30 AM. Next alarm: alarm 2, today at 12:30 AM, in 29 minutes. Sound "
              "on, volume 80 percent. Chime off, announce off. Following the PC clock. Backup "
              "battery good. Ctrl+Alt+Shift+T is taken by another program: Speak time has no "
              "global hotkey. Quillomat does not start with Windows.");

    // The mains off with no backup battery: the clock is off.
    run.host->setClockSetting(ClockSetting::BackupBattery, 2);
    run.host->setWakeForAlarms(false);
    run.say(run.host->powerFailure(false));
    run.run(2000);
    facts = ReportFacts{};
    facts.startsWithWindows = 1;
    EXPECT_EQ(text(run.host->clockReport(facts)),
              "The display shows 12:00, AL1, AL2, BATTERY. Power failure, and there's no backup "
              "battery: the clock forgets its time and alarms until they are put back. Wake the "
              "computer for alarms is off: an alarm "
              "rings only while the computer is awake. Alarm 1 on, 11:58 PM. Alarm 2 on, 12:30 "
              "AM. Next alarm: alarm 2, today at 12:30 AM, in 29 minutes. Sound on, volume 80 "
              "percent. Chime off, announce off. Following the PC clock. Global hotkeys on. "
              "Quillomat starts with Windows.");
}

// A tick that finds nothing new builds no text, also while an alarm that
// is on cannot be heard (its warning told once).
TEST(ClockHost, TheTickBuildsNoTextWhileNothingChanges) {
    HostRun run(at(2026, 12, 16, 6, 30, 10, 0),
                "{\"power_up_garbage\": false, \"volume\": 0, \"alarm1_hour\": 7, "
                "\"alarm1_minute\": 0, \"alarm1_on\": true}");
    run.run(3000);
    run.driver->ticking = false;
    TickOutcome outcome = run.host->clockTick();
    AllocationCounter allocations;
    for (int i = 0; i < 5; ++i) {
        outcome = run.host->clockTick();
    }
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_TRUE(outcome.notices.empty() && outcome.alarmStatus.empty());
}

// The computer is woken for the next alarm that is on, as the clock keeps
// time: the due time is given by the tick when it changes, again after the
// PC's clock moved, and is 0 with waking off or no alarm on.
TEST(ClockHost, TheTickSaysWhenToWakeTheComputer) {
    // The clock set 30 minutes ahead of the PC (Follow PC clock off), at
    // 23:40 by the clock; alarm 2 at 0:10 is due across midnight, before
    // alarm 1 at 6:45.
    HostRun run(at(2026, 12, 16, 23, 10, 0, 0),
                "{\"power_up_garbage\": false, \"follow_pc_clock\": false, "
                "\"offset_seconds\": 1800, \"alarm1_hour\": 6, \"alarm1_minute\": 45, "
                "\"alarm1_on\": true, \"alarm2_hour\": 0, \"alarm2_minute\": 10, "
                "\"alarm2_on\": true}");
    run.driver->ticking = false;
    run.run(2000);
    TickOutcome outcome = run.host->clockTick();
    EXPECT_TRUE(outcome.wakeChanged);
    EXPECT_EQ(outcome.wakeAtPcMs, at(2026, 12, 16, 23, 40, 0, 0));
    EXPECT_FALSE(run.host->clockTick().wakeChanged);

    // Alarm 2 off: alarm 1 at 6:45 by the clock, 6:15 on the PC.
    run.host->setAlarm(2, AlarmSetting{0, 10, false});
    outcome = run.host->clockTick();
    EXPECT_TRUE(outcome.wakeChanged);
    EXPECT_EQ(outcome.wakeAtPcMs, at(2026, 12, 17, 6, 15, 0, 0));

    // The PC's clock moved: the same time is given again.
    run.host->resyncSoon(false);
    outcome = run.host->clockTick();
    EXPECT_TRUE(outcome.wakeChanged);
    EXPECT_EQ(outcome.wakeAtPcMs, at(2026, 12, 17, 6, 15, 0, 0));

    run.host->setWakeForAlarms(false);
    outcome = run.host->clockTick();
    EXPECT_TRUE(outcome.wakeChanged);
    EXPECT_EQ(outcome.wakeAtPcMs, 0);
    std::ifstream saved(run.folder / "settings.json");
    const std::string file((std::istreambuf_iterator<char>(saved)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("\"wake_for_alarms\": false"), std::string::npos);
}

// -------------------------------------------------------- power and reset

TEST(ClockHost, PowerFailureWithoutABatteryAndReset) {
    const struct {
        const char* name;
        bool powerFailure;
    } cases[] = {{"power failure, no battery", true}, {"reset", false}};
    for (const auto& c : cases) {
        HostRun run(at(2026, 12, 16, 7, 5, 0, 0),
                    "{\"backup_battery\": \"missing\", \"alarm2_hour\": 19, "
                    "\"alarm2_minute\": 30, \"alarm2_on\": true}");
        run.run(2000);
        run.say(run.host->pauseTimeSync());
        // The host's tick brings the mains back, and puts the time and
        // settings back after a reset.
        if (c.powerFailure) {
            run.say(run.host->powerFailure());
            run.run(ClockHost::kPowerBackMs + 400);
            run.run(ClockHost::kPutBackMs);
        } else {
            run.say(run.host->resetClock());
            run.run(ClockHost::kPutBackMs - 400);
        }
        // Wiped: no alarm, no time of ours.
        EXPECT_FALSE(readClockAlarm(run.host->readRam(), 2).on) << c.name;
        if (c.powerFailure) {
            run.say(run.host->putBack());
        } else {
            run.run(800);
        }
        run.run(1000);
        const AlarmSetting alarm = readClockAlarm(run.host->readRam(), 2);
        EXPECT_TRUE(alarm.on && alarm.hour == 19 && alarm.minute == 30) << c.name;
        EXPECT_NEAR(static_cast<double>(run.clockMs() - run.pcNowMs()), 0.0, 1000.0) << c.name;
        run.say(run.host->resumeTimeSync());
        const std::vector<std::string> expected =
            c.powerFailure
                ? std::vector<std::string>{"Time sync paused while Experiments is open.",
                                           "Power failure, and there's no backup battery. Power "
                                           "comes back in 3 "
                                           "seconds.",
                                           "Mains power is back. With no backup battery the clock "
                                           "forgot everything. "
                                           "Put back time and settings, or close Experiments, to "
                                           "restore them.",
                                           // Experiments keeps the sync paused: the wiped
                                           // clock blinks until the time is put back.
                                           "The clock's time is not set: its display blinks "
                                           "until you set it.",
                                           "Time, date, alarms, chime and announce put back. Time "
                                           "sync stays paused "
                                           "until Experiments is closed.",
                                           "Experiments closed. Time sync is back on and the "
                                           "clock's settings were put "
                                           "back."}
                : std::vector<std::string>{
                      "Time sync paused while Experiments is open.",
                      "Clock reset, as if plugged in with no battery. Time and settings come "
                      "back in 2 seconds.",
                      "Time and settings put back after the reset.",
                      "Experiments closed. Time sync is back on and the clock's settings were put "
                      "back."};
        EXPECT_EQ(run.statuses, expected) << c.name;
        // Nothing the wipe did reached the settings.
        EXPECT_TRUE(run.host->settings().alarm2_on) << c.name;
    }
}

} // namespace

// ----------------------------------------------------- the clock's time moves

// The PC's local time in a time zone with daylight saving, from a UTC start
// and the wall time: what the PC's clock shows across a change.
class ZoneClock {
  public:
    ZoneClock(const char* zone, int64_t utcStartSeconds) : utcStart_(utcStartSeconds) {
        const char* old = std::getenv("TZ");
        hadZone_ = old != nullptr;
        if (old) {
            oldZone_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneClock() {
        if (hadZone_) {
            setenv("TZ", oldZone_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    int64_t localMs(int64_t wallMs) const {
        const time_t seconds = static_cast<time_t>(utcStart_ + wallMs / 1000);
        std::tm local{};
        localtime_r(&seconds, &local);
        return at(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(wallMs % 1000));
    }

  private:
    int64_t utcStart_;
    bool hadZone_ = false;
    std::string oldZone_;
};

// Seconds since 1970 of a UTC date and time.
int64_t utcSeconds(int year, int month, int day, int hour, int minute) {
    return (at(year, month, day, hour, minute, 0, 0) - at(1970, 1, 1, 0, 0, 0, 0)) / 1000;
}

int count(const std::vector<std::string>& statuses, const std::string& piece) {
    return static_cast<int>(std::count_if(statuses.begin(), statuses.end(), [&](const auto& s) {
        return s.find(piece) != std::string::npos;
    }));
}

// A ring that a wipe of the clock's memory ends rings again once the time
// and settings are put back, and its end is never told as a stop or a
// give-up; with a good battery it simply rings on.
TEST(ClockHost, ARingCutByAWipeRingsAgain) {
    enum class Cut { PowerFailure, PowerFailureWithExperiments, Reset };
    const struct {
        const char* name;
        const char* battery;
        Cut cut;
        int atSecond; // after 6:59:50
        bool ringsAgain;
    } cases[] = {
        {"power failure while ringing", "missing", Cut::PowerFailure, 30, true},
        {"power failure across the alarm's minute", "missing", Cut::PowerFailure, 8, true},
        {"power failure with Experiments open", "missing", Cut::PowerFailureWithExperiments, 30,
         true},
        {"the Experiments window's reset", "good", Cut::Reset, 30, true},
        {"power failure with a good battery", "good", Cut::PowerFailure, 30, false},
    };
    for (const auto& c : cases) {
        HostRun run(at(2026, 12, 17, 6, 59, 50, 0),
                    std::string("{\"backup_battery\": \"") + c.battery +
                        "\", \"alarm1_hour\": 7, \"alarm1_minute\": 0, \"alarm1_on\": true}");
        run.run(c.atSecond * 1000);
        if (c.cut == Cut::Reset) {
            run.say(run.host->pauseTimeSync());
            run.say(run.host->resetClock());
            run.run(ClockHost::kPutBackMs + 400);
        } else if (c.cut == Cut::PowerFailureWithExperiments) {
            run.say(run.host->pauseTimeSync());
            run.say(run.host->powerFailure());
            run.run(ClockHost::kPowerBackMs + 400);
            run.say(run.host->putBack());
        } else {
            run.say(run.host->powerFailure());
            run.run(ClockHost::kPowerBackMs + 400);
        }
        run.run(5000);
        EXPECT_NE(ringingAlarm(run.host->readRam()[ClockCell::kAlarmSounding]), 0) << c.name;
        EXPECT_EQ(count(run.statuses, "Alarm 1 rings again: the "), c.ringsAgain ? 1 : 0)
            << c.name;
        EXPECT_EQ(count(run.statuses, "gave up"), 0) << c.name;
        EXPECT_EQ(count(run.statuses, "stopped."), 0) << c.name;
        EXPECT_EQ(count(run.statuses, "Alarm 1 is ringing."), 1) << c.name; // chirping, if off
        EXPECT_NEAR(static_cast<double>(run.clockMs() - run.pcNowMs()), 0.0, 1000.0) << c.name;
    }
}

// A ring does not outlast its hour as the clock keeps time: a sleep past
// it ends the ring at the wake, told with when it gave up; a shorter one
// leaves it ringing.
TEST(ClockHost, ARingEndsWithItsHourAcrossASleep) {
    const struct {
        int64_t sleepMs;
        bool ringsOn;
    } cases[] = {{2 * 3600000, false}, {600000, true}, {3599000 - 4000, true}};
    for (const auto& c : cases) {
        HostRun run(at(2026, 12, 17, 6, 59, 50, 0),
                    "{\"alarm1_hour\": 7, \"alarm1_minute\": 0, \"alarm1_on\": true}");
        run.run(14000); // ringing since 7:00
        run.driver->sleep(c.sleepMs);
        run.run(3000);
        EXPECT_EQ(ringingAlarm(run.host->readRam()[ClockCell::kAlarmSounding]) != 0, c.ringsOn)
            << c.sleepMs;
        EXPECT_EQ(count(run.statuses, "Alarm 1 rang at 7:00 AM while the computer was asleep and "
                                      "gave up at 8:00 AM."),
                  c.ringsOn ? 0 : 1)
            << c.sleepMs;
        EXPECT_EQ(count(run.statuses, "stopped"), 0) << c.sleepMs;
        EXPECT_TRUE(readClockAlarm(run.host->readRam(), 1).on) << "on for tomorrow";
    }
}

TEST(ClockHost, AMoveOfThePcClockOverAnAlarmRingsItOrTellsIt) {
    enum class Move { Sleep, SetClock, Stall };
    const struct {
        const char* name;
        int64_t start; // the PC's time
        int alarm, hour, minute;
        Move move;
        int64_t moveMs; // after 2 s
        const char* told;
        bool rings;
    } cases[] = {
        {"asleep 6:50 to 7:30", at(2026, 12, 17, 6, 49, 58, 0), 1, 7, 0, Move::Sleep, 40 * 60000,
         "Alarm 1 was due at 7:00 AM while the computer was asleep; it is ringing now. Alt+O "
         "stops it, Alt+D snoozes.",
         true},
        {"asleep 6:50 to 8:30", at(2026, 12, 17, 6, 49, 58, 0), 1, 7, 0, Move::Sleep, 100 * 60000,
         "Alarm 1 at 7:00 AM was missed: the computer's clock moved from 6:50 AM to 8:30 AM.",
         false},
        {"clock set forward over alarm 2", at(2026, 12, 17, 6, 54, 58, 0), 2, 7, 10, Move::SetClock,
         25 * 60000,
         "Alarm 2 was due at 7:10 AM when the computer's clock moved from 6:55 AM to 7:20 AM; "
         "it is ringing now.",
         true},
        {"a 1.5 s stall across the minute", at(2026, 12, 17, 6, 59, 56, 500), 1, 7, 0, Move::Stall,
         1600, "Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.", true},
    };
    for (const auto& c : cases) {
        HostRun run(c.start);
        run.host->setAlarm(c.alarm, AlarmSetting{c.hour, c.minute, true});
        run.run(2000);
        switch (c.move) {
        case Move::Sleep:
            run.driver->sleep(c.moveMs);
            break;
        case Move::SetClock:
            run.driver->movePcClock(c.moveMs);
            break;
        case Move::Stall:
            run.run(c.moveMs, c.moveMs * 1000); // one block in all that time
            break;
        }
        run.run(5000);
        EXPECT_EQ(count(run.statuses, c.told), 1)
            << c.name << ": " << ::testing::PrintToString(run.statuses);
        EXPECT_EQ(ringingAlarm(run.host->readRam()[ClockCell::kAlarmSounding]),
                  c.rings ? c.alarm : 0)
            << c.name;
        // Whatever happened, the clock ends on the PC's time.
        EXPECT_NEAR(static_cast<double>(run.clockMs() - run.pcNowMs()), 0.0, 1000.0) << c.name;
        EXPECT_TRUE(c.alarm == 1 ? run.host->settings().alarm1_on : run.host->settings().alarm2_on)
            << c.name;
    }
}

TEST(ClockHost, DaylightSavingChangesRingAnAlarmOnce) {
    const struct {
        const char* zone;
        int64_t utcStart; // a little before the change
        int hour, minute; // the alarm
        int64_t runMs;
        const char* told; // said when the change skips the alarm
    } cases[] = {
        // Spring: 2:00 becomes 3:00; the alarm at 2:30 never comes that day.
        {"Europe/Berlin", utcSeconds(2027, 3, 28, 0, 59), 2, 30, 3 * 60000,
         "Alarm 1 was due at 2:30 AM when the computer's clock moved from 2:00 AM to 3:00 AM; it "
         "is ringing now."},
        {"America/New_York", utcSeconds(2027, 3, 14, 6, 59), 2, 30, 3 * 60000,
         "Alarm 1 was due at 2:30 AM when the computer's clock moved from 2:00 AM to 3:00 AM; it "
         "is ringing now."},
        // Autumn: 3:00 becomes 2:00 (1:00 in New York) again; the alarm in
        // the hour that comes twice rings the first time only.
        {"Europe/Berlin", utcSeconds(2027, 10, 31, 0, 29), 2, 30, 70 * 60000, nullptr},
        {"America/New_York", utcSeconds(2027, 11, 7, 5, 29), 1, 30, 70 * 60000, nullptr},
    };
    for (const auto& c : cases) {
        const ZoneClock zone(c.zone, c.utcStart);
        HostRun run(zone.localMs(0), "", 0,
                    [&zone](int64_t wallMs) { return zone.localMs(wallMs); });
        run.host->setAlarm(1, AlarmSetting{c.hour, c.minute, true});
        int rang = 0;
        int last = 0;
        for (int64_t ms = 0; ms < c.runMs; ms += 1000) {
            run.run(1000);
            const int now = ringingAlarm(run.host->readRam()[ClockCell::kAlarmSounding]);
            if (now == 1 && last == 0) {
                ++rang;
                run.say(run.host->stopAlarm()); // the user gets up
            }
            last = now;
        }
        const std::string name = std::string(c.zone) + (c.told ? " spring" : " autumn");
        EXPECT_EQ(rang, 1) << name << ": " << ::testing::PrintToString(run.statuses);
        if (c.told) {
            EXPECT_EQ(count(run.statuses, c.told), 1)
                << name << ": " << ::testing::PrintToString(run.statuses);
        }
        EXPECT_EQ(count(run.statuses, "Alarm 1 stopped."), 1) << name;
        // The alarm is on for tomorrow, in the clock and the settings.
        EXPECT_TRUE(readClockAlarm(run.host->readRam(), 1).on) << name;
        EXPECT_TRUE(run.host->settings().alarm1_on) << name;
        EXPECT_NEAR(static_cast<double>(run.clockMs() - run.pcNowMs()), 0.0, 1000.0) << name;
    }
}

TEST(ClockHost, PowerFailureWithoutABatteryWhileExperimentsClosesAtOnce) {
    // The power comes back after the window has put everything back and
    // resumed the sync: the wiped memory must never become the settings.
    const std::string file =
        "{\"backup_battery\": \"missing\", \"alarm1_hour\": 6, \"alarm1_minute\": 45, "
        "\"alarm1_on\": true, \"chime\": \"every hour\"}";
    HostRun run(at(2026, 12, 16, 7, 5, 0, 0), file);
    run.run(2000);
    run.say(run.host->pauseTimeSync());
    run.say(run.host->powerFailure());
    run.run(200);
    run.say(run.host->resumeTimeSync());
    run.run(ClockHost::kPowerBackMs); // the tick brings the mains back
    run.run(3000);
    EXPECT_EQ(run.statuses.back(),
              "Mains power is back. With no backup battery the clock forgot everything, so its "
              "time and settings were put back.");
    EXPECT_TRUE(run.host->settings().alarm1_on);
    EXPECT_EQ(run.host->settings().alarm1_hour, 6);
    EXPECT_EQ(run.host->settings().chime, 3);
    const AlarmSetting alarm = readClockAlarm(run.host->readRam(), 1);
    EXPECT_TRUE(alarm.on && alarm.hour == 6 && alarm.minute == 45);
    EXPECT_EQ(run.host->readRam()[ClockCell::kChime], 3);
    Settings saved;
    ASSERT_EQ(saved.loadFile(run.host->settingsPath), SettingsFile::Loaded);
    EXPECT_TRUE(saved.alarm1_on);
    EXPECT_EQ(saved.chime, 3);
    EXPECT_NEAR(static_cast<double>(run.clockMs() - run.pcNowMs()), 0.0, 1000.0);
}

TEST(ClockHost, AnAlarmThatCannotBeHeardIsTold) {
    HostRun run(at(2026, 12, 16, 7, 5, 0, 0), "{\"alarm2_on\": true, \"volume\": 0}");
    EXPECT_EQ(text(run.host->firstStatus(true, false)),
              "Ready. Following the PC clock. Alarm 2 is on, but the volume is 0: it will ring "
              "silently.");
    run.run(1000);
    EXPECT_TRUE(run.statuses.empty());
    // Each change that leaves an alarm unheard is told once; an alarm set
    // says it at once.
    run.host->setAlarm(1, AlarmSetting{7, 30, true});
    run.say(run.host->alarmStatus(1));
    run.run(1000);
    run.host->setVolume(50, true);
    run.run(1000);
    run.host->setClockSetting(ClockSetting::ClockVolumeSlider, 0);
    run.run(1000);
    run.driver->setSoundDevice(false);
    run.run(1000);
    run.driver->setSoundDevice(true);
    run.run(1000);
    run.driver->audioFails(); // the audio thread gave up
    run.run(1000);
    const std::vector<std::string> expected = {
        "Alarm 1 on, 7:30 AM. Alarms 1 and 2 are on, but the volume is 0: they will ring "
        "silently.",
        "Alarms 1 and 2 are on, but the clock's volume slider is 0: they will ring silently.",
        "No sound device: Quillomat cannot be heard. It keeps trying.",
        "Alarms 1 and 2 are on, but there is no sound device: they will ring silently.",
        "The sound device is back: Quillomat can be heard again.",
        "Alarms 1 and 2 are on, but the clock's volume slider is 0: they will ring silently.",
        "The clock has stopped: Quillomat ran out of memory. Its alarms will not ring until "
        "Quillomat is closed and started again.",
    };
    EXPECT_EQ(run.statuses, expected);
}
