// The main window's controls as one table: identifier, kind, text and place
// at 96 dpi, in creation order, which is also the tab order and puts every
// label right before the control it names (so its Alt key jumps there and a
// screen reader names the control after it). Plain data, no Windows
// headers, so the access keys and the order can be checked anywhere.
#pragma once

#include <array>

enum ControlId : int {
    IDC_DISPLAY = 100,
    IDC_SPEAK_TIME = 101,
    IDC_SPEAK_DATE = 102,
    IDC_STOP_ALARM = 103,
    IDC_HOUR = 110,
    IDC_MINUTE = 111,
    IDC_AMPM = 112,
    IDC_MONTH = 113,
    IDC_DAY = 114,
    IDC_SET_TIME = 115,
    IDC_FOLLOW_PC = 116,
    IDC_ALARM1_HOUR = 120,
    IDC_ALARM1_MINUTE = 121,
    IDC_ALARM1_AMPM = 122,
    IDC_ALARM1_ON = 123,
    IDC_ALARM2_HOUR = 124,
    IDC_ALARM2_MINUTE = 125,
    IDC_ALARM2_AMPM = 126,
    IDC_ALARM2_ON = 127,
    IDC_CHIME = 130,
    IDC_ANNOUNCE = 131,
    IDC_VOLUME = 132,
    IDC_CLOCK_BUTTONS = 140,
    IDC_OPEN_HELP = 141,
    IDC_EXPERIMENTS = 142,
    IDC_TO_TRAY = 143,
    IDC_START_IN_TRAY = 144,
    IDC_GLOBAL_HOTKEYS = 145,
    IDC_START_WITH_WINDOWS = 146,
    IDC_WAKE_FOR_ALARMS = 147,
    IDC_LARGE_DISPLAY = 148,
    IDC_START_MENU = 149,
    IDC_STATUS = 150,
};

// The tray menu's commands, which the main window also receives.
enum MenuId : int {
    IDM_SPEAK_TIME = 500,
    IDM_SPEAK_DATE = 501,
    IDM_SHOW_WINDOW = 502,
    IDM_EXIT = 503,
    IDM_STOP_ALARM = 504, // only while an alarm rings or is snoozed
    IDM_SNOOZE = 505,     // only while an alarm rings
    IDM_LARGE_DISPLAY = 506,
    IDM_REPORT = 507, // also F2 in every window
};

enum class ControlKind {
    Label,
    PushButton,
    CheckBox,
    List,
    ReadOnlyField,
    Slider,
    NumberField, // an edit field for digits, with an up-down control after it
    RamList,     // the list view of the clock's memory cells
};

// What a list holds; the selected index's meaning goes with it.
enum class ListItems {
    None,
    Hours,
    Minutes,
    AmPm,
    Months,
    Days,
    Intervals,
    EnergyOffsets, // -kEnergyOffsetLimit to +kEnergyOffsetLimit
    CellValues,    // 0 to 15
    BatteryStates, // Good, Low, Missing
};

struct ControlEntry {
    int id; // -1 for labels
    ControlKind kind;
    const char16_t* text;
    int x, y, w, h;
    ListItems items = ListItems::None;
};

inline constexpr int kMainClientWidth = 652;
inline constexpr int kMainClientHeight = 542;
inline constexpr int kListDropHeight = 300;

namespace layout {
using K = ControlKind;
using L = ListItems;
inline constexpr int kAlarm1Y = 244;
inline constexpr int kAlarm2Y = 276;
} // namespace layout

inline constexpr std::array<ControlEntry, 51> kMainControls{{
    {-1, layout::K::Label, u"Clock dis&play", 12, 15, 100, 20},
    {IDC_DISPLAY, layout::K::ReadOnlyField, u"", 116, 12, 300, 24},
    {IDC_SPEAK_TIME, layout::K::PushButton, u"Speak &time", 12, 46, 130, 28},
    {IDC_SPEAK_DATE, layout::K::PushButton, u"Speak &date / snooze", 150, 46, 170, 28},
    {IDC_STOP_ALARM, layout::K::PushButton, u"St&op alarm", 328, 46, 110, 28},
    {IDC_LARGE_DISPLAY, layout::K::PushButton, u"Larg&e display...", 446, 46, 140, 28},
    {-1, layout::K::Label, u"Clock time and date", 12, 91, 300, 20},
    {-1, layout::K::Label, u"Hou&r", 12, 115, 40, 20},
    {IDC_HOUR, layout::K::List, u"", 54, 112, 60, 300, layout::L::Hours},
    {-1, layout::K::Label, u"Mi&nute", 124, 115, 50, 20},
    {IDC_MINUTE, layout::K::List, u"", 176, 112, 60, 300, layout::L::Minutes},
    {-1, layout::K::Label, u"A&M or PM", 246, 115, 70, 20},
    {IDC_AMPM, layout::K::List, u"", 318, 112, 60, 300, layout::L::AmPm},
    {-1, layout::K::Label, u"Mont&h", 12, 147, 40, 20},
    {IDC_MONTH, layout::K::List, u"", 54, 144, 120, 300, layout::L::Months},
    {-1, layout::K::Label, u"Da&y", 184, 147, 40, 20},
    {IDC_DAY, layout::K::List, u"", 226, 144, 60, 300, layout::L::Days},
    {IDC_SET_TIME, layout::K::PushButton, u"&Set time and date", 12, 178, 160, 28},
    {IDC_FOLLOW_PC, layout::K::CheckBox, u"&Follow PC clock", 184, 180, 180, 24},
    {-1, layout::K::Label, u"Alarms", 12, 223, 300, 20},
    // Alarm rows: Y = 212 + 32 n.
    {-1, layout::K::Label, u"Alarm &1 hour", 12, layout::kAlarm1Y + 3, 92, 20},
    {IDC_ALARM1_HOUR, layout::K::List, u"", 106, layout::kAlarm1Y, 56, 300, layout::L::Hours},
    {-1, layout::K::Label, u"Alarm 1 minute", 172, layout::kAlarm1Y + 3, 100, 20},
    {IDC_ALARM1_MINUTE, layout::K::List, u"", 274, layout::kAlarm1Y, 56, 300, layout::L::Minutes},
    {-1, layout::K::Label, u"Alarm 1 AM or PM", 340, layout::kAlarm1Y + 3, 120, 20},
    {IDC_ALARM1_AMPM, layout::K::List, u"", 462, layout::kAlarm1Y, 56, 300, layout::L::AmPm},
    {IDC_ALARM1_ON, layout::K::CheckBox, u"Alarm 1 on", 530, layout::kAlarm1Y + 2, 110, 24},
    {-1, layout::K::Label, u"Alarm &2 hour", 12, layout::kAlarm2Y + 3, 92, 20},
    {IDC_ALARM2_HOUR, layout::K::List, u"", 106, layout::kAlarm2Y, 56, 300, layout::L::Hours},
    {-1, layout::K::Label, u"Alarm 2 minute", 172, layout::kAlarm2Y + 3, 100, 20},
    {IDC_ALARM2_MINUTE, layout::K::List, u"", 274, layout::kAlarm2Y, 56, 300, layout::L::Minutes},
    {-1, layout::K::Label, u"Alarm 2 AM or PM", 340, layout::kAlarm2Y + 3, 120, 20},
    {IDC_ALARM2_AMPM, layout::K::List, u"", 462, layout::kAlarm2Y, 56, 300, layout::L::AmPm},
    {IDC_ALARM2_ON, layout::K::CheckBox, u"Alarm 2 on", 530, layout::kAlarm2Y + 2, 110, 24},
    {-1, layout::K::Label, u"&Chime", 12, 323, 60, 20},
    {IDC_CHIME, layout::K::List, u"", 76, 320, 160, 300, layout::L::Intervals},
    {-1, layout::K::Label, u"&Announce", 250, 323, 70, 20},
    {IDC_ANNOUNCE, layout::K::List, u"", 322, 320, 160, 300, layout::L::Intervals},
    {-1, layout::K::Label, u"&Volume", 12, 361, 60, 20},
    {IDC_VOLUME, layout::K::Slider, u"", 76, 356, 220, 30},
    {IDC_START_IN_TRAY, layout::K::CheckBox, u"Start &in system tray", 310, 360, 220, 24},
    {IDC_GLOBAL_HOTKEYS, layout::K::CheckBox, u"&Global hotkeys", 12, 394, 150, 24},
    {IDC_START_WITH_WINDOWS, layout::K::CheckBox, u"Start with &Windows", 170, 394, 170, 24},
    {IDC_WAKE_FOR_ALARMS, layout::K::CheckBox, u"Wa&ke the computer for alarms", 348, 394, 250, 24},
    {IDC_START_MENU, layout::K::CheckBox, u"&Quillomat in the Start menu", 12, 424, 250, 24},
    {IDC_CLOCK_BUTTONS, layout::K::PushButton, u"Clock &buttons...", 12, 462, 150, 28},
    {IDC_EXPERIMENTS, layout::K::PushButton, u"E&xperiments...", 170, 462, 130, 28},
    {IDC_OPEN_HELP, layout::K::PushButton, u"He&lp", 308, 462, 90, 28},
    {IDC_TO_TRAY, layout::K::PushButton, u"Minimi&ze to system tray", 406, 462, 200, 28},
    {-1, layout::K::Label, u"Stat&us", 12, 509, 56, 20},
    {IDC_STATUS, layout::K::ReadOnlyField, u"", 70, 506, 570, 24},
}};

// The interval choices of Chime and Announce; the index is the setting.
inline constexpr std::array<const char16_t*, 4> kIntervalChoices{
    u"Off", u"Every 15 minutes", u"Every 30 minutes", u"Every hour"};

// The base id of alarm n's hour, minute, AM or PM and on controls.
inline constexpr int alarmBaseId(int alarm) {
    return alarm == 1 ? IDC_ALARM1_HOUR : IDC_ALARM2_HOUR;
}

// The access key of a control text: the character after a single '&', in
// lower case, or 0.
inline constexpr char16_t accessKey(const char16_t* text) {
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'&') {
            const char16_t next = p[1];
            if (next == u'&') {
                ++p;
                continue;
            }
            return next >= u'A' && next <= u'Z' ? static_cast<char16_t>(next - u'A' + u'a') : next;
        }
    }
    return 0;
}
