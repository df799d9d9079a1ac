/*
 * Checks how a Settings record is written as text, read back from text that people may have edited
 * by hand, and kept in files. The first tests work in memory: text goes through loadFromText, and
 * the resulting record, or the list of guesses the reader made on the way, is compared with a
 * table. The later ones use a temporary folder and look at what saving and loading do to real
 * files, above all that a failed save or load leaves the old file or record as it was. Generated
 * records close the circle from writer to reader.
 */
#include "settings/settings.h"

#include "platform/folders.h"

#include "platform/folders.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The text of a default record: two spaces of indent, keys in this order, a comma after each
// member but the last, and a line break after the closing brace. A new setting, a changed default
// or a different order needs the same change here.
const char* const kDefaultFile = "{\n"
                                 "  \"rom_folder\": \"\",\n"
                                 "  \"follow_pc_clock\": true,\n"
                                 "  \"offset_seconds\": 0,\n"
                                 "  \"alarm1_hour\": 0,\n"
                                 "  \"alarm1_minute\": 0,\n"
                                 "  \"alarm1_on\": false,\n"
                                 "  \"alarm2_hour\": 0,\n"
                                 "  \"alarm2_minute\": 0,\n"
                                 "  \"alarm2_on\": false,\n"
                                 "  \"chime\": \"off\",\n"
                                 "  \"announce\": \"off\",\n"
                                 "  \"volume\": 80,\n"
                                 "  \"clock_volume_slider\": 100,\n"
                                 "  \"amplifier_hiss\": false,\n"
                                 "  \"make_up_volume\": true,\n"
                                 "  \"power_up_garbage\": true,\n"
                                 "  \"start_in_system_tray\": false,\n"
                                 "  \"backup_battery\": \"good\",\n"
                                 "  \"short_pitch\": false,\n"
                                 "  \"speak_slow\": false,\n"
                                 "  \"energy_offset\": 0,\n"
                                 "  \"speech_clock_khz\": 640,\n"
                                 "  \"global_hotkeys\": true,\n"
                                 "  \"wake_for_alarms\": true,\n"
                                 "  \"large_display_x\": 0,\n"
                                 "  \"large_display_y\": 0,\n"
                                 "  \"large_display_width\": 0,\n"
                                 "  \"large_display_height\": 0,\n"
                                 "  \"start_menu_shortcut\": false\n"
                                 "}\n";

TEST(Settings, DefaultFileByteForByte) {
    EXPECT_EQ(Settings().toText(), kDefaultFile);
}

// Accepted text resets the record: a key it leaves out takes its default, except the ROM folder,
// which is kept. Refused text changes nothing. Odd values are read as far as they go, 7x as 7 and
// abc as 0, and a volume of 250 is held to 100. A chime of 6 is not held to 3 but comes out as 2.
TEST(Settings, Reader) {
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        std::function<void(Settings&)> expect; // applied to a default record
    };
    // The record starts with a non-default folder and offset, which only
    // their keys change.
    const Case cases[] = {
        {"empty text", "", false, nullptr},
        {"no brace", "  \"volume\": 5", false, nullptr},
        {"empty object", " {} ", true, nullptr},
        {"byte-order mark", "\xEF\xBB\xBF{\"volume\": 5}", true, [](Settings& s) { s.volume = 5; }},
        {"trailing comma", "{\"volume\": 5,}", true, [](Settings& s) { s.volume = 5; }},
        {"missing comma after a string", "{\"chime\": \"off\" \"volume\": 5}", false, nullptr},
        {"missing comma after a number swallows the next member",
         "{\"volume\": 5 \"chime\": \"every hour\"}", true, [](Settings& s) { s.volume = 5; }},
        {"volume 250", "{\"volume\": 250}", true, [](Settings& s) { s.volume = 100; }},
        {"volume -5", "{\"volume\": -5}", true, [](Settings& s) { s.volume = 0; }},
        {"volume \"70\"", "{\"volume\": \"70\"}", true, [](Settings& s) { s.volume = 70; }},
        {"volume 7x", "{\"volume\": 7x}", true, [](Settings& s) { s.volume = 7; }},
        {"volume abc", "{\"volume\": abc}", true, [](Settings& s) { s.volume = 0; }},
        {"volume overflowing", "{\"volume\": 99999999999999999999}", true,
         [](Settings& s) { s.volume = 100; }},
        {"speech clock 10", "{\"speech_clock_khz\": 10}", true,
         [](Settings& s) { s.speech_clock_khz = 40; }},
        {"speech clock 9999", "{\"speech_clock_khz\": 9999}", true,
         [](Settings& s) { s.speech_clock_khz = 3840; }},
        {"energy offset -20", "{\"energy_offset\": -20}", true,
         [](Settings& s) { s.energy_offset = -14; }},
        {"new keys",
         "{\"global_hotkeys\": false, \"wake_for_alarms\": false, "
         "\"large_display_x\": -200, \"large_display_width\": 99999}",
         true,
         [](Settings& s) {
             s.global_hotkeys = false;
             s.wake_for_alarms = false;
             s.large_display_x = -200;
             // The width is held to 32767, while the x of -200 stands as typed: a position may be
             // negative.
             s.large_display_width = 32767;
         }},
        {"the added switches read as on unless false",
         "{\"global_hotkeys\": 1, \"wake_for_alarms\": \"yes\"}", true, nullptr},
        {"an added switch that swallowed the next member",
         "{\"wake_for_alarms\": false \"volume\": 5}", true,
         [](Settings& s) { s.wake_for_alarms = false; }},
        // A file from before the Start menu shortcut keeps its default
        // (off); one with it takes it.
        {"start menu shortcut", "{\"large_display_height\": 300, \"start_menu_shortcut\": true}",
         true,
         [](Settings& s) {
             s.large_display_height = 300;
             s.start_menu_shortcut = true;
         }},
        {"a file without the start menu shortcut", "{\"large_display_height\": 300}", true,
         [](Settings& s) { s.large_display_height = 300; }},
        {"alarm clamps", "{\"alarm1_hour\": 24, \"alarm2_minute\": 60, \"alarm1_minute\": -1}",
         true, [](Settings& s) { s.alarm1_hour = 23, s.alarm2_minute = 59; }},
        {"chime every hour", "{\"chime\": \"every hour\"}", true, [](Settings& s) { s.chime = 3; }},
        {"chime Every hour", "{\"chime\": \"Every hour\"}", true, nullptr},
        {"chime 6", "{\"chime\": 6}", true, [](Settings& s) { s.chime = 2; }},
        {"announce \"2\"", "{\"announce\": \"2\"}", true, [](Settings& s) { s.announce = 2; }},
        {"battery low", "{\"backup_battery\": \"low\"}", true,
         [](Settings& s) { s.backup_battery = 1; }},
        {"battery missing", "{\"backup_battery\": \"missing\"}", true,
         [](Settings& s) { s.backup_battery = 2; }},
        {"battery Low", "{\"backup_battery\": \"Low\"}", true, nullptr},
        {"true as a string", "{\"alarm1_on\": \"true\"}", true,
         [](Settings& s) { s.alarm1_on = true; }},
        {"1 is not true", "{\"alarm1_on\": 1, \"make_up_volume\": True}", true,
         [](Settings& s) { s.make_up_volume = false; }},
        {"following the PC drops the offset",
         "{\"follow_pc_clock\": true, \"offset_seconds\": 3600}", true,
         [](Settings& s) { s.offset_seconds = 0; }},
        {"an offset when not following",
         "{\"follow_pc_clock\": false, \"offset_seconds\": -9000000000}", true,
         [](Settings& s) { s.follow_pc_clock = false, s.offset_seconds = -9000000000; }},
        {"an offset beyond the calendar is held to its span",
         "{\"follow_pc_clock\": false, \"offset_seconds\": -9300000000000000}", true,
         [](Settings& s) { s.follow_pc_clock = false, s.offset_seconds = -kOffsetSecondsLimit; }},
        {"key given twice", "{\"volume\": 5, \"volume\": 6}", true,
         [](Settings& s) { s.volume = 6; }},
        {"nested values are raw text", "{\"x\": [1, {\"a\": 2}], \"volume\": 9}", true,
         [](Settings& s) { s.volume = 9; }},
        {"escapes", "{\"rom_folder\": \"a\\\"b\\\\c\\/d\\te\\nf\\rg\\u0041\"}", true,
         [](Settings& s) { s.rom_folder = u"a\"b\\c/d\te\nfrgA"; }},
        {"\\u00e9 is one byte, not UTF-8", "{\"rom_folder\": \"caf\\u00e9\"}", true,
         [](Settings& s) { s.rom_folder = u"caf\uFFFD"; }},
        {"UTF-8 folder", "{\"rom_folder\": \"Uhr \xC3\xA9t\xC3\xA9\"}", true,
         [](Settings& s) { s.rom_folder = u"Uhr \u00e9t\u00e9"; }},
        {"unterminated string", "{\"rom_folder\": \"abc}", false, nullptr},
        {"no colon", "{\"volume\" 5}", false, nullptr},
        {"no closing brace", "{\"volume\": 5", false, nullptr},
        {"key not a string", "{volume: 5}", false, nullptr},
        {"text after the brace is ignored", "{\"volume\": 5} trailing", true,
         [](Settings& s) { s.volume = 5; }},
    };
    for (const Case& c : cases) {
        Settings loaded;
        // These differ from the defaults, so a field wrongly left alone shows: the volume of 33
        // must become 80 when accepted text gives no volume, and stay 33 when the text is refused.
        loaded.rom_folder = u"kept";
        loaded.offset_seconds = 77;
        loaded.follow_pc_clock = false;
        loaded.volume = 33;
        // Taken before the load, and replaced below for text that should be accepted. For refused
        // text it stays, so a reader that gives up half way must not have stored anything: the 5
        // of a volume whose closing brace is missing may not show.
        Settings expected = loaded;
        bool accepted = loaded.loadFromText(c.text);
        EXPECT_EQ(accepted, c.loads) << c.name;
        if (c.loads) {
            // Every key absent from the text takes its default.
            Settings defaults;
            defaults.rom_folder = u"kept";
            defaults.offset_seconds = 77;
            if (c.expect) {
                c.expect(defaults);
            }
            // Following the PC is the default, so the 77 set above comes out as 0 in any row that
            // does not turn following off. The rows that turn it off give an offset of their own.
            if (defaults.follow_pc_clock) {
                defaults.offset_seconds = 0;
            }
            expected = defaults;
        }
        EXPECT_TRUE(loaded == expected) << c.name << "\n" << loaded.toText();
    }
}

// A value runs to the next comma or the object's closing brace, so a missing comma takes the next
// member into it. With "alarm1_minute": 30 and "alarm1_on": true on the line below, the minute is
// read as 30 and the alarm stays off. The note quotes the value with its line break as one space
// and names the lost key. Values that read plainly, a number in quotes included, give no note.
TEST(Settings, EveryGuessedValueIsNotedAndTheRestIsNot) {
    // The first row is the writer's own text without its opening brace and its last two
    // characters, the closing brace and the line break, since the loop puts braces round the
    // members again.
    const struct {
        const char* name;
        std::string members;            // inside the braces
        std::vector<std::string> notes; // describeGuess of each guess, by key order
    } cases[] = {
        {"what the writer writes",
         Settings().toText().substr(1, Settings().toText().size() - 3),
         {}},
        {"plain hand edits",
         "\"alarm1_hour\": 7, \"volume\": \"70\", \"chime\": 2, "
         "\"backup_battery\": \"low\", \"energy_offset\": -3",
         {}},
        {"a missing comma after a number",
         "\n  \"alarm1_minute\": 30\n  \"alarm1_on\": true\n",
         {"alarm1_minute: \"30 \"alarm1_on\": true\" was read as 30. A comma is probably missing "
          "after it, and alarm1_on on the next line was lost: alarm 1 is off."}},
        {"two missing commas",
         "\n  \"alarm1_minute\": 30\n  \"alarm1_on\": true\n  \"alarm2_on\": true\n",
         {"alarm1_minute: \"30 \"alarm1_on\": true \"alarm2_on\": true\" was read as 30. A comma "
          "is probably missing after it, and alarm1_on and alarm2_on on the next lines were "
          "lost: alarm 1 is off and alarm 2 is off."}},
        {"a swallowed key given again on another line",
         "\"alarm1_on\": true, \"alarm1_minute\": 30\n  \"alarm1_on\": false\n",
         {"alarm1_minute: \"30 \"alarm1_on\": false\" was read as 30. A comma is probably "
          "missing after it, and alarm1_on on the next line was lost: another line gives "
          "alarm1_on, so alarm 1 is on."}},
        {"a swallowed key the program does not know",
         "\"volume\": 5\n  \"alarm1_huor\": 7",
         {"volume: \"5 \"alarm1_huor\": 7\" was read as 5. A comma is probably missing after it, "
          "and \"alarm1_huor\" on the next line was lost: it is not a setting Quillomat knows."}},
        {"keys inside a swallowed value are not members",
         "\"volume\": 5 \"x\": {\"alarm1_on\": true}",
         {"volume: \"5 \"x\": {\"alarm1_on\": true}\" was read as 5. A comma is probably missing "
          "after it, and \"x\" on the next line was lost: it is not a setting Quillomat knows."}},
        {"a folder not in quotes that swallowed the next member, told on one line",
         "\"rom_folder\": abc\n  \"volume\": 5",
         {"rom_folder: \"abc \"volume\": 5\" was read as abc \"volume\": 5. A comma is probably "
          "missing after it, and volume on the next line was lost: the volume is 80 percent."}},
        {"a run-on value with no key in it",
         "\"volume\": 5\n  6",
         {"volume: \"5 6\" was read as 5. A comma is probably missing after it, and the setting "
          "on the next line was lost."}},
        {"the added switches keep their default, on",
         "\"wake_for_alarms\": 1, \"global_hotkeys\": \"yes\"",
         {"global_hotkeys: \"yes\" was read as true.", "wake_for_alarms: \"1\" was read as true."}},
        {"an added switch that swallowed the next member is still read as typed",
         "\"wake_for_alarms\": false\n  \"global_hotkeys\": false",
         {"wake_for_alarms: \"false \"global_hotkeys\": false\" was read as false. A comma is "
          "probably missing after it, and global_hotkeys on the next line was lost: the global "
          "hotkeys are on."}},
        {"bools that are not true or false",
         "\"alarm1_on\": True, \"alarm2_on\": 1",
         {"alarm1_on: \"True\" was read as false.", "alarm2_on: \"1\" was read as false."}},
        {"a misspelt key",
         "\"alarm1_huor\": 7",
         {"\"alarm1_huor\" is not a setting Quillomat knows (a misspelt name?), so it was "
          "ignored."}},
        {"numbers that are not plain or out of range",
         "\"volume\": \"loud\", \"alarm1_hour\": 25, \"alarm2_minute\": 7x, "
         "\"speech_clock_khz\": 1e3",
         {"alarm1_hour: \"25\" was read as 23.", "alarm2_minute: \"7x\" was read as 7.",
          "speech_clock_khz: \"1e3\" was read as 40.", "volume: \"loud\" was read as 0."}},
        {"words it does not know",
         "\"chime\": \"Every hour\", \"announce\": 6, \"backup_battery\": \"Low\"",
         {"announce: \"6\" was read as every 30 minutes.",
          "backup_battery: \"Low\" was read as good.", "chime: \"Every hour\" was read as off."}},
    };
    for (const auto& c : cases) {
        Settings loaded;
        std::vector<SettingsGuess> guesses;
        ASSERT_TRUE(loaded.loadFromText("{" + c.members + "}", &guesses)) << c.name;
        std::vector<std::string> notes;
        for (const SettingsGuess& guess : guesses) {
            notes.push_back(describeGuess(guess));
        }
        // Whole lists are compared, so a note too many fails as a missing one does. The order
        // counts too: it is by key, not by place in the text, so global_hotkeys comes before
        // wake_for_alarms though it was typed after it.
        EXPECT_EQ(notes, c.notes) << c.name;
    }
}

// For each key of the file, a missing comma before it: the message names it
// and says what the program now uses in its place.
TEST(Settings, ASwallowedKeyIsNamedWithWhatFollows) {
    // The outcomes depend on the member that swallows the key, for most rows "alarm1_minute": 30.
    // Alarm 1 with its hour lost is therefore set for 12:30 AM, from hour 0 and minute 30, while
    // alarm 2, with neither hour nor minute read, shows 12:00 AM. A lost offset leaves the clock
    // following the PC, the default.
    const struct {
        const char* key;
        const char* value; // as typed on the swallowed line
        const char* follows;
    } cases[] = {
        {"rom_folder", "\"C:\\\\ROMs\"", "no ROM folder is remembered"},
        {"follow_pc_clock", "false", "the clock follows the PC clock"},
        {"offset_seconds", "3600", "the clock follows the PC clock"},
        {"alarm1_hour", "7", "alarm 1 is set for 12:30 AM"},
        {"alarm1_minute", "45", "alarm 1 is set for 12:00 AM"},
        {"alarm1_on", "true", "alarm 1 is off"},
        {"alarm2_hour", "18", "alarm 2 is set for 12:00 AM"},
        {"alarm2_minute", "15", "alarm 2 is set for 12:00 AM"},
        {"alarm2_on", "true", "alarm 2 is off"},
        {"chime", "\"every hour\"", "the clock does not chime"},
        {"announce", "\"every 15 minutes\"", "the time is not announced"},
        {"volume", "20", "the volume is 80 percent"},
        {"clock_volume_slider", "50", "the clock volume slider is at 100 percent"},
        {"amplifier_hiss", "true", "amplifier hiss is off"},
        {"make_up_volume", "false", "make up volume is on"},
        {"power_up_garbage", "false", "speech chip garbage at power-up is on"},
        {"start_in_system_tray", "true", "Quillomat does not start in the system tray"},
        {"backup_battery", "\"missing\"", "the backup battery is good"},
        {"short_pitch", "true", "the short pitch period is off"},
        {"speak_slow", "true", "speak slow is off"},
        {"energy_offset", "-3", "the energy offset is 0"},
        {"speech_clock_khz", "320", "the speech chip clock is 640 kilohertz"},
        {"global_hotkeys", "false", "the global hotkeys are on"},
        {"wake_for_alarms", "false", "the computer is woken for alarms"},
        {"start_menu_shortcut", "true", "Quillomat is not in the Start menu"},
        {"large_display_x", "40", "the Large display window opens at its usual place and size"},
        {"large_display_y", "50", "the Large display window opens at its usual place and size"},
        {"large_display_width", "700",
         "the Large display window opens at its usual place and size"},
        {"large_display_height", "300",
         "the Large display window opens at its usual place and size"},
    };
    // Every key the writer writes is in the table.
    std::map<std::string, std::string> written;
    // The writer's own output supplies the list of keys, so a setting that is added to the file
    // fails here until it has a row above.
    ASSERT_TRUE(parseSettingsJson(Settings().toText(), written));
    std::set<std::string> covered;
    for (const auto& c : cases) {
        covered.insert(c.key);
    }
    for (const auto& [key, value] : written) {
        EXPECT_EQ(covered.count(key), 1u) << key;
    }
    for (const auto& c : cases) {
        // The minute swallows the key, or for the minute itself the volume.
        const std::string before =
            std::string(c.key) == "alarm1_minute" ? "\"volume\": 80" : "\"alarm1_minute\": 30";
        const std::string text = "{\n  " + before + "\n  \"" + c.key + "\": " + c.value + "\n}\n";
        Settings loaded;
        std::vector<SettingsGuess> guesses;
        ASSERT_TRUE(loaded.loadFromText(text, &guesses)) << c.key;
        // One missing comma gives one guess, filed under the key that swallowed, with no second
        // one for the lost key. The check is fatal because guesses[0] is read below.
        ASSERT_EQ(guesses.size(), 1u) << c.key;
        const std::string lost = std::string(c.key) + " on the next line was lost: " + c.follows;
        const std::string note = describeGuess(guesses[0]);
        // The first " and " of the note is the one after "missing after it,", since the typed text
        // quoted before it has none. Skipping its 5 characters leaves the part that depends on the
        // row.
        EXPECT_EQ(note.substr(note.find(" and ") + 5), lost + ".") << c.key;
        // The short form is the swallowing key with the same words in brackets and no full stop:
        // alarm1_minute (alarm1_on on the next line was lost: alarm 1 is off).
        EXPECT_EQ(describeGuessedKey(guesses[0]), guesses[0].key + " (" + lost + ")") << c.key;
    }
    // What follows is what the record now holds: the rest of the Large
    // display's place, a swallowed key the file gives again elsewhere.
    const struct {
        // These members stand on one line, yet the message says next line, or next lines when two
        // keys are lost: the wording goes by the number of swallowed keys, not by line breaks.
        const char* members;
        // A lost key that stands elsewhere in the text keeps that other value, and the message
        // says so: hour 19 with minute 5 gives 7:05 PM, not the lost 7. Two lost keys with the
        // same outcome tell it once, as the hour and minute of alarm 1 do.
        const char* lost;
    } more[] = {
        {"\"large_display_width\": 700, \"large_display_height\": 300, "
         "\"alarm1_minute\": 30 \"large_display_x\": 40",
         "large_display_x on the next line was lost: the Large display window opens at the left "
         "edge of the screen"},
        {"\"large_display_width\": 700, \"large_display_height\": 300, \"large_display_x\": 9, "
         "\"large_display_y\": 20, \"alarm1_minute\": 30 \"large_display_x\": 40",
         "large_display_x on the next line was lost: another line gives large_display_x, so the "
         "Large display window opens 9 pixels from the left edge of the screen"},
        {"\"large_display_width\": 700, \"alarm1_minute\": 30 \"large_display_height\": 300",
         "large_display_height on the next line was lost: the Large display window opens at its "
         "usual place and size"},
        {"\"large_display_width\": 700, \"large_display_height\": 300, "
         "\"volume\": 30 \"large_display_width\": 800",
         "large_display_width on the next line was lost: another line gives large_display_width, "
         "so the Large display window opens 700 by 300 pixels"},
        {"\"follow_pc_clock\": false, \"alarm1_minute\": 30 \"offset_seconds\": 60",
         "offset_seconds on the next line was lost: the clock shows the PC's time"},
        {"\"follow_pc_clock\": false, \"offset_seconds\": 60, \"alarm1_minute\": 30 "
         "\"offset_seconds\": 120",
         "offset_seconds on the next line was lost: another line gives offset_seconds, so the "
         "clock keeps its own time, apart from the PC's"},
        {"\"rom_folder\": \"C:\\\\ROMs\", \"volume\": 30 \"rom_folder\": \"D:\\\\\"",
         "rom_folder on the next line was lost: another line gives rom_folder, so the ROM folder "
         "is C:\\ROMs"},
        {"\"alarm1_hour\": 19, \"alarm1_minute\": 5 \"alarm1_hour\": 7",
         "alarm1_hour on the next line was lost: another line gives alarm1_hour, so alarm 1 is "
         "set for 7:05 PM"},
        {"\"alarm1_minute\": 30 \"alarm1_hour\": 7 \"alarm1_on\": true",
         "alarm1_hour and alarm1_on on the next lines were lost: alarm 1 is set for 12:30 AM and "
         "alarm 1 is off"},
        {"\"alarm1_minute\": 30 \"alarm1_hour\": 7 \"alarm1_minute\": 30",
         "alarm1_hour and alarm1_minute on the next lines were lost: alarm 1 is set for 12:30 AM"},
    };
    for (const auto& c : more) {
        Settings loaded;
        std::vector<SettingsGuess> guesses;
        ASSERT_TRUE(loaded.loadFromText(std::string("{") + c.members + "}", &guesses)) << c.members;
        ASSERT_EQ(guesses.size(), 1u) << c.members;
        const std::string note = describeGuess(guesses[0]);
        EXPECT_EQ(note.substr(note.find(" and ") + 5), std::string(c.lost) + ".") << c.members;
    }
}

// The Large display window opens at a saved place only when it was placed
// and is not smaller than the window's smallest useful size.
TEST(Settings, ALargeDisplaySizeUnderTheSmallestUsefulSizeIsNotUsed) {
    // Both sides must reach their minimum, and the minimum itself is enough: two rows are one
    // short in a single side and exact in the other. Width and height 0 are the defaults, which is
    // how a window that was not placed is stored.
    const struct {
        int width, height;
        bool placed;
    } cases[] = {
        {0, 0, false},
        {1, 1, false},
        {kLargeDisplayMinWidth - 1, kLargeDisplayMinHeight, false},
        {kLargeDisplayMinWidth, kLargeDisplayMinHeight - 1, false},
        {kLargeDisplayMinWidth, kLargeDisplayMinHeight, true},
        {700, 300, true},
    };
    for (const auto& c : cases) {
        Settings loaded;
        // A size that is too small is not a reading error. The text loads in each row, and it is
        // largeDisplayPlaced that turns the size down.
        ASSERT_TRUE(loaded.loadFromText("{\"large_display_x\": 40, \"large_display_y\": 50, "
                                        "\"large_display_width\": " +
                                        std::to_string(c.width) + ", \"large_display_height\": " +
                                        std::to_string(c.height) + "}"));
        EXPECT_EQ(loaded.largeDisplayPlaced(), c.placed) << c.width << " x " << c.height;
    }
}

// Gives a test an empty folder of its own under the system's temporary folder, and removes it with
// whatever the test left there. The random number in the name keeps test processes that run at the
// same time out of each other's files.
class SettingsFiles : public ::testing::Test {
  protected:
    fs::path folder;
    void SetUp() override {
        std::random_device random;
        folder = fs::temp_directory_path() / ("quill_settings_" + std::to_string(random()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::u16string path(const char* name) const { return utf16FromUtf8((folder / name).string()); }
    // Read in binary so that line ends and UTF-8 bytes compare exactly. A file that cannot be
    // opened gives an empty string, the same as an empty file, so the result has to be compared
    // with text that is not empty.
    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(SettingsFiles, SaveTwiceGivesIdenticalFilesAndLoadsBack) {
    Settings record;
    // Characters that put the writer to work: backslashes and quotes need a backslash, the tab an
    // escape, and the last character is two units in UTF-16 but four bytes in UTF-8.
    record.rom_folder = u"C:\\ROMs \"x\"\t\u00e9\u6642\U0001F570";
    // Needed for the offset to survive: a record that follows the PC loads with an offset of 0,
    // and the comparison at the end would fail.
    record.follow_pc_clock = false;
    record.offset_seconds = -3600;
    record.chime = 2;
    record.backup_battery = 2;
    ASSERT_TRUE(record.saveTo(path("settings.json")));
    const std::string first = contents(folder / "settings.json");
    // The first save had nothing to replace, while this one finds a file in its place, so both
    // ways are run.
    ASSERT_TRUE(record.saveTo(path("settings.json")));
    EXPECT_EQ(contents(folder / "settings.json"), first);
    EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));
    // The tab is written as an escape with four hex digits, the accented letter as its two UTF-8
    // bytes.
    EXPECT_NE(first.find("\"rom_folder\": \"C:\\\\ROMs \\\"x\\\"\\u0009\xC3\xA9"),
              std::string::npos)
        << first;

    Settings loaded;
    ASSERT_TRUE(loaded.loadFromFiles(path("settings.json"), path("none.json")));
    EXPECT_TRUE(loaded == record);
}

TEST_F(SettingsFiles, FallbackAndMissingFiles) {
    fs::create_directories(folder / "roaming");
    std::ofstream(folder / "roaming" / "settings.json") << "{\"volume\": 12}";
    Settings loaded;
    EXPECT_TRUE(loaded.loadFromFiles(path("settings.json"), path("roaming/settings.json")));
    EXPECT_EQ(loaded.volume, 12);
    Settings untouched;
    untouched.volume = 55;
    // With neither file there, the record keeps the 55 it held rather than going to the default of
    // 80.
    EXPECT_FALSE(untouched.loadFromFiles(path("a.json"), path("b.json")));
    EXPECT_EQ(untouched.volume, 55);
    std::ofstream(folder / "bad.json") << "not json";
    // The first file exists but is not settings text, so the load fails without turning to the
    // second, although that one is good: its volume of 12 must not appear.
    EXPECT_FALSE(untouched.loadFromFiles(path("bad.json"), path("roaming/settings.json")));
    EXPECT_EQ(untouched.volume, 55);
}

// Makes a save fail in three ways: the temporary file cannot be created, the target cannot be
// replaced, and the folder is absent. In the first two, what stood at the target must still be
// there.
TEST_F(SettingsFiles, AFailedSaveLeavesThePreviousFile) {
    std::ofstream(folder / "settings.json") << "previous";
    Settings record;
    // The temporary file cannot be created.
    fs::create_directories(folder / "settings.json.tmp");
    EXPECT_FALSE(record.saveTo(path("settings.json")));
    EXPECT_EQ(contents(folder / "settings.json"), "previous");
    fs::remove_all(folder / "settings.json.tmp");
    // The replace fails: the target is a folder with something in it.
    // The temporary file is not left behind.
    fs::create_directories(folder / "locked.json" / "inside");
    EXPECT_FALSE(record.saveTo(path("locked.json")));
    EXPECT_TRUE(fs::is_directory(folder / "locked.json" / "inside"));
    EXPECT_FALSE(fs::exists(folder / "locked.json.tmp"));
    // A folder that does not exist.
    EXPECT_FALSE(record.saveTo(path("missing/settings.json")));
}

TEST_F(SettingsFiles, AReadOnlyFileIsNotReplaced) {
    // As Windows refuses to replace a read-only file, so does every system.
    std::ofstream(folder / "settings.json") << "{\"volume\": 3}";
    // No write permission is left. On POSIX systems a rename asks for write permission on the
    // folder, not on the file it replaces, so a plain replace would succeed there; saveTo has to
    // look at the file itself.
    fs::permissions(folder / "settings.json",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Settings record;
    EXPECT_FALSE(record.saveTo(path("settings.json")));
    EXPECT_EQ(contents(folder / "settings.json"), "{\"volume\": 3}");
    EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));
    // Write permission comes back so that TearDown can delete the file on systems that refuse to
    // delete a read-only one.
    fs::permissions(folder / "settings.json", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(SettingsFiles, ASaveCutOffBeforeTheReplaceLeavesTheOldFile) {
    // The text is on the disk before the replace; a power cut between the
    // two leaves the old file whole, and the new one whole beside it.
    Settings old;
    old.alarm1_on = true;
    ASSERT_TRUE(old.saveTo(path("settings.json")));
    Settings changed = old;
    changed.volume = 31;
    // This is the first half of a save done by hand: the new text goes under the .tmp name and the
    // replace is left out, as if the power had failed there.
    ASSERT_TRUE(writeFileDurably(path("settings.json.tmp"), changed.toText()));
    Settings loaded;
    EXPECT_EQ(loaded.loadFile(path("settings.json")), SettingsFile::Loaded);
    EXPECT_TRUE(loaded == old);
    EXPECT_EQ(loaded.loadFile(path("settings.json.tmp")), SettingsFile::Loaded);
    EXPECT_TRUE(loaded == changed);
}

TEST_F(SettingsFiles, WhatReadingAFileComesTo) {
    const std::string alarm = "{\"alarm1_on\": true, \"alarm1_hour\": 6}";
    // Builds the text as UTF-16 with a byte-order mark. The text is plain ASCII, so each character
    // becomes itself and a zero byte, in the order asked for. The braces make a string of exactly
    // two characters and so keep the zero.
    auto utf16 = [&alarm](bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : alarm) {
            bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
        }
        return bytes;
    };
    // The cuts go by count. 21 bytes of UTF-16 are the mark, nine characters and half of the
    // tenth. 20 bytes of the plain text end just after the first comma and its space, so alarm1_on
    // is complete but the closing brace is missing. The cap is inclusive: a file of exactly
    // kMaxSettingsBytes still loads.
    const struct {
        const char* name;
        std::string bytes; // empty: a folder of that name
        SettingsFile result;
    } cases[] = {
        {"UTF-8", alarm, SettingsFile::Loaded},
        {"UTF-16, little end first", utf16(true), SettingsFile::Loaded},
        {"UTF-16, big end first", utf16(false), SettingsFile::Loaded},
        {"UTF-16 cut within a character", utf16(true).substr(0, 21), SettingsFile::NotSettings},
        {"cut short", alarm.substr(0, 20), SettingsFile::NotSettings},
        {"a missing colon", "{\"alarm1_on\" true, \"alarm1_hour\": 6}", SettingsFile::NotSettings},
        {"over the size cap", std::string(kMaxSettingsBytes + 1, ' ') + alarm,
         SettingsFile::TooLarge},
        {"at the size cap", alarm + std::string(kMaxSettingsBytes - alarm.size(), ' '),
         SettingsFile::Loaded},
        {"a folder", "", SettingsFile::Unreadable},
    };
    for (const auto& c : cases) {
        const fs::path file = folder / "case.json";
        // The case before may have left a file or a folder under this name, and either would be in
        // the way of the other kind.
        fs::remove_all(file);
        if (c.bytes.empty()) {
            fs::create_directories(file);
        } else {
            std::ofstream(file, std::ios::binary) << c.bytes;
        }
        Settings loaded;
        EXPECT_EQ(loaded.loadFile(path("case.json")), c.result) << c.name;
        // The alarm is off by default and on in the text, so it tells whether anything was stored:
        // a result other than Loaded must leave the record alone, even where the value stood
        // complete before the text broke off.
        EXPECT_EQ(loaded.alarm1_on, c.result == SettingsFile::Loaded) << c.name;
    }
    Settings missing;
    // A file that is not there has a result of its own, apart from one that is there but cannot be
    // read, such as the folder above.
    EXPECT_EQ(missing.loadFile(path("none.json")), SettingsFile::Missing);
}

TEST_F(SettingsFiles, RoundTripOfGeneratedRecords) {
    // A fixed seed repeats the same records from run to run with a given standard library, so a
    // failing round can be run again.
    std::mt19937 random(20261216);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const char16_t pieces[] = {u'a', u'Z', u'"',      u'\\',     u'\t',     u'\n',
                               u'/', u' ', u'\u00e9', u'\u6642', u'\u0001', u'{',
                               u'}', u',', u':',      u'\u2028'};
    for (int round = 0; round < 300; ++round) {
        Settings record;
        for (int i = pick(0, 20); i > 0; --i) {
            record.rom_folder += pieces[pick(0, static_cast<int>(std::size(pieces)) - 1)];
        }
        // About one record in four ends in a character beyond U+FFFF. It is added as a string
        // because it takes two UTF-16 units, and pieces holds single ones.
        if (pick(0, 3) == 0) {
            record.rom_folder += u"\U0001F570";
        }
        record.follow_pc_clock = pick(0, 1);
        // A record that follows the PC must hold 0, or loading would drop the offset and the round
        // would fail. Otherwise the product reaches 4,099,000,000 either way, past a 32-bit int,
        // and the LL makes the multiplication at least 64 bits wide.
        record.offset_seconds = record.follow_pc_clock ? 0 : pick(-1000000, 1000000) * 4099LL;
        // From here on the values stay inside the ranges the reader accepts, ends included. One
        // outside them would be changed on loading, as a volume of 250 is, and the two records
        // would differ.
        record.alarm1_hour = pick(0, 23);
        record.alarm1_minute = pick(0, 59);
        record.alarm1_on = pick(0, 1);
        record.alarm2_hour = pick(0, 23);
        record.alarm2_minute = pick(0, 59);
        record.alarm2_on = pick(0, 1);
        record.chime = pick(0, 3);
        record.announce = pick(0, 3);
        record.volume = pick(0, 100);
        record.clock_volume_slider = pick(0, 100);
        record.amplifier_hiss = pick(0, 1);
        record.make_up_volume = pick(0, 1);
        record.power_up_garbage = pick(0, 1);
        record.start_in_system_tray = pick(0, 1);
        record.backup_battery = pick(0, 2);
        record.speech_clock_khz = pick(40, 3840);
        record.short_pitch = pick(0, 1);
        record.speak_slow = pick(0, 1);
        record.energy_offset = pick(-14, 14);
        record.global_hotkeys = pick(0, 1);
        record.wake_for_alarms = pick(0, 1);
        // The position may be negative, the size may not. Sizes too small for the window to use
        // are drawn as well, since they too must come back as they were saved.
        record.large_display_x = pick(-32767, 32767);
        record.large_display_y = pick(-32767, 32767);
        record.large_display_width = pick(0, 32767);
        record.large_display_height = pick(0, 32767);
        ASSERT_TRUE(record.saveTo(path("round.json")));
        Settings loaded;
        ASSERT_TRUE(loaded.loadFromFiles(path("round.json"), u""));
        // Fatal, so the test stops at the first record that differs and prints its round and its
        // text.
        ASSERT_TRUE(loaded == record) << round << "\n" << record.toText();
    }
}

} // namespace
