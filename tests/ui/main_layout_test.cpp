// The main window's control table: what a keyboard and screen-reader user
// relies on, checked without a window.
#include "platform/text.h"
#include "ui/help_text.h"
#include "ui/main_layout.h"
#include "ui/secondary_layout.h"
#include "version.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every kind except Label counts as focusable, so a new kind that cannot take the focus has to be
// excluded here.
bool takesFocus(ControlKind kind) {
    return kind != ControlKind::Label;
}

TEST(MainLayout, AccessKeysAreUniqueAndTheOnesTheHelpNames) {
    std::map<char16_t, int> seen;
    for (const ControlEntry& entry : kMainControls) {
        const char16_t key = accessKey(entry.text);
        // Zero means the text has no access key, and any number of controls may be without one.
        if (key != 0) {
            EXPECT_EQ(seen.count(key), 0u) << "access key used twice: " << char(key);
            seen[key] = entry.id;
        }
    }
    std::string keys;
    // The map iterates in ascending key order, so the string comes out sorted whatever the order
    // of the controls: digits first, then the letters. The expected 27 keys are 1, 2 and every
    // letter but j, so a control that gains or loses a key changes this string.
    for (const auto& entry : seen) {
        keys += static_cast<char>(entry.first);
    }
    EXPECT_EQ(keys, "12abcdefghiklmnopqrstuvwxyz");
}

// A label names, and its access key reaches, the control created right
// after it; so every label with an access key is followed by one that
// takes the focus.
TEST(MainLayout, EveryLabelPrecedesTheControlItNames) {
    // Keyed by the control that takes the focus, not by its label. The ampersands are part of the
    // comparison, so moving an access key within a label fails the test too.
    const std::map<int, std::u16string> expected = {
        {IDC_DISPLAY, u"Clock dis&play"},
        {IDC_HOUR, u"Hou&r"},
        {IDC_MINUTE, u"Mi&nute"},
        {IDC_AMPM, u"A&M or PM"},
        {IDC_MONTH, u"Mont&h"},
        {IDC_DAY, u"Da&y"},
        {IDC_ALARM1_HOUR, u"Alarm &1 hour"},
        {IDC_ALARM1_MINUTE, u"Alarm 1 minute"},
        {IDC_ALARM1_AMPM, u"Alarm 1 AM or PM"},
        {IDC_ALARM2_HOUR, u"Alarm &2 hour"},
        {IDC_ALARM2_MINUTE, u"Alarm 2 minute"},
        {IDC_ALARM2_AMPM, u"Alarm 2 AM or PM"},
        {IDC_CHIME, u"&Chime"},
        {IDC_ANNOUNCE, u"&Announce"},
        {IDC_VOLUME, u"&Volume"},
        {IDC_STATUS, u"Stat&us"},
    };
    // The last entry has no successor to look at and is left out here;
    // AccessKeysUniqueInEachWindow asserts that a label with an access key is not last. Writing
    // the bound as i + 1 also keeps an empty table from wrapping around.
    for (size_t i = 0; i + 1 < kMainControls.size(); ++i) {
        const ControlEntry& entry = kMainControls[i];
        if (entry.kind != ControlKind::Label || accessKey(entry.text) == 0) {
            continue;
        }
        EXPECT_TRUE(takesFocus(kMainControls[i + 1].kind)) << i;
    }
    // Starts at 1 because each match looks back at the entry before it.
    for (size_t i = 1; i < kMainControls.size(); ++i) {
        const auto named = expected.find(kMainControls[i].id);
        if (named != expected.end()) {
            EXPECT_EQ(kMainControls[i - 1].kind, ControlKind::Label) << named->first;
            EXPECT_TRUE(kMainControls[i - 1].text == named->second) << named->first;
        }
    }
}

TEST(MainLayout, IdentifiersAreUniqueAndAlarmRowsFollowTheirBase) {
    std::set<int> ids;
    for (const ControlEntry& entry : kMainControls) {
        // Several entries may share -1, so it stays out of the set, and the 33 below counts the
        // other identifiers.
        if (entry.id != -1) {
            EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        }
        EXPECT_LE(entry.x + entry.w, kMainClientWidth) << entry.id;
        // A List may reach below the client area; only its right edge is checked.
        if (entry.kind != ControlKind::List) {
            EXPECT_LE(entry.y + entry.h, kMainClientHeight) << entry.id;
        }
    }
    EXPECT_EQ(ids.size(), 33u);
    for (int alarm : {1, 2}) {
        const int base = alarmBaseId(alarm);
        // Pins the On control at offset 3 from its alarm's base, the same for both alarms, so code
        // that adds offsets to the base works for either.
        EXPECT_EQ(base + 3, alarm == 1 ? IDC_ALARM1_ON : IDC_ALARM2_ON);
    }
}

// Each window's access keys are its own: none twice in one window, and
// every label with one is followed by a control that takes the focus.
TEST(WindowLayouts, AccessKeysUniqueInEachWindow) {
    // Generic because the tables need not have the same type. A failed ASSERT returns from the
    // lambda only, so the remaining windows are still checked.
    auto check = [](const auto& controls, const char* window) {
        std::set<char16_t> keys;
        for (size_t i = 0; i < controls.size(); ++i) {
            const char16_t key = accessKey(controls[i].text);
            if (key == 0) {
                continue;
            }
            EXPECT_TRUE(keys.insert(key).second) << window << ": " << char(key) << " twice";
            if (controls[i].kind == ControlKind::Label) {
                // Has to stop the check rather than just record a failure, since the next line
                // reads entry i + 1.
                ASSERT_LT(i + 1, controls.size()) << window;
                EXPECT_TRUE(takesFocus(controls[i + 1].kind)) << window << " " << i;
            }
        }
    };
    check(kMainControls, "main");
    check(kButtonsControls, "clock buttons");
    check(kExperimentsControls, "experiments");
}

TEST(WindowLayouts, ClockButtonsTables) {
    // The buttons start at entry 6 and fill two columns. Entry 15 is the tenth button, index 9, so
    // it sits 9 / 2 = 4 rows of 34 below the first row at 112, which gives y = 248.
    EXPECT_EQ(kButtonsControls[6].id, IDC_CLOCK_BUTTON_FIRST);
    EXPECT_EQ(kButtonsControls[7].x, 220); // odd rows on the right
    EXPECT_EQ(kButtonsControls[15].y, 112 + 34 * 4);
    // Hold boxes and push buttons are pooled, as the two tables together have to cover the 14
    // lines.
    std::set<ClockButton> lines;
    for (const ClockButtonControl& control : kHoldBoxes) {
        lines.insert(control.button);
    }
    for (const ClockButtonControl& control : kClockPushButtons) {
        lines.insert(control.button);
    }
    EXPECT_EQ(lines.size(), 14u) << "every line but the unconnected one, once";
    EXPECT_EQ(lines.count(ClockButton::Unconnected), 0u);
}

// The help text: lines ended by CR LF, an empty line before each section
// title and nowhere else, a line break at the end, and every Alt shortcut
// it names for the main window is one of the main window's keys.
TEST(HelpText, LayoutAndShortcuts) {
    const std::u16string text = helpText();
    // The substr below would start at a wrapped-around position if the text were shorter than two
    // characters.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
    std::vector<std::u16string> lines;
    size_t start = 0;
    // Each line ends at its CR LF, and start lands exactly on text.size() after the last one, so
    // the final break adds no empty line: "A\r\nB\r\n" moves start through 0, 3 and 6 and gives
    // two lines.
    while (start < text.size()) {
        const size_t end = text.find(u"\r\n", start);
        ASSERT_NE(end, std::u16string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // The split above looks only for whole CR LF pairs and would leave a lone line feed inside a
    // line, so those are searched for separately.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == u'\r') << "a line feed without CR at " << i;
        }
    }
    const std::set<std::u16string> titles = {u"MAIN WINDOW", u"SYSTEM TRAY",
                                             u"CLOCK BUTTONS WINDOW", u"SETTINGS", u"ROM FILES"};
    int titlesSeen = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Two empty lines in a row fail here, because the first is followed by an empty line and
        // not by a title. The text cannot end in an empty line either, which keeps lines[i + 1] in
        // range.
        if (lines[i].empty()) {
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(titles.count(lines[i + 1]), 1u) << "empty line " << i;
        }
        // The other direction: a title needs an empty line before it, so it cannot be the first
        // line. Only a whole line equal to a title counts, not a mention within a sentence.
        if (titles.count(lines[i])) {
            ++titlesSeen;
            EXPECT_TRUE(i > 0 && lines[i - 1].empty()) << i;
        }
    }
    EXPECT_EQ(titlesSeen, 5);
    EXPECT_EQ(lines.front(), u"Quillomat " + utf16FromUtf8(QUILL_VERSION_TEXT) +
                                 u" emulates the Micronta VoxClock 3 talking alarm clock (Radio "
                                 u"Shack 63-906).");

    std::set<char16_t> mainKeys;
    for (const ControlEntry& entry : kMainControls) {
        mainKeys.insert(accessKey(entry.text));
    }
    // Shortcuts from the first "SYSTEM TRAY" on are not compared with the main window's keys. When
    // no further "Alt+" is found, find returns npos, which is not below mainEnd, and the loop
    // ends.
    const size_t mainEnd = text.find(u"SYSTEM TRAY");
    for (size_t at = text.find(u"Alt+"); at < mainEnd; at = text.find(u"Alt+", at + 1)) {
        char16_t key = text[at + 4];
        // An F followed by a digit is a function key, while Alt+F followed by anything else is
        // checked as the access key f. The second index is read only after an F, so it is at most
        // text.size(), where the string yields a zero character.
        if (key == u'F' && text[at + 5] >= u'0' && text[at + 5] <= u'9') {
            continue; // Alt+F4 closes the window
        }
        // accessKey returns letters in lower case, so Alt+S in the text has to become s before the
        // lookup; digits pass unchanged.
        if (key >= u'A' && key <= u'Z') {
            key = static_cast<char16_t>(key - u'A' + u'a');
        }
        EXPECT_EQ(mainKeys.count(key), 1u) << "Alt+" << char(key);
    }
}

// Covers the cases the other tests rely on: a capital after the ampersand is folded to lower case,
// a doubled ampersand is not an access key, and a text without one gives 0.
TEST(MainLayout, AccessKeyReading) {
    EXPECT_EQ(accessKey(u"Speak &time"), u't');
    EXPECT_EQ(accessKey(u"&Set time and date"), u's');
    EXPECT_EQ(accessKey(u"Fish && chips"), 0);
    EXPECT_EQ(accessKey(u"Alarm 1 on"), 0);
}

} // namespace
