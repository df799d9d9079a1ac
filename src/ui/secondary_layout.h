// The controls of the Clock buttons and Experiments windows as tables, in
// creation (and tab) order, at 96 dpi; plain data like the main window's.
#pragma once

#include "emu/machine.h"
#include "ui/main_layout.h"

#include <array>

// Clock buttons window.
enum ButtonsControlId : int {
    IDC_BUTTONS_DISPLAY = 200,
    // The four hold ids run on from this one in the order of kHoldBoxes, because buttonsControls()
    // computes them as IDC_HOLD_SET_TIME + i. Renumbering one of them alone would part a check box
    // from its clock button.
    IDC_HOLD_SET_TIME = 210,
    IDC_HOLD_SET_CALENDAR = 211,
    IDC_HOLD_SET_ALARM1 = 212,
    IDC_HOLD_SET_ALARM2 = 213,
    // The push buttons take ten ids from here, 220 to 229, one for each row of kClockPushButtons;
    // any other id must stay out of that range.
    IDC_CLOCK_BUTTON_FIRST = 220,
    IDC_BUTTONS_CLOSE = 260,
};

// A clock button offered by a control: its text and button line.
struct ClockButtonControl {
    // The ampersand marks the access key. The pointer is to a string literal, so rows can be
    // copied freely.
    const char16_t* text;
    ClockButton button;
};

// A row's index settles both its id and its place: Hold Set Alarm 1 at index 2 gets id 212, x 10
// and y 74.
inline constexpr std::array<ClockButtonControl, 4> kHoldBoxes{{
    {u"Hold Set &Time", ClockButton::SetTime},
    {u"Hold Set Ca&lendar", ClockButton::SetCalendar},
    {u"Hold Set Alarm &1", ClockButton::SetAlarm1},
    {u"Hold Set Alarm &2", ClockButton::SetAlarm2},
}};

// Reordering rows changes ids, positions and tab order together. A new row also needs the array
// sizes, the loop bound and the index of Close in buttonsControls() raised.
inline constexpr std::array<ClockButtonControl, 10> kClockPushButtons{{
    {u"T&ime", ClockButton::Time},
    {u"Snoo&ze / Date", ClockButton::SnoozeDate},
    {u"&Hour Forward", ClockButton::HourForward},
    {u"Hour &Reverse", ClockButton::HourReverse},
    {u"&Minute Forward", ClockButton::MinuteForward},
    {u"Minute Re&verse", ClockButton::MinuteReverse},
    {u"Alarm 1 &On/Off", ClockButton::Alarm1OnOff},
    {u"Alarm 2 O&n/Off", ClockButton::Alarm2OnOff},
    {u"&Chime", ClockButton::Chime},
    {u"&Announce", ClockButton::Announce},
}};

// The right column ends at 220 + 200 = 420, which leaves a margin of 10.
inline constexpr int kButtonsClientWidth = 430;
inline constexpr int kButtonsClientHeight = 330;

// The Clock buttons window's controls, built from the two tables.
inline constexpr std::array<ControlEntry, 17> buttonsControls() {
    // Slots 0 and 1 hold the display, 2 to 5 the hold boxes, 6 to 15 the push buttons and 16
    // Close.
    std::array<ControlEntry, 17> controls{};
    // The label stands directly before its field because a label's access key moves the focus to
    // the next control.
    controls[0] = {-1, ControlKind::Label, u"Clock dis&play", 10, 13, 100, 20};
    controls[1] = {IDC_BUTTONS_DISPLAY, ControlKind::ReadOnlyField, u"", 115, 10, 300, 24};
    for (int i = 0; i < 4; ++i) {
        // Even indexes go left and odd ones right, two to a line: i = 3 gives x 220 and y 46 + 28
        // = 74.
        controls[2 + i] = {IDC_HOLD_SET_TIME + i,
                           ControlKind::CheckBox,
                           kHoldBoxes[i].text,
                           i % 2 == 0 ? 10 : 220,
                           46 + 28 * (i / 2),
                           200,
                           24};
    }
    for (int i = 0; i < 10; ++i) {
        // The last button, i = 9, gets id 229 and y 112 + 34 * 4 = 248, so it ends at 276, above
        // Close at 290.
        controls[6 + i] = {IDC_CLOCK_BUTTON_FIRST + i,
                           ControlKind::PushButton,
                           kClockPushButtons[i].text,
                           i % 2 == 0 ? 10 : 220,
                           112 + 34 * (i / 2),
                           200,
                           28};
    }
    // Close has no access key: C already belongs to Chime and L to Hold Set Calendar.
    controls[16] = {IDC_BUTTONS_CLOSE, ControlKind::PushButton, u"Close", 330, 290, 90, 28};
    return controls;
}
// Built at compile time, so an index outside the 17 slots stops the build.
inline constexpr std::array<ControlEntry, 17> kButtonsControls = buttonsControls();

// Experiments window.
enum ExperimentsControlId : int {
    // These numbers don't give the tab order; the order of rows in kExperimentsControls does.
    IDC_EXP_SPEECH_CLOCK = 400,
    IDC_EXP_SPEECH_CLOCK_UPDOWN = 401,
    IDC_EXP_NORMAL_SPEED = 402,
    IDC_EXP_RAM_LIST = 403,
    IDC_EXP_SET_VALUE = 404,
    IDC_EXP_RESET_CLOCK = 405,
    IDC_EXP_CLOSE = 406,
    IDC_EXP_DISPLAY = 407,
    IDC_EXP_SPEAK_TIME = 408,
    IDC_EXP_SPEAK_DATE = 409,
    IDC_EXP_CLOCK_BUTTONS = 410,
    IDC_EXP_PUT_BACK = 411,
    IDC_EXP_HISS = 421,
    IDC_EXP_MAKE_UP = 422,
    IDC_EXP_VOLUME_SLIDER = 423,
    IDC_EXP_POWER_FAILURE = 424,
    IDC_EXP_POWER_UP_NOISE = 425,
    IDC_EXP_BATTERY = 426,
    IDC_EXP_SHORT_PITCH = 427,
    IDC_EXP_SPEAK_SLOW = 428,
    IDC_EXP_ENERGY_OFFSET = 429,
};

inline constexpr int kExperimentsClientWidth = 540;
// The lowest buttons end at 644 + 28 = 672, so a further line of controls needs a greater height.
inline constexpr int kExperimentsClientHeight = 684;

namespace layout {
using E = ControlKind;
}

// Keep each label directly before the control it names, or its access key leads elsewhere. The
// access keys here all differ, and a new one should too. The battery list comes before the garbage
// check box although it stands to its right, so Tab reaches it first. The 300 high List rows would
// run past the window (460 + 300 = 760 against 684), so that height is not the room they take in
// the layout.
inline constexpr std::array<ControlEntry, 27> kExperimentsControls{{
    {-1, layout::E::Label, u"Speech chip &clock in kilohertz, normally 640", 10, 15, 300, 20},
    {IDC_EXP_SPEECH_CLOCK, layout::E::NumberField, u"", 315, 12, 80, 24},
    {IDC_EXP_NORMAL_SPEED, layout::E::PushButton, u"&Normal speed", 410, 10, 120, 28},
    {IDC_EXP_SHORT_PITCH, layout::E::CheckBox, u"Pitch period one sample short (&e)", 10, 40, 400,
     24},
    {IDC_EXP_SPEAK_SLOW, layout::E::CheckBox, u"Speak slo&w: the chip's 1.5 times longer frames",
     10, 72, 330, 24},
    // Two lines: one is too narrow for the words at any dpi.
    {-1, layout::E::Label, u"Energy offset, not a chip feature (&u)", 345, 70, 120, 34},
    {IDC_EXP_ENERGY_OFFSET, layout::E::List, u"", 470, 72, 60, 300, ListItems::EnergyOffsets},
    {-1, layout::E::Label, u"Clock dis&play", 10, 107, 100, 20},
    {IDC_EXP_DISPLAY, layout::E::ReadOnlyField, u"", 115, 104, 300, 24},
    {IDC_EXP_SPEAK_TIME, layout::E::PushButton, u"Speak &time", 10, 142, 130, 28},
    {IDC_EXP_SPEAK_DATE, layout::E::PushButton, u"Speak &date / snooze", 148, 142, 170, 28},
    {IDC_EXP_CLOCK_BUTTONS, layout::E::PushButton, u"Clock &buttons...", 326, 142, 150, 28},
    {-1, layout::E::Label, u"Clock RAM &values", 10, 187, 300, 20},
    {IDC_EXP_RAM_LIST, layout::E::RamList, u"", 10, 208, 520, 240},
    {-1, layout::E::Label, u"&Set value to", 10, 463, 100, 20},
    {IDC_EXP_SET_VALUE, layout::E::List, u"", 115, 460, 80, 300, ListItems::CellValues},
    {-1, layout::E::Label, u"Clock v&olume slider", 10, 503, 130, 20},
    {IDC_EXP_VOLUME_SLIDER, layout::E::Slider, u"", 145, 498, 200, 30},
    {IDC_EXP_MAKE_UP, layout::E::CheckBox, u"&Make up volume at low slider settings", 10, 534, 320,
     24},
    {IDC_EXP_HISS, layout::E::CheckBox, u"Amplifier &hiss", 340, 534, 190, 24},
    {IDC_EXP_POWER_FAILURE, layout::E::PushButton, u"Power &failure with battery backup", 10, 572,
     260, 28},
    {IDC_EXP_RESET_CLOCK, layout::E::PushButton, u"&Reset clock, no battery", 278, 572, 190, 28},
    {-1, layout::E::Label, u"B&ackup battery", 350, 613, 95, 20},
    {IDC_EXP_BATTERY, layout::E::List, u"", 450, 608, 80, 300, ListItems::BatteryStates},
    {IDC_EXP_POWER_UP_NOISE, layout::E::CheckBox, u"Speech chip &garbage at power-up and start-up",
     10, 608, 330, 24},
    {IDC_EXP_PUT_BACK, layout::E::PushButton, u"Put back t&ime and settings", 10, 644, 210, 28},
    {IDC_EXP_CLOSE, layout::E::PushButton, u"C&lose", 440, 644, 90, 28},
}};
