// The main window's control table: what a keyboard and screen-reader user
// relies on, checked without a window.
#include "ui/main_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

bool takesFocus(ControlKind kind) {
    return kind != ControlKind::Label;
}

TEST(MainLayout, AccessKeysAreUniqueAndTheOnesTheHelpNames) {
    std::map<char16_t, int> seen;
    for (const ControlSpec& spec : kMainControls) {
        const char16_t key = accessKey(spec.text);
        if (key != 0) {
            EXPECT_EQ(seen.count(key), 0u) << "access key used twice: " << char(key);
            seen[key] = spec.id;
        }
    }
    std::string keys;
    for (const auto& entry : seen) {
        keys += static_cast<char>(entry.first);
    }
    EXPECT_EQ(keys, "12abcdfhilmnoprstuvxyz");
}

// A label names, and its access key reaches, the control created right
// after it; so every label with an access key is followed by one that
// takes the focus.
TEST(MainLayout, EveryLabelPrecedesTheControlItNames) {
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
    for (size_t i = 0; i + 1 < kMainControls.size(); ++i) {
        const ControlSpec& spec = kMainControls[i];
        if (spec.kind != ControlKind::Label || accessKey(spec.text) == 0) {
            continue;
        }
        EXPECT_TRUE(takesFocus(kMainControls[i + 1].kind)) << i;
    }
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
    for (const ControlSpec& spec : kMainControls) {
        if (spec.id != -1) {
            EXPECT_TRUE(ids.insert(spec.id).second) << spec.id;
        }
        EXPECT_LE(spec.x + spec.w, kMainClientWidth) << spec.id;
        if (spec.kind != ControlKind::List) {
            EXPECT_LE(spec.y + spec.h, kMainClientHeight) << spec.id;
        }
    }
    EXPECT_EQ(ids.size(), 28u);
    for (int alarm : {1, 2}) {
        const int base = alarmBaseId(alarm);
        EXPECT_EQ(base + 3, alarm == 1 ? IDC_ALARM1_ON : IDC_ALARM2_ON);
    }
}

TEST(MainLayout, AccessKeyReading) {
    EXPECT_EQ(accessKey(u"Speak &time"), u't');
    EXPECT_EQ(accessKey(u"&Set time and date"), u's');
    EXPECT_EQ(accessKey(u"Fish && chips"), 0);
    EXPECT_EQ(accessKey(u"Alarm 1 on"), 0);
}

} // namespace
