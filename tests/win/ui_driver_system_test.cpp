// Quillomat in Windows: starting with Windows, the large display, and what
// MSAA gives a screen reader for every labelled control.
#include "ui_driver.h"

#include "settings/settings.h"

#include <vector>

namespace {

std::wstring withoutAccessKey(const char16_t* text) {
    std::wstring plain;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'&' && p[1] != u'&') {
            continue;
        }
        plain += static_cast<wchar_t>(*p);
    }
    return plain;
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool fileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes the Startup shortcut however the test ends.
struct ShortcutGone {
    ~ShortcutGone() {
        DeleteFileW(startupShortcutPath().c_str());
        DeleteFileW(startMenuShortcutPath().c_str());
    }
};

// The Start menu box makes the shortcut to this program among the Start
// menu's programs (saved, and checked at the next start) and removes it.
TEST(StartMenu, TheBoxMakesAndRemovesTheShortcut) {
    ShortcutGone cleanUp;
    const std::wstring shortcut = startMenuShortcutPath();
    ASSERT_FALSE(shortcut.empty());
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    {
        Program program(folder);
        ASSERT_TRUE(program.waitForReady());
        EXPECT_FALSE(program.checked(IDC_START_MENU));
        program.click(IDC_START_MENU);
        EXPECT_TRUE(program.waitForStatus(L"Quillomat is in the Start menu."))
            << narrow(program.status());
        EXPECT_TRUE(heardLive(program.control(IDC_STATUS), L"Quillomat is in the Start menu."));
        ASSERT_TRUE(fileExists(shortcut));
        EXPECT_TRUE(samePath(shortcutTarget(shortcut), folder.path + L"\\Quillomat.exe"))
            << narrow(shortcutTarget(shortcut));
        EXPECT_TRUE(waitFor(
            [&] { return settingsValue(folder.settingsText(), "start_menu_shortcut") == "true"; },
            3000));
        program.closeNormally();
    }
    Program again(folder);
    ASSERT_TRUE(again.waitForReady());
    EXPECT_TRUE(again.checked(IDC_START_MENU));
    again.click(IDC_START_MENU);
    EXPECT_TRUE(again.waitForStatus(L"Quillomat is no longer in the Start menu."))
        << narrow(again.status());
    EXPECT_FALSE(fileExists(shortcut));
    EXPECT_FALSE(again.checked(IDC_START_MENU));
    EXPECT_EQ(settingsValue(folder.settingsText(), "start_menu_shortcut"), "false");
    again.closeNormally();
}

TEST(StartWithWindows, TheBoxMakesAndRemovesTheShortcutToThisProgram) {
    ShortcutGone cleanUp;
    const std::wstring shortcut = startupShortcutPath();
    ASSERT_FALSE(shortcut.empty());
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    EXPECT_FALSE(program.checked(IDC_START_WITH_WINDOWS));

    program.click(IDC_START_WITH_WINDOWS);
    EXPECT_TRUE(program.waitForStatus(L"Quillomat starts with Windows."))
        << narrow(program.status());
    ASSERT_TRUE(fileExists(shortcut));
    EXPECT_TRUE(samePath(shortcutTarget(shortcut), folder.path + L"\\Quillomat.exe"))
        << narrow(shortcutTarget(shortcut));
    EXPECT_TRUE(program.checked(IDC_START_WITH_WINDOWS));
    program.closeNormally();

    // The next start sees its own shortcut (it looks once the first status
    // is out).
    Program again(folder);
    ASSERT_TRUE(again.waitForReady());
    EXPECT_TRUE(waitFor([&] { return again.checked(IDC_START_WITH_WINDOWS); }, 5000));
    EXPECT_EQ(again.messageBox(), nullptr);
    again.click(IDC_START_WITH_WINDOWS);
    EXPECT_TRUE(again.waitForStatus(L"Quillomat no longer starts with Windows."))
        << narrow(again.status());
    EXPECT_FALSE(fileExists(shortcut));
    EXPECT_FALSE(again.checked(IDC_START_WITH_WINDOWS));

    // Wake the computer for alarms: on by default, and saved when turned off.
    EXPECT_TRUE(again.checked(IDC_WAKE_FOR_ALARMS));
    again.click(IDC_WAKE_FOR_ALARMS);
    EXPECT_TRUE(again.waitForStatus(L"The computer is no longer woken for alarms."))
        << narrow(again.status());
    EXPECT_EQ(settingsValue(folder.settingsText(), "wake_for_alarms"), "false");
    again.closeNormally();
}

// A shortcut left pointing at a folder Quillomat was moved out of is
// offered to be mended; one to another copy that is still there is not.
TEST(StartWithWindows, AShortcutToAMovedFolderIsOfferedToBeMended) {
    ShortcutGone cleanUp;
    const std::wstring shortcut = startupShortcutPath();
    PortableFolder folder;
    const std::wstring gone = folder.path + L"-moved-away\\Quillomat.exe";
    ASSERT_TRUE(makeShortcut(shortcut, gone));
    Program program(folder);
    HWND box = program.waitForMessageBox(30000);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(program.waitForMain());
    EXPECT_EQ(GetWindow(box, GW_OWNER), program.main);
    EXPECT_EQ(Program::messageText(box),
              L"Quillomat is set to start with Windows from a folder where it no longer is:\n\n" +
                  gone + L"\n\nStart this Quillomat with Windows instead?\n\n" + folder.path +
                  L"\\Quillomat.exe");
    EXPECT_FALSE(program.checked(IDC_START_WITH_WINDOWS));
    Program::answer(box, IDYES);
    EXPECT_TRUE(program.waitForStatus(L"Quillomat starts with Windows from this folder now, "
                                      L"instead of " +
                                      gone + L"."))
        << narrow(program.status());
    EXPECT_TRUE(samePath(shortcutTarget(shortcut), folder.path + L"\\Quillomat.exe"));
    EXPECT_TRUE(program.checked(IDC_START_WITH_WINDOWS));
    program.closeNormally();

    // Another copy's shortcut that still works is left alone.
    PortableFolder other;
    Program second(other);
    ASSERT_TRUE(second.waitForReady());
    pump(1000);
    EXPECT_EQ(second.messageBox(), nullptr);
    EXPECT_FALSE(second.checked(IDC_START_WITH_WINDOWS));
    second.closeNormally();
}

// F7 in the main window, and the Large display window it opens (none
// after 5 s).
HWND openLargeDisplay(Program& program) {
    bringForward(program.main);
    typeKeys({VK_F7});
    HWND large = nullptr;
    waitFor([&] { return (large = program.findWindow(L"QuillomatLargeDisplay")) != nullptr; },
            5000);
    return large;
}

// F7 opens the large display: its title and accessible name are the
// display's text and the program's name, it follows the clock, Escape closes it, and it opens
// again where it was left.
TEST(LargeDisplay, ShowsTheDisplayFollowsItAndRemembersItsPlace) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForReady()) << narrow(program.status());
    HWND large = openLargeDisplay(program);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(becomesForeground(large));
    // The time first, then whose window it is.
    const auto titled = [&] { return program.text(IDC_DISPLAY) + L" - Quillomat large display"; };
    EXPECT_TRUE(
        waitFor([&] { return windowText(large) == titled() && program.showsPcTime(); }, 3000))
        << narrow(windowText(large));
    const Accessible client = accessibleOf(large);
    EXPECT_TRUE(client.found);
    EXPECT_EQ(client.name, windowText(large));
    // It follows the display as the clock talks (the display shows the
    // same; the title keeps up with every change).
    pump(2000);
    program.click(IDC_SPEAK_TIME);
    for (int i = 0; i < 20; ++i) {
        pump(150);
        EXPECT_EQ(windowText(large), titled());
    }

    // Moved and resized, closed with Escape: the place is saved.
    SetWindowPos(large, nullptr, 40, 50, 700, 300, SWP_NOZORDER);
    SendMessageW(large, WM_EXITSIZEMOVE, 0, 0);
    RECT placed{};
    GetWindowRect(large, &placed);
    bringForward(large);
    typeKeys({VK_ESCAPE});
    EXPECT_TRUE(waitFor([&] { return !IsWindow(large); }, 3000));
    EXPECT_TRUE(waitFor(
        [&] {
            return settingsValue(folder.settingsText(), "large_display_width") ==
                   std::to_string(placed.right - placed.left);
        },
        3000))
        << folder.settingsText();
    EXPECT_EQ(settingsValue(folder.settingsText(), "large_display_x"), std::to_string(placed.left));

    // Alt+E from the main window opens it again, in the same place.
    bringForward(program.main);
    typeKeys({'E'}, true);
    ASSERT_TRUE(waitFor(
        [&] { return (large = program.findWindow(L"QuillomatLargeDisplay")) != nullptr; }, 5000));
    RECT again{};
    GetWindowRect(large, &again);
    EXPECT_EQ(again.left, placed.left);
    EXPECT_EQ(again.top, placed.top);
    EXPECT_EQ(again.right, placed.right);
    EXPECT_EQ(again.bottom, placed.bottom);
    program.closeNormally();
}

// A saved size too small to be of use is not used: the window opens at its
// default size, and it cannot be made smaller than its smallest useful size.
TEST(LargeDisplay, ASavedSizeTooSmallToUseIsNotUsed) {
    PortableFolder folder;
    folder.writeSettings(
        quietSettings(",\n  \"large_display_x\": 40,\n  \"large_display_y\": 50,\n"
                      "  \"large_display_width\": 1,\n  \"large_display_height\": 1"));
    Program program(folder);
    ASSERT_TRUE(program.waitForReady()) << narrow(program.status());
    HWND large = openLargeDisplay(program);
    ASSERT_NE(large, nullptr);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    RECT client{};
    GetClientRect(large, &client);
    EXPECT_EQ(client.right, MulDiv(600, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(200, dpi, 96));
    SetWindowPos(large, nullptr, 0, 0, 1, 1, SWP_NOZORDER | SWP_NOMOVE);
    RECT shrunk{};
    GetWindowRect(large, &shrunk);
    EXPECT_EQ(shrunk.right - shrunk.left, kLargeDisplayMinWidth);
    EXPECT_EQ(shrunk.bottom - shrunk.top, kLargeDisplayMinHeight);
    program.closeNormally();
}

// Every edit field, push button and check box a window's table labels is
// given to a screen reader under that label, with its role and, for a
// field, its text as the value.
TEST(ScreenReader, MsaaNamesEveryLabelledControlAsItsWindowShowsIt) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    HWND buttons = openWindow(program, IDC_CLOCK_BUTTONS, L"QuillomatButtons");
    HWND experiments = openWindow(program, IDC_EXPERIMENTS, L"QuillomatExperiments");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(experiments, nullptr);

    auto check = [](HWND window, const auto& controls, const char* windowName) {
        const char16_t* label = nullptr;
        int checked = 0;
        for (const ControlEntry& entry : controls) {
            if (entry.kind == ControlKind::Label) {
                label = entry.text;
                continue;
            }
            const char16_t* named = label;
            label = nullptr;
            long role = 0;
            switch (entry.kind) {
            case ControlKind::PushButton:
                role = ROLE_SYSTEM_PUSHBUTTON;
                named = entry.text;
                break;
            case ControlKind::CheckBox:
                role = ROLE_SYSTEM_CHECKBUTTON;
                named = entry.text;
                break;
            case ControlKind::ReadOnlyField:
            case ControlKind::NumberField:
                role = ROLE_SYSTEM_TEXT;
                break;
            default:
                continue; // lists, sliders: Wine gives a generic object
            }
            HWND control = GetDlgItem(window, entry.id);
            SCOPED_TRACE(std::string(windowName) + " control " + std::to_string(entry.id));
            ASSERT_NE(control, nullptr);
            const Accessible accessible = accessibleOf(control);
            ASSERT_TRUE(accessible.found);
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(accessible.name, withoutAccessKey(named));
            // Wine's oleacc gives buttons the generic client role.
            if (role == ROLE_SYSTEM_TEXT) {
                EXPECT_EQ(accessible.role, role);
            } else {
                EXPECT_TRUE(accessible.role == role || accessible.role == ROLE_SYSTEM_CLIENT)
                    << accessible.role;
            }
            if (role == ROLE_SYSTEM_TEXT) {
                EXPECT_EQ(accessible.value, windowText(control));
            }
            ++checked;
        }
        EXPECT_GT(checked, 0) << windowName;
    };
    check(program.main, kMainControls, "main");
    check(buttons, kButtonsControls, "clock buttons");
    check(experiments, kExperimentsControls, "experiments");

    // The display field's value is what the clock shows (at a change of the
    // minute, a moment after the PC's clock).
    EXPECT_TRUE(waitFor([&] { return program.showsPcTime(); }, 3000));
    EXPECT_EQ(accessibleOf(program.control(IDC_DISPLAY)).value, program.text(IDC_DISPLAY));

    // The status line's live-region change carries its new text to a
    // screen reader through the event's own object.
    const std::wstring ready = L"Ready. Following the PC clock.";
    bool spoken = false;
    for (const LiveEvent& event : liveEvents) {
        spoken = spoken || (event.window == program.control(IDC_STATUS) && event.spoken == ready);
    }
    EXPECT_TRUE(spoken);
    program.closeNormally();
}

// The release zip, unzipped into a fresh folder: the program, the open
// ROM set and the read-me are there, and the program starts from it.
TEST(Release, TheZipUnzipsIntoAFolderThatStarts) {
    ASSERT_FALSE(releaseFolder.empty());
    for (const wchar_t* name :
         {L"Quillomat.exe", L"README.txt", L"roms\\mp1343.u1", L"roms\\cm72010.u3",
          L"roms\\tms1100_common1_micro.pla", L"roms\\tms1100_vclock3_output.pla"}) {
        EXPECT_TRUE(fileExists(releaseFolder + L"\\" + name)) << narrow(name);
    }
    // The read-me's lines end in CR LF, which every Notepad shows.
    std::ifstream readMe(std::filesystem::path(releaseFolder + L"\\README.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(readMe)),
                           std::istreambuf_iterator<char>());
    EXPECT_GT(text.size(), 1000u);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at byte " << at;
    }
    Program program(releaseFolder + L"\\Quillomat.exe");
    ASSERT_TRUE(program.waitForReady()) << narrow(program.status());
    EXPECT_TRUE(waitFor([&] { return program.showsPcTime(); }, 5000));
    program.closeNormally();
    EXPECT_TRUE(fileExists(releaseFolder + L"\\settings.json"));
}

} // namespace
