// The tray icon, the help, Clock buttons and Experiments windows, and moving
// between the windows, in the running program.
#include "ui_driver.h"

#include "ui/help_text.h"

#include <set>

namespace {

TEST(Tray, EscapeHidesEveryWindowAndTheIconBringsThemBack) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    HWND buttons = openWindow(program, IDC_CLOCK_BUTTONS, L"QuillomatButtons");
    HWND help = openWindow(program, IDC_OPEN_HELP, L"QuillomatHelp");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(help, nullptr);
    bringForward(program.main);
    typeKeys({'1'}, true); // Alt+1: alarm 1's hour
    ASSERT_EQ(GetDlgCtrlID(program.focus()), IDC_ALARM1_HOUR);

    for (UINT event : {UINT{WM_LBUTTONDBLCLK}, UINT{NIN_KEYSELECT}}) {
        SCOPED_TRACE(event);
        ASSERT_TRUE(becomesForeground(program.main));
        typeKeys({VK_ESCAPE});
        // Without a window manager, Wine may take a second or two to
        // withdraw a window.
        EXPECT_TRUE(waitFor(
            [&] {
                return !IsWindowVisible(program.main) && !IsWindowVisible(buttons) &&
                       !IsWindowVisible(help);
            },
            8000));
        trayEvent(program, event);
        EXPECT_TRUE(waitFor(
            [&] {
                return IsWindowVisible(program.main) && IsWindowVisible(buttons) &&
                       IsWindowVisible(help);
            },
            3000));
        EXPECT_TRUE(
            waitFor([&] { return program.focus() == program.control(IDC_ALARM1_HOUR); }, 3000));
    }
    program.closeNormally();
}

TEST(Tray, StartInTheTrayShowsNoWindowUntilAsked) {
    PortableFolder folder;
    folder.writeSettings("{\n  \"start_in_system_tray\": true\n}\n");
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    EXPECT_FALSE(IsWindowVisible(program.main));
    EXPECT_TRUE(program.checked(IDC_START_IN_TRAY));
    trayEvent(program, NIN_KEYSELECT);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(program.main) != FALSE; }, 5000));
    EXPECT_TRUE(waitFor([&] { return program.focus() == program.control(IDC_DISPLAY); }, 3000));
    program.closeNormally();
}

TEST(Tray, MenuSpeakTimeWhileHiddenSpeaksAndStaysHidden) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    program.command(IDC_TO_TRAY);
    ASSERT_TRUE(waitFor([&] { return !IsWindowVisible(program.main); }, 3000));
    pump(3000);
    const size_t before = capturedSamples().size();

    trayEvent(program, WM_CONTEXTMENU);
    HWND menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr; }, 3000));
    // The menu's own loop reads the program's keyboard messages: T is
    // Speak &Time.
    PostMessageW(program.main, WM_CHAR, 't', 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindowVisible(menu); }, 3000));
    pump(3500);
    EXPECT_FALSE(IsWindowVisible(program.main));
    EXPECT_GT(loudest(capturedSamples(), before), 3000) << "Speak Time said nothing";
    program.closeNormally();
}

TEST(HelpWindow, TextCaretCloseAndFocus) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    bringForward(program.main);
    typeKeys({VK_F1});
    HWND help = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (help = program.findWindow(L"QuillomatHelp")) != nullptr; }, 3000));
    EXPECT_EQ(windowText(help), L"Quillomat help");
    HWND text = GetDlgItem(help, 300);
    EXPECT_EQ(accessibleOf(text).name, L"Help text");
    const std::u16string manual = helpText();
    EXPECT_EQ(windowText(text), std::wstring(manual.begin(), manual.end()));
    DWORD start = 1, end = 1;
    SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(program.focus(), text);
    typeKeys({VK_TAB});
    EXPECT_EQ(GetDlgCtrlID(program.focus()), 301);

    // F1 again brings the same window forward.
    bringForward(program.main);
    typeKeys({VK_F1});
    EXPECT_EQ(program.findWindow(L"QuillomatHelp"), help);
    typeKeys({VK_ESCAPE});
    EXPECT_TRUE(waitFor([&] { return !IsWindow(help); }, 3000));
    EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == program.main; }, 3000));
    program.closeNormally();
}

// Escape closes each secondary window, and a screen reader is told where
// the user landed: a focus event on a named control of the main window.
TEST(Keyboard, EscapeOnASecondaryWindowFocusesANamedControlOfTheMainWindow) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    const struct {
        int command;
        const wchar_t* windowClass;
    } windows[] = {{IDC_OPEN_HELP, L"QuillomatHelp"},
                   {IDC_CLOCK_BUTTONS, L"QuillomatButtons"},
                   {IDC_EXPERIMENTS, L"QuillomatExperiments"},
                   {IDC_LARGE_DISPLAY, L"QuillomatLargeDisplay"}};
    for (const auto& w : windows) {
        HWND secondary = openWindow(program, w.command, w.windowClass);
        ASSERT_NE(secondary, nullptr) << narrow(w.windowClass);
        bringForward(secondary);
        pump(300);
        focusEvents.clear();
        typeKeys({VK_ESCAPE});
        EXPECT_TRUE(waitFor([&] { return !IsWindow(secondary); }, 3000)) << narrow(w.windowClass);
        EXPECT_TRUE(waitFor(
            [&] {
                return std::any_of(focusEvents.begin(), focusEvents.end(), [&](const auto& e) {
                    return IsChild(program.main, e.window) && !e.name.empty();
                });
            },
            3000))
            << narrow(w.windowClass) << ": " << focusEvents.size() << " focus events";
        EXPECT_TRUE(IsChild(program.main, program.focus())) << narrow(w.windowClass);
    }
    program.closeNormally();
}

TEST(Keyboard, F6CyclesThroughTheOpenWindows) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    bringForward(program.main);
    typeKeys({VK_F6});
    EXPECT_TRUE(becomesForeground(program.main)) << "F6 with no other window";

    HWND help = openWindow(program, IDC_OPEN_HELP, L"QuillomatHelp");
    bringForward(program.main);
    typeKeys({VK_F6});
    EXPECT_TRUE(becomesForeground(help));
    typeKeys({VK_F6}, false, true);
    EXPECT_TRUE(becomesForeground(program.main));

    HWND buttons = openWindow(program, IDC_CLOCK_BUTTONS, L"QuillomatButtons");
    HWND experiments = openWindow(program, IDC_EXPERIMENTS, L"QuillomatExperiments");
    bringForward(program.main);
    for (HWND expected : {buttons, experiments, help, program.main}) {
        typeKeys({VK_F6});
        EXPECT_TRUE(becomesForeground(expected));
    }
    for (HWND expected : {help, experiments, buttons, program.main}) {
        typeKeys({VK_F6}, false, true);
        EXPECT_TRUE(becomesForeground(expected));
    }
    // F1 in another window opens help there too.
    bringForward(buttons);
    typeKeys({VK_F1});
    EXPECT_TRUE(becomesForeground(help));
    program.closeNormally();
}

TEST(ClockButtonsWindow, HoldSetTimeAndHourForwardIsAdopted) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    HWND buttons = openWindow(program, IDC_CLOCK_BUTTONS, L"QuillomatButtons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(windowText(buttons), L"Clock buttons");
    pump(2000); // the clock takes keys a while after its mains come on
    SYSTEMTIME before;
    GetLocalTime(&before);

    SendMessageW(GetDlgItem(buttons, IDC_HOLD_SET_TIME), BM_CLICK, 0, 0);
    for (int i = 0; i < 3; ++i) {
        pump(700);
        SendMessageW(GetDlgItem(buttons, IDC_CLOCK_BUTTON_FIRST + 2), BM_CLICK, 0, 0);
    }
    pump(700);
    SendMessageW(GetDlgItem(buttons, IDC_HOLD_SET_TIME), BM_CLICK, 0, 0);
    const std::wstring adopted =
        L"Clock changed with its own buttons. It keeps that time from now on.";
    ASSERT_TRUE(program.waitForStatus(adopted, 8000)) << narrow(program.status());
    EXPECT_FALSE(program.checked(IDC_FOLLOW_PC));
    const std::string saved = folder.settingsText();
    EXPECT_EQ(settingsValue(saved, "follow_pc_clock"), "false");
    // Three hours on, on the same day.
    const int64_t expected = ((before.wHour + 3) % 24 - before.wHour) * 3600;
    const int64_t offset = std::stoll(settingsValue(saved, "offset_seconds"));
    EXPECT_NEAR(static_cast<double>(offset), static_cast<double>(expected), 65.0);
    program.closeNormally();
}

TEST(ClockButtonsWindow, SpaceHeldOnChimeStepsTheChimeAndClosingLetsGo) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    HWND buttons = openWindow(program, IDC_CLOCK_BUTTONS, L"QuillomatButtons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(program.focus(), GetDlgItem(buttons, IDC_BUTTONS_DISPLAY));
    pump(2000);
    for (int i = 0; i < 13; ++i) {
        typeKeys({VK_TAB});
    }
    ASSERT_EQ(GetDlgCtrlID(program.focus()), IDC_CLOCK_BUTTON_FIRST + 8) << "Chime";
    // The firmware steps the chime setting for as long as the button is
    // held (at once, after about 4 s, then every 1.5 s), and stops when it
    // is let go.
    INPUT space{};
    space.type = INPUT_KEYBOARD;
    space.ki.wVk = VK_SPACE;
    SendInput(1, &space, sizeof space);
    std::set<int> seen;
    for (int i = 0; i < 62; ++i) {
        pump(100);
        seen.insert(program.selection(IDC_CHIME));
    }
    space.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &space, sizeof space);
    EXPECT_GE(seen.size(), 3u) << "the chime setting did not step while held";
    pump(1000);
    const int settled = program.selection(IDC_CHIME);
    pump(1500);
    EXPECT_EQ(program.selection(IDC_CHIME), settled) << "still stepping after Space was let go";

    // Hold Set Calendar shows the date; closing the window lets it go and
    // the display shows the time again.
    auto showsTime = [&] { return program.showsPcTime(); };
    ASSERT_TRUE(waitFor(showsTime, 3000));
    SendMessageW(GetDlgItem(buttons, IDC_HOLD_SET_CALENDAR), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !showsTime(); }, 3000)) << narrow(program.text(IDC_DISPLAY));
    PostMessageW(buttons, WM_COMMAND, IDC_BUTTONS_CLOSE, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(buttons); }, 3000));
    EXPECT_TRUE(waitFor(showsTime, 3000)) << narrow(program.text(IDC_DISPLAY));
    program.closeNormally();
}

TEST(ExperimentsWindow, PausesSyncWritesCellsAndPutsBack) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    HWND experiments = openWindow(program, IDC_EXPERIMENTS, L"QuillomatExperiments");
    ASSERT_NE(experiments, nullptr);
    EXPECT_EQ(windowText(experiments), L"Experiments - time sync paused");
    EXPECT_EQ(program.status(), L"Time sync paused while Experiments is open.");
    EXPECT_EQ(program.focus(), GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK));
    HWND list = GetDlgItem(experiments, IDC_EXP_RAM_LIST);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 128);

    // The seconds cell's row follows the clock.
    const int seconds = ramRow(program, list, 0x02);
    ASSERT_GE(seconds, 0);
    const std::wstring first = listCell(program, list, seconds, 2);
    EXPECT_TRUE(waitFor([&] { return listCell(program, list, seconds, 2) != first; }, 2500));

    // A speech clock out of range is refused when the field is left.
    typeKeys({'2', '0', VK_TAB});
    HWND box = program.waitForMessageBox(3000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::messageText(box),
              L"The speech chip clock must be between 40 and 3840 kilohertz. It stays at 640.");
    Program::answer(box, IDOK);
    // The box gives the focus back to the control it went to.
    EXPECT_TRUE(waitFor([&] { return program.messageBox() == nullptr; }, 3000));
    pump(500);
    EXPECT_TRUE(waitFor(
        [&] { return windowText(GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK)) == L"640"; }, 2000))
        << narrow(windowText(GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK)));

    // A typed clock takes effect digit by digit, once the digits make a
    // clock in range; Normal speed puts back 640. Alt+C reaches the field.
    bringForward(experiments);
    typeKeys({'C'}, true);
    ASSERT_EQ(program.focus(), GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK))
        << narrow(className(program.focus())) << " " << GetDlgCtrlID(program.focus()) << " "
        << narrow(windowText(program.focus()));
    typeKeys({'1', '0', '0'});
    EXPECT_EQ(settingsValue(folder.settingsText(), "speech_clock_khz"), "100");
    typeKeys({'0'});
    EXPECT_EQ(settingsValue(folder.settingsText(), "speech_clock_khz"), "1000");
    SendMessageW(experiments, WM_COMMAND, IDC_EXP_NORMAL_SPEED, 0);
    EXPECT_EQ(windowText(GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK)), L"640");
    EXPECT_EQ(settingsValue(folder.settingsText(), "speech_clock_khz"), "640");

    // The energy offset list: +3 stores 3.
    HWND energy = GetDlgItem(experiments, IDC_EXP_ENERGY_OFFSET);
    SendMessageW(energy, CB_SETCURSEL, 17, 0);
    SendMessageW(experiments, WM_COMMAND, MAKEWPARAM(IDC_EXP_ENERGY_OFFSET, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(energy));
    EXPECT_EQ(windowText(energy), L"+3");
    EXPECT_EQ(settingsValue(folder.settingsText(), "energy_offset"), "3");

    // Writing the alarm-sounding cell through the value box: the alarm
    // monitor hears alarm 1 ringing. Alt+V to the list, Down to the row,
    // Enter to the value box, then pick 8.
    bringForward(experiments);
    typeKeys({'V'}, true);
    ASSERT_EQ(program.focus(), list);
    const int sounding = ramRow(program, list, 0x7F);
    ASSERT_GE(sounding, 0);
    for (int row = 0; row < sounding; ++row) {
        typeKeys({VK_DOWN});
    }
    typeKeys({VK_RETURN});
    HWND valueBox = GetDlgItem(experiments, IDC_EXP_SET_VALUE);
    ASSERT_EQ(program.focus(), valueBox);
    typeKeys({'8'});
    EXPECT_TRUE(waitFor([&] { return listCell(program, list, sounding, 2) == L"8"; }, 2000));
    EXPECT_TRUE(program.waitForStatus(L"Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.", 3000))
        << narrow(program.status());

    // Low battery lights BATTERY at once; power failure with none wipes the
    // clock's memory.
    SendMessageW(GetDlgItem(experiments, IDC_EXP_BATTERY), CB_SETCURSEL, 1, 0);
    SendMessageW(experiments, WM_COMMAND, MAKEWPARAM(IDC_EXP_BATTERY, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(experiments, IDC_EXP_BATTERY)));
    EXPECT_TRUE(waitFor(
        [&] { return program.text(IDC_DISPLAY).find(L"BATTERY") != std::wstring::npos; }, 1000))
        << narrow(program.text(IDC_DISPLAY));
    SendMessageW(GetDlgItem(experiments, IDC_EXP_BATTERY), CB_SETCURSEL, 2, 0);
    SendMessageW(experiments, WM_COMMAND, MAKEWPARAM(IDC_EXP_BATTERY, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(experiments, IDC_EXP_BATTERY)));
    SendMessageW(experiments, WM_COMMAND, IDC_EXP_POWER_FAILURE, 0);
    EXPECT_EQ(program.status(),
              L"Power failure, and there's no backup battery. Power comes back in 3 seconds.");
    ASSERT_TRUE(program.waitForStatus(
        L"Mains power is back. With no backup battery the clock forgot everything. Put back "
        L"time and settings, or close Experiments, to restore them.",
        6000))
        << narrow(program.status());
    // The firmware starts a wiped memory at 12:00 AM: hours units 2.
    const int hours = ramRow(program, list, 0x06);
    EXPECT_TRUE(waitFor([&] { return listCell(program, list, hours, 2) == L"2"; }, 1000));
    EXPECT_EQ(settingsValue(folder.settingsText(), "backup_battery"), "\"missing\"");

    // Closing puts the time back.
    PostMessageW(experiments, WM_COMMAND, IDC_EXP_CLOSE, 0);
    EXPECT_TRUE(program.waitForStatus(
        L"Experiments closed. Time sync is back on and the clock's settings were put back.", 3000));
    EXPECT_TRUE(waitFor([&] { return program.showsPcTime(); }, 8000))
        << narrow(program.text(IDC_DISPLAY));
    program.closeNormally();
}

TEST(ExperimentsWindow, TheSpeechClockFieldTakesWhatIsTypedAndTellsItsRangeOnlyWithin) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    HWND experiments = openWindow(program, IDC_EXPERIMENTS, L"QuillomatExperiments");
    ASSERT_NE(experiments, nullptr);
    HWND field = GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK);
    // Away and back with the label's access key: what is typed replaces
    // the value.
    typeKeys({VK_TAB});
    ASSERT_NE(program.focus(), field);
    typeKeys({'C'}, true);
    ASSERT_EQ(program.focus(), field);
    typeKeys({'7', '0', '0'});
    EXPECT_EQ(windowText(field), L"700");
    EXPECT_EQ(settingsValue(folder.settingsText(), "speech_clock_khz"), "700");

    // A value out of range, left with F6 for another window: no message.
    typeKeys({'C'}, true);
    typeKeys({'9'});
    EXPECT_EQ(windowText(field), L"9");
    typeKeys({VK_F6});
    pump(1500);
    EXPECT_EQ(program.messageBox(), nullptr);
    EXPECT_EQ(settingsValue(folder.settingsText(), "speech_clock_khz"), "700");
    // Nor when Escape closes the window with it.
    bringForward(experiments);
    ASSERT_TRUE(waitFor([&] { return program.focus() == field; }, 3000));
    typeKeys({VK_ESCAPE});
    ASSERT_TRUE(waitFor([&] { return !IsWindow(experiments); }, 3000));
    pump(1500);
    EXPECT_EQ(program.messageBox(), nullptr);
    program.closeNormally();
}

} // namespace
