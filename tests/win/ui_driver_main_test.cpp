// The main window, start-up and shut-down, as a screen-reader user meets
// them in the running program.
#include "ui_driver.h"

#include "version.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The executable carries its own icon (a clock face at 16, 32 and 48
// pixels) and a version resource whose version is the project's.
TEST(Executable, CarriesItsIconAndVersion) {
    HMODULE image = LoadLibraryExW(exePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    // The group lists its images: 16, 32 and 48 pixels.
    const auto* directory =
        static_cast<const unsigned char*>(LockResource(LoadResource(image, group)));
    ASSERT_NE(directory, nullptr);
    const int count = directory[4] | directory[5] << 8;
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        sizes.push_back(directory[6 + 14 * i]);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
    FreeLibrary(image);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exePath.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(exePath.c_str(), 0, size, info.data()));
    const auto value = [&info](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        return VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&text),
                              &length) &&
                       text
                   ? std::wstring(text)
                   : std::wstring();
    };
    EXPECT_EQ(value(L"ProductName"), L"Quillomat");
    const std::string version = QUILL_VERSION_TEXT;
    EXPECT_EQ(value(L"ProductVersion"), std::wstring(version.begin(), version.end()));
    EXPECT_FALSE(value(L"LegalCopyright").empty());
}

TEST(Startup, TitleFirstStatusDisplayAndSpeakTime) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    EXPECT_EQ(windowText(program.main), L"Quillomat - VoxClock 3");
    const std::wstring ready = L"Ready. Following the PC clock.";
    ASSERT_TRUE(program.waitForStatus(ready)) << narrow(program.status());
    EXPECT_TRUE(heardLive(program.control(IDC_STATUS), ready))
        << "no live-region change for the first status";
    // The focus is on the display, which already held its first text when
    // the focus came: a screen reader's first words are not "blank".
    EXPECT_EQ(program.focus(), program.control(IDC_DISPLAY));
    EXPECT_FALSE(program.text(IDC_DISPLAY).empty());

    // The display shows the clock's time, the PC's (allowing for a minute
    // turning over between the two reads).
    EXPECT_TRUE(waitFor([&] { return program.showsPcTime(); }, 8000))
        << narrow(program.text(IDC_DISPLAY));

    // Speak time: silence before, speech after.
    ASSERT_FALSE(captureFile.empty());
    pump(3000); // keys count once the clock has had its mains for a while
    const size_t before = capturedSamples().size();
    ASSERT_GT(before, 48000u) << "the program played nothing";
    EXPECT_LT(loudest(capturedSamples(), before - 48000), 200) << "the idle clock is not silent";
    program.click(IDC_SPEAK_TIME);
    pump(3500);
    const std::vector<int16_t> after = capturedSamples();
    EXPECT_GT(after.size(), before + 48000);
    EXPECT_GT(loudest(after, before), 3000) << "no speech in the captured sound";
    program.closeNormally();
}

// Where the speech is in a stretch of samples: from the first sample
// louder than a whisper to the last, from `from` on; {0, 0} when none is.
std::pair<size_t, size_t> speechSpan(const std::vector<int16_t>& samples, size_t from) {
    constexpr int kWhisper = 64;
    size_t first = 0, last = 0;
    bool found = false;
    for (size_t i = from; i < samples.size(); ++i) {
        if (samples[i] > kWhisper || samples[i] < -kWhisper) {
            if (!found) {
                first = i;
                found = true;
            }
            last = i;
        }
    }
    return {first, last};
}

// What the headless runner renders for Time pressed at that local time, as
// 16-bit samples (the WAV file's data).
std::vector<int16_t> runnerSpeakTime(const PortableFolder& folder, const SYSTEMTIME& time) {
    wchar_t when[32];
    swprintf(when, 32, L"%04d-%02d-%02dT%02d:%02d:%02d", time.wYear, time.wMonth, time.wDay,
             time.wHour, time.wMinute, time.wSecond);
    const std::wstring wav = folder.path + L"\\runner.wav";
    std::wstring commandLine = L"\"" + quillrunPath + L"\" --roms \"" + romsFolder +
                               L"\" --no-power-up-noise --time " + when +
                               L" --press Time@3 --seconds 9 --wav \"" + wav + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No console of its own: nothing of the runner's may take the desktop's
    // focus from the windows the later tests wait for.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process)) {
        return {};
    }
    WaitForSingleObject(process.hProcess, 120000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::ifstream file(std::filesystem::path(wav), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (bytes.size() <= 44) {
        return {};
    }
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST(Sound, SpeakTimeAfterTheDeviceRestedIsHeardWhole) {
    // The device closes after two seconds of silence; the phrase that wakes
    // it must reach it whole, as long as the runner renders it.
    ASSERT_FALSE(quillrunPath.empty());
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    SYSTEMTIME now{};
    for (bool early = false; !early;) {
        pump(4000); // quiet for more than two seconds: the device rests
        GetLocalTime(&now);
        early = now.wSecond < 45; // the same words a few seconds on
    }
    const size_t before = capturedSamples().size();
    program.click(IDC_SPEAK_TIME);
    pump(5000);
    const std::vector<int16_t> heard = capturedSamples();
    const auto [first, last] = speechSpan(heard, before);
    ASSERT_GT(last, first) << "no speech in the captured sound";
    const std::vector<int16_t> rendered = runnerSpeakTime(folder, now);
    const auto [runnerFirst, runnerLast] = speechSpan(rendered, 0);
    ASSERT_GT(runnerLast, runnerFirst) << "the runner said nothing";
    const double heardMs = static_cast<double>(last - first) / 48.0;
    const double renderedMs = static_cast<double>(runnerLast - runnerFirst) / 48.0;
    std::printf("Speak time after a rest: %.1f ms heard, %.1f ms rendered by the runner\n", heardMs,
                renderedMs);
    EXPECT_NEAR(heardMs, renderedMs, 50.0);
    program.closeNormally();
}

TEST(Startup, TheTalkingWarningGoesWhenTheClockIsQuiet) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    pump(3000);
    const std::wstring warning =
        L"The clock is talking, so it ignores buttons. Try again when it stops.";
    // Pressed again while it says the time: the warning, then, once the
    // clock is quiet, an empty status field.
    bool warned = false;
    for (int attempt = 0; attempt < 10 && !warned; ++attempt) {
        program.click(IDC_SPEAK_TIME);
        pump(700);
        program.click(IDC_SPEAK_TIME);
        warned = program.status() == warning;
        pump(3000);
    }
    ASSERT_TRUE(warned) << narrow(program.status());
    EXPECT_TRUE(program.waitForStatus(L"", 10000)) << narrow(program.status());
    program.closeNormally();
}

TEST(NoSoundDevice, FirstStatusSaysTheClockRunsSilently) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    const std::wstring silent = L"No sound device could be opened. The clock is running silently.";
    EXPECT_TRUE(program.waitForStatus(silent)) << narrow(program.status());
    EXPECT_TRUE(heardLive(program.control(IDC_STATUS), silent));
    program.closeNormally();
}

TEST(RomFiles, MissingFilesAskAndCancelEndsWithCodeOne) {
    PortableFolder folder(false);
    Program program(folder);
    HWND box = program.waitForMessageBox(20000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), L"Quillomat");
    // Every folder searched, each with what was wrong there.
    const std::wstring missing = L": Could not find the ROM file mp1343.u1.\n";
    EXPECT_EQ(Program::messageText(box),
              L"Quillomat could not load the VoxClock 3 ROM files.\n\n" + folder.path + L"\\roms" +
                  missing + folder.path + L"\\..\\roms" + missing + folder.path + missing +
                  L"roms" + missing +
                  L"\nThe files mp1343.u1, cm72010.u3, tms1100_common1_micro.pla and "
                  L"tms1100_vclock3_output.pla are needed. Choose OK to pick the folder that "
                  L"contains them, or Cancel to quit.");
    EXPECT_EQ(program.findWindow(L"QuillomatMain"), nullptr);
    Program::answer(box, IDCANCEL);
    DWORD code = 0;
    ASSERT_TRUE(program.exited(code, 10000));
    EXPECT_EQ(code, 1u);
}

// Where the dump files may lie: each layout starts without asking.
// OK in the message box opens the system folder picker in the program's
// own folder (a name typed there is taken in it); a folder that holds the
// files is taken and remembered, so the next start asks nothing.
TEST(RomFiles, PickedFolderIsRememberedForTheNextStart) {
    PortableFolder folder(false);
    const std::wstring picked = folder.path + L"\\my dumps";
    CreateDirectoryW(picked.c_str(), nullptr);
    for (const wchar_t* name : {L"mp1343.u1", L"cm72010.u3", L"tms1100_common1_micro.pla",
                                L"tms1100_vclock3_output.pla"}) {
        CopyFileW((romsFolder + L"\\" + name).c_str(), (picked + L"\\" + name).c_str(), FALSE);
    }
    {
        Program program(folder);
        HWND box = program.waitForMessageBox(20000);
        ASSERT_NE(box, nullptr);
        Program::answer(box, IDOK);
        HWND picker = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                picker = program.findWindow(L"#32770");
                return picker && windowText(picker) ==
                                     L"Choose the folder containing the VoxClock 3 ROM files";
            },
            10000));
        pump(500);
        // The picker's name field takes the folder's name, in the folder
        // the picker opened in.
        HWND name = nullptr;
        EnumChildWindows(
            picker,
            [](HWND child, LPARAM found) -> BOOL {
                if (className(child) == L"Edit" && IsWindowVisible(child)) {
                    *reinterpret_cast<HWND*>(found) = child;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&name));
        ASSERT_NE(name, nullptr);
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"my dumps"));
        PostMessageW(picker, WM_COMMAND, IDOK, 0);
        ASSERT_NE(program.waitForMain(20000), nullptr);
        std::string expected;
        for (wchar_t c : picked) {
            expected += c == L'\\' ? std::string("\\\\") : std::string(1, char(c));
        }
        EXPECT_EQ(settingsValue(folder.settingsText(), "rom_folder"), "\"" + expected + "\"");
        program.closeNormally();
    }
    Program again(folder);
    EXPECT_NE(again.waitForMain(20000), nullptr);
    EXPECT_EQ(again.messageBox(), nullptr);
    again.closeNormally();
}

TEST(RomFiles, FoundInEveryUsualPlace) {
    struct Case {
        const char* name;
        std::function<void(PortableFolder&)> layout;
        const wchar_t* exe = L"Quillomat.exe";
    };
    auto move = [](const std::wstring& from, const std::wstring& to) {
        ASSERT_TRUE(MoveFileW(from.c_str(), to.c_str()));
    };
    const std::vector<Case> cases = {
        {"roms beside the program", [](PortableFolder&) {}},
        {"files next to the program",
         [&](PortableFolder& f) {
             for (const wchar_t* name : {L"mp1343.u1", L"cm72010.u3", L"tms1100_common1_micro.pla",
                                         L"tms1100_vclock3_output.pla"}) {
                 move(f.path + L"\\roms\\" + name, f.path + L"\\" + name);
             }
         }},
        {"roms beside the program's folder",
         [&](PortableFolder& f) {
             CreateDirectoryW((f.path + L"\\bin").c_str(), nullptr);
             move(f.path + L"\\Quillomat.exe", f.path + L"\\bin\\Quillomat.exe");
         },
         L"bin\\Quillomat.exe"},
        {"the remembered folder",
         [&](PortableFolder& f) {
             move(f.path + L"\\roms", f.path + L"\\elsewhere");
             std::string folderJson;
             for (wchar_t c : f.path + L"\\elsewhere") {
                 folderJson += c == L'\\' ? std::string("\\\\") : std::string(1, char(c));
             }
             f.writeSettings("{\n  \"rom_folder\": \"" + folderJson + "\"\n}\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortableFolder folder;
        c.layout(folder);
        PortableFolder elsewhere(false); // started from a folder without the files
        Program program(folder, c.exe, elsewhere.path);
        EXPECT_NE(program.waitForMain(20000), nullptr);
        EXPECT_EQ(program.messageBox(), nullptr);
        program.closeNormally();
        if (std::string(c.name) == "roms beside the program") {
            EXPECT_EQ(settingsValue(folder.settingsText(), "rom_folder"), "\"\"");
        }
    }
}

TEST(SingleInstance, SecondStartBringsTheFirstBackAndEnds) {
    PortableFolder folder;
    Program first(folder);
    ASSERT_TRUE(first.waitForReady());
    first.postCommand(IDCANCEL); // Escape: into the tray
    ASSERT_TRUE(waitFor([&] { return !IsWindowVisible(first.main); }, 5000));

    Program second(folder);
    DWORD code = 99;
    ASSERT_TRUE(second.exited(code, 20000));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(first.main) != FALSE; }, 5000));
    first.closeNormally();
}

TEST(Alarms, SettingsFileStatusAndCloseQuestion) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());

    program.select(IDC_ALARM1_HOUR, 6); // 7
    program.select(IDC_ALARM1_MINUTE, 5);
    program.select(IDC_ALARM1_AMPM, 0);
    program.click(IDC_ALARM1_ON);
    EXPECT_TRUE(program.waitForStatus(L"Alarm 1 on, 7:05 AM.")) << narrow(program.status());
    program.select(IDC_ALARM2_HOUR, 11); // 12
    program.select(IDC_ALARM2_AMPM, 1);  // PM: noon
    program.click(IDC_ALARM2_ON);
    EXPECT_TRUE(program.waitForStatus(L"Alarm 2 on, 12:00 PM.")) << narrow(program.status());
    const std::string saved = folder.settingsText();
    EXPECT_EQ(settingsValue(saved, "alarm1_hour"), "7");
    EXPECT_EQ(settingsValue(saved, "alarm1_minute"), "5");
    EXPECT_EQ(settingsValue(saved, "alarm1_on"), "true");
    EXPECT_EQ(settingsValue(saved, "alarm2_hour"), "12");
    EXPECT_EQ(settingsValue(saved, "alarm2_on"), "true");

    // The clock's own copy: the main window follows the clock's memory, so
    // the boxes staying checked shows the alarms reached it.
    pump(1000);
    EXPECT_TRUE(program.checked(IDC_ALARM1_ON));
    EXPECT_TRUE(program.checked(IDC_ALARM2_ON));

    PostMessageW(program.main, WM_CLOSE, 0, 0);
    HWND box = program.waitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::messageText(box),
              L"Alarm 1 and alarm 2 will not ring while Quillomat is closed. Close anyway?");
    Program::answer(box, IDNO);
    pump(1500);
    DWORD code = 0;
    EXPECT_FALSE(program.exited(code, 0)) << "No closed the program";
    EXPECT_TRUE(IsWindow(program.main));

    program.click(IDC_ALARM2_ON);
    EXPECT_TRUE(program.waitForStatus(L"Alarm 2 off."));
    EXPECT_EQ(settingsValue(folder.settingsText(), "alarm2_on"), "false");
    PostMessageW(program.main, WM_CLOSE, 0, 0);
    box = program.waitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::messageText(box),
              L"Alarm 1 will not ring while Quillomat is closed. Close anyway?");
    Program::answer(box, IDYES);
    ASSERT_TRUE(program.exited(code, 10000));
    EXPECT_EQ(code, 0u);
}

TEST(SetTime, ImpossibleDayAsksForAnotherAndKeepsTheClock) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    program.select(IDC_MONTH, 3); // April
    program.select(IDC_DAY, 30);  // 31
    program.postClick(IDC_SET_TIME);
    HWND box = program.waitForMessageBox();
    ASSERT_NE(box, nullptr);
    const std::wstring message = L"April does not have 31 days. Choose another day.";
    EXPECT_EQ(Program::messageText(box), message);
    // Said once, by the message box; the status field only shows it.
    EXPECT_EQ(program.status(), message);
    EXPECT_FALSE(heardLive(program.control(IDC_STATUS), message));
    Program::answer(box, IDOK);
    EXPECT_TRUE(waitFor([&] { return program.focus() == program.control(IDC_DAY); }, 3000));
    EXPECT_TRUE(program.checked(IDC_FOLLOW_PC));
    EXPECT_EQ(settingsValue(folder.settingsText(), "offset_seconds"), "0");
    program.closeNormally();
}

TEST(SetTime, ChosenTimeBecomesTheOffset) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    SYSTEMTIME now;
    GetLocalTime(&now);
    program.select(IDC_HOUR, 2); // 3
    program.select(IDC_MINUTE, 30);
    program.select(IDC_AMPM, 1);  // PM
    program.select(IDC_MONTH, 5); // June
    program.select(IDC_DAY, 14);  // 15
    const int64_t before = localNowMs();
    program.click(IDC_SET_TIME);
    const int64_t after = localNowMs();
    EXPECT_EQ(program.status(), L"Clock set to 3:30 PM, June 15. It keeps running from there. "
                                L"Check Follow PC clock to return to PC time.");
    EXPECT_FALSE(program.checked(IDC_FOLLOW_PC));
    SYSTEMTIME chosen = now;
    chosen.wMonth = 6;
    chosen.wDay = 15;
    chosen.wHour = 15;
    chosen.wMinute = 30;
    chosen.wSecond = 0;
    chosen.wMilliseconds = 0;
    const int64_t target = msFromLocalTime(chosen);
    const std::string saved = folder.settingsText();
    EXPECT_EQ(settingsValue(saved, "follow_pc_clock"), "false");
    const int64_t offset = std::stoll(settingsValue(saved, "offset_seconds"));
    EXPECT_GE(offset, (target - after) / 1000 - 1);
    EXPECT_LE(offset, (target - before) / 1000 + 1);
    EXPECT_TRUE(waitFor([&] { return program.text(IDC_DISPLAY).rfind(L"3:30", 0) == 0; }, 5000))
        << narrow(program.text(IDC_DISPLAY));
    program.closeNormally();
}

// Settings whose alarm 1 comes due a few seconds after the program starts:
// the clock is set (through the offset) to just before the alarm's minute.
std::string alarmSoonSettings(int secondsBefore, const std::string& more = "") {
    const int alarmHour = 7;
    SYSTEMTIME today;
    GetLocalTime(&today);
    today.wHour = alarmHour;
    today.wMinute = 0;
    today.wSecond = 0;
    today.wMilliseconds = 0;
    const int64_t alarmMs = msFromLocalTime(today);
    const int64_t offset = (alarmMs - secondsBefore * 1000 - localNowMs()) / 1000;
    return "{\n  \"follow_pc_clock\": false,\n  \"offset_seconds\": " + std::to_string(offset) +
           ",\n  \"alarm1_hour\": " + std::to_string(alarmHour) +
           ",\n  \"alarm1_minute\": 0,\n  \"alarm1_on\": true" + more + "\n}\n";
}

// Presses a main-window button until the status says what is expected; the
// clock ignores its buttons while it talks, and a ringing alarm talks.
bool pressUntil(Program& program, int id, const std::wstring& expected) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        program.command(id);
        if (program.waitForStatus(expected, 1500)) {
            return true;
        }
    }
    return false;
}

// A notification-area balloon (a tooltip window of the notification area)
// whose text holds the words.
bool balloonShows(const std::wstring& words) {
    struct Search {
        const std::wstring& words;
        bool found = false;
    } search{words};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (className(window) == L"tooltips_class32" &&
                windowText(window).find(s->words) != std::wstring::npos) {
                s->found = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(AlarmMonitor, RingsSnoozesCancelsAndStops) {
    PortableFolder folder;
    folder.writeSettings(alarmSoonSettings(8));
    {
        Program program(folder);
        ASSERT_TRUE(program.waitForMain());
        const std::wstring ringing = L"Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.";
        ASSERT_TRUE(program.waitForStatus(ringing, 30000)) << narrow(program.status());
        EXPECT_TRUE(heardLive(program.control(IDC_STATUS), ringing));
        pump(1000);
        EXPECT_FALSE(balloonShows(L"Alarm 1 is ringing.")) << "a balloon with the window showing";
        EXPECT_TRUE(pressUntil(program, IDC_SPEAK_DATE, L"Alarm 1 snoozed. Alt+O cancels it."))
            << narrow(program.status());
        program.command(IDC_STOP_ALARM);
        EXPECT_EQ(program.status(), L"Snoozed alarm 1 cancelled. It rings again tomorrow at "
                                    L"7:00 AM.");
        // The alarm is turned back on for tomorrow; it never shows as off.
        for (int i = 0; i < 15; ++i) {
            pump(200);
            EXPECT_TRUE(program.checked(IDC_ALARM1_ON));
        }
        EXPECT_EQ(settingsValue(folder.settingsText(), "alarm1_on"), "true");
        program.command(IDC_STOP_ALARM);
        EXPECT_EQ(program.status(), L"No alarm is ringing or snoozed.");
        program.closeNormally();
    }
    folder.writeSettings(alarmSoonSettings(8));
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.", 30000))
        << narrow(program.status());
    EXPECT_TRUE(pressUntil(program, IDC_STOP_ALARM,
                           L"Alarm 1 stopped. It rings again tomorrow at 7:00 AM."))
        << narrow(program.status());
    program.closeNormally();
}

// Opens the tray menu.
HWND openTrayMenu(Program& program) {
    trayEvent(program, WM_CONTEXTMENU);
    HWND menu = nullptr;
    waitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr; }, 3000);
    pump(300);
    return menu;
}

// Chooses a tray menu item by its access key; the menu's own loop reads
// the program's keyboard messages.
void chooseFromTrayMenu(Program& program, wchar_t key) {
    HWND menu = openTrayMenu(program);
    PostMessageW(program.main, WM_CHAR, key, 0);
    waitFor([&] { return !IsWindowVisible(menu); }, 3000);
}

// While an alarm rings, the tray menu starts with Stop Alarm (St&op Alarm)
// and Snooze (Snoo&ze); neither access key is in the menu otherwise. With
// the global hotkeys off, the balloons name the menu's items.
TEST(AlarmMonitor, TheTrayMenuSnoozesAndStopsWithTheWindowHidden) {
    PortableFolder folder;
    folder.writeSettings(alarmSoonSettings(10, ",\n  \"global_hotkeys\": false"));
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. The clock keeps its own time."));
    program.command(IDC_TO_TRAY);
    ASSERT_TRUE(waitFor([&] { return !IsWindowVisible(program.main); }, 8000));
    ASSERT_TRUE(program.waitForStatus(L"Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.", 30000))
        << narrow(program.status());
    // With the window hidden, the notification area's balloon says it, and
    // names what works from another program: the tray menu, not Alt keys.
    EXPECT_TRUE(waitFor(
        [] {
            return balloonShows(L"Alarm 1 is ringing. To stop it or snooze, choose Stop Alarm or "
                                L"Snooze in the Quillomat tray icon's menu.");
        },
        5000));
    EXPECT_FALSE(balloonShows(L"Alt+O"));
    const std::wstring snoozed = L"Alarm 1 snoozed. Alt+O cancels it.";
    // Snooze, or Speak Date, which snoozes a ringing alarm too.
    for (int attempt = 0; attempt < 10 && program.status() != snoozed; ++attempt) {
        chooseFromTrayMenu(program, attempt % 2 ? 'd' : 'z');
        program.waitForStatus(snoozed, 1500);
    }
    EXPECT_EQ(program.status(), snoozed);
    EXPECT_TRUE(waitFor([] { return balloonShows(L"Alarm 1 snoozed."); }, 5000));
    EXPECT_TRUE(waitFor(
        [] {
            return balloonShows(L"Alarm 1 snoozed. To cancel it, choose Stop Alarm in the "
                                L"Quillomat tray icon's menu.");
        },
        5000));
    chooseFromTrayMenu(program, 'o');
    const std::wstring cancelled =
        L"Snoozed alarm 1 cancelled. It rings again tomorrow at 7:00 AM.";
    EXPECT_TRUE(program.waitForStatus(cancelled, 3000)) << narrow(program.status());
    EXPECT_TRUE(waitFor([&] { return balloonShows(cancelled); }, 5000));
    // Afterwards the menu is as it always is: O chooses nothing.
    pump(2000);
    HWND menu = openTrayMenu(program);
    PostMessageW(program.main, WM_CHAR, 'o', 0);
    pump(1000);
    EXPECT_EQ(program.status(), cancelled);
    PostMessageW(program.main, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(menu); }, 3000));
    pump(1000);
    EXPECT_FALSE(IsWindowVisible(program.main));
    program.closeNormally();
}

// The global hotkeys from another program's window: Speak time is heard,
// Show Quillomat brings the window with the focus on the display, a key
// another program holds is told and the others work, and the check box
// turns them off (saved).
TEST(Keyboard, GlobalHotkeysFromAnotherProgram) {
    // The driver holds Show Quillomat's key, as another program might.
    HWND holder =
        CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(RegisterHotKey(holder, 7, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'Q'));
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(
        L"Ctrl+Alt+Shift+Q is taken by another program: Show Quillomat has no global hotkey."))
        << narrow(program.status());
    EXPECT_EQ(SendMessageW(program.control(IDC_GLOBAL_HOTKEYS), BM_GETCHECK, 0, 0), BST_CHECKED);
    UnregisterHotKey(holder, 7);

    pump(3000); // keys count once the clock has had its mains for a while
    bringForward(holder);
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == holder; }, 3000));
    size_t before = capturedSamples().size();
    typeHotkey('T');
    pump(3500);
    EXPECT_GT(loudest(capturedSamples(), before), 3000) << "Ctrl+Alt+Shift+T spoke nothing";
    EXPECT_EQ(GetForegroundWindow(), holder) << "the hotkey took the focus";

    // Off: the same keys do nothing, and the setting is saved.
    bringForward(program.main);
    program.click(IDC_GLOBAL_HOTKEYS);
    EXPECT_TRUE(waitFor(
        [&] {
            return SendMessageW(program.control(IDC_GLOBAL_HOTKEYS), BM_GETCHECK, 0, 0) ==
                   BST_UNCHECKED;
        },
        2000));
    EXPECT_TRUE(waitFor(
        [&] { return settingsValue(folder.settingsText(), "global_hotkeys") == "false"; }, 3000));
    pump(2500); // the clock's speech over
    bringForward(holder);
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == holder; }, 3000));
    before = capturedSamples().size();
    typeHotkey('T');
    pump(3000);
    EXPECT_LT(loudest(capturedSamples(), before), 200) << "a hotkey spoke while turned off";
    DestroyWindow(holder);
    program.closeNormally();
}

// An alarm that rings while another program is in front, with the main
// window open behind it, is told in a balloon that names the hotkeys;
// Stop alarm's hotkey from there stops it, and that is told the same way.
TEST(Keyboard, StopAlarmHotkeyFromAnotherProgram) {
    HWND other = CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    PortableFolder folder;
    folder.writeSettings(alarmSoonSettings(12));
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. The clock keeps its own time.", 10000))
        << narrow(program.status());
    bringForward(other);
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == other; }, 3000));
    ASSERT_TRUE(program.waitForStatus(L"Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.", 30000))
        << narrow(program.status());
    EXPECT_TRUE(waitFor(
        [] {
            return balloonShows(L"Alarm 1 is ringing. Ctrl+Alt+Shift+O stops it, "
                                L"Ctrl+Alt+Shift+D snoozes.");
        },
        5000));
    const std::wstring stopped = L"Alarm 1 stopped. It rings again tomorrow at 7:00 AM.";
    // The clock ignores its buttons while it talks, and a ringing alarm talks.
    for (int attempt = 0; attempt < 20 && program.status() != stopped; ++attempt) {
        typeHotkey('O');
        program.waitForStatus(stopped, 1500);
    }
    EXPECT_EQ(program.status(), stopped);
    EXPECT_TRUE(waitFor([&] { return balloonShows(stopped); }, 5000));
    EXPECT_EQ(GetForegroundWindow(), other) << "the hotkey took the focus";
    DestroyWindow(other);
    program.closeNormally();
}

// The clock report: F2 in the main window and in a secondary window gives
// it through the status's live region; Ctrl+Alt+Shift+R from another
// program gives it in a balloon too, and the tray menu has it.
TEST(Keyboard, TheClockReportOnF2AndFromAnotherProgram) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    bringForward(program.main);
    const std::wstring opening = L"The display shows ";
    const auto isReport = [&] { return program.status().rfind(opening, 0) == 0; };
    typeKeys({VK_F2});
    ASSERT_TRUE(waitFor(isReport, 3000)) << narrow(program.status());
    const std::wstring report = program.status();
    EXPECT_NE(report.find(L"No alarm is on."), std::wstring::npos) << narrow(report);
    EXPECT_NE(report.find(L"Following the PC clock."), std::wstring::npos) << narrow(report);
    EXPECT_TRUE(heardLive(program.control(IDC_STATUS), report));
    pump(500);
    EXPECT_FALSE(balloonShows(opening)) << "a balloon with the window in front";

    // From the Help window too.
    program.command(IDC_FOLLOW_PC); // any other status in between
    HWND help = openWindow(program, IDC_OPEN_HELP, L"QuillomatHelp");
    bringForward(help);
    typeKeys({VK_F2});
    EXPECT_TRUE(waitFor(isReport, 3000)) << narrow(program.status());

    // From another program: the hotkey, and a balloon.
    HWND other = CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    program.command(IDC_FOLLOW_PC);
    bringForward(other);
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == other; }, 3000));
    typeHotkey('R');
    EXPECT_TRUE(waitFor(isReport, 3000)) << narrow(program.status());
    EXPECT_TRUE(waitFor([&] { return balloonShows(opening); }, 5000));
    EXPECT_EQ(GetForegroundWindow(), other) << "the hotkey took the focus";
    DestroyWindow(other);

    // The tray menu's Clock Report.
    program.command(IDC_FOLLOW_PC);
    chooseFromTrayMenu(program, 'r');
    EXPECT_TRUE(waitFor(isReport, 3000)) << narrow(program.status());
    program.closeNormally();
}

// Alt+G and Alt+I say what they did.
TEST(Keyboard, GlobalHotkeysAndStartInTrayAreTold) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    bringForward(program.main);
    typeKeys({'G'}, true);
    EXPECT_TRUE(program.waitForStatus(L"Global hotkeys off.", 3000)) << narrow(program.status());
    EXPECT_TRUE(heardLive(program.control(IDC_STATUS), L"Global hotkeys off."));
    typeKeys({'G'}, true);
    EXPECT_TRUE(program.waitForStatus(
        L"Global hotkeys on. From any program, Ctrl+Alt+Shift+T speaks the time, D the date or "
        L"snooze, O stops the alarm, R gives the clock report and Q shows Quillomat.",
        3000))
        << narrow(program.status());
    typeKeys({'I'}, true);
    EXPECT_TRUE(program.waitForStatus(L"Quillomat starts in the system tray.", 3000))
        << narrow(program.status());
    typeKeys({'I'}, true);
    EXPECT_TRUE(program.waitForStatus(L"Quillomat starts with its window showing.", 3000))
        << narrow(program.status());
    program.closeNormally();
}

// The tab stops of the main window in order, from the display field round
// to it again.
TEST(Keyboard, TabOrderAndAccessKeys) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    bringForward(program.main);
    ASSERT_EQ(program.focus(), program.control(IDC_DISPLAY));

    const int tabOrder[] = {IDC_SPEAK_TIME,
                            IDC_SPEAK_DATE,
                            IDC_STOP_ALARM,
                            IDC_LARGE_DISPLAY,
                            IDC_HOUR,
                            IDC_MINUTE,
                            IDC_AMPM,
                            IDC_MONTH,
                            IDC_DAY,
                            IDC_SET_TIME,
                            IDC_FOLLOW_PC,
                            IDC_ALARM1_HOUR,
                            IDC_ALARM1_MINUTE,
                            IDC_ALARM1_AMPM,
                            IDC_ALARM1_ON,
                            IDC_ALARM2_HOUR,
                            IDC_ALARM2_MINUTE,
                            IDC_ALARM2_AMPM,
                            IDC_ALARM2_ON,
                            IDC_CHIME,
                            IDC_ANNOUNCE,
                            IDC_VOLUME,
                            IDC_START_IN_TRAY,
                            IDC_GLOBAL_HOTKEYS,
                            IDC_START_WITH_WINDOWS,
                            IDC_WAKE_FOR_ALARMS,
                            IDC_START_MENU,
                            IDC_CLOCK_BUTTONS,
                            IDC_EXPERIMENTS,
                            IDC_OPEN_HELP,
                            IDC_TO_TRAY,
                            IDC_STATUS,
                            IDC_DISPLAY};
    for (int id : tabOrder) {
        typeKeys({VK_TAB});
        EXPECT_EQ(GetDlgCtrlID(program.focus()), id) << "Tab towards control " << id;
    }
    typeKeys({VK_TAB}, false, true);
    EXPECT_EQ(GetDlgCtrlID(program.focus()), IDC_STATUS) << "Shift+Tab";

    const struct {
        WORD key;
        int id;
    } keys[] = {{'R', IDC_HOUR},
                {'N', IDC_MINUTE},
                {'M', IDC_AMPM},
                {'H', IDC_MONTH},
                {'Y', IDC_DAY},
                {'1', IDC_ALARM1_HOUR},
                {'2', IDC_ALARM2_HOUR},
                {'C', IDC_CHIME},
                {'A', IDC_ANNOUNCE},
                {'V', IDC_VOLUME},
                {'U', IDC_STATUS},
                {'P', IDC_DISPLAY},
                {'G', IDC_GLOBAL_HOTKEYS},
                {'W', IDC_START_WITH_WINDOWS},
                {'K', IDC_WAKE_FOR_ALARMS},
                {'Q', IDC_START_MENU}};
    for (const auto& k : keys) {
        typeKeys({k.key}, true);
        EXPECT_EQ(GetDlgCtrlID(program.focus()), k.id) << "Alt+" << char(k.key);
    }
    // A check box's access key also ticks it: no shortcut is left behind.
    if (program.checked(IDC_START_WITH_WINDOWS)) {
        program.click(IDC_START_WITH_WINDOWS);
    }
    if (program.checked(IDC_START_MENU)) {
        program.click(IDC_START_MENU);
    }
    DeleteFileW(startupShortcutPath().c_str());
    DeleteFileW(startMenuShortcutPath().c_str());
    // Alt+T presses Speak time: the button takes the command.
    typeKeys({'T'}, true);
    EXPECT_EQ(GetDlgCtrlID(program.focus()), IDC_SPEAK_TIME);
    program.closeNormally();
}

TEST(Settings, UnwritableFolderWarnsOnceAndRunsOn) {
    PortableFolder folder;
    // A folder where the new settings file would be written makes every
    // save fail, as an unwritable folder does (whoever runs the test).
    ASSERT_TRUE(CreateDirectoryW((folder.path + L"\\settings.json.tmp").c_str(), nullptr));
    Program program(folder);
    HWND box = program.waitForMessageBox(20000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::messageText(box),
              L"Quillomat keeps its settings in settings.json next to Quillomat.exe, but it "
              L"can't write to that folder:\n\n" +
                  folder.path + L"\\settings.json" +
                  L"\n\nSettings won't be saved. Move Quillomat to a folder you can write to, "
                  L"such as one in your Documents.");
    ASSERT_TRUE(program.waitForMain());
    EXPECT_EQ(GetWindow(box, GW_OWNER), program.main);
    Program::answer(box, IDOK);
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
    program.click(IDC_START_IN_TRAY); // saves, and fails silently
    program.select(IDC_CHIME, 1);
    pump(2000);
    EXPECT_EQ(program.messageBox(), nullptr) << "warned a second time";
    EXPECT_TRUE(IsWindow(program.main));
    program.closeNormally();
}

TEST(Settings, ABadFileIsKeptAsideAndTheUserIsTold) {
    PortableFolder folder;
    const std::string cutShort =
        "{\n  \"power_up_garbage\": false,\n  \"alarm1_hour\": 7,\n  \"alarm1_on\": true,\n  \"vol";
    folder.writeSettings(cutShort);
    Program program(folder);
    HWND box = program.waitForMessageBox(20000);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(program.waitForMain());
    EXPECT_EQ(GetWindow(box, GW_OWNER), program.main);
    EXPECT_EQ(Program::messageText(box),
              L"Quillomat could not read its settings file, so it started with the default "
              L"settings.\n\nIts text is not valid settings: it may have a typing mistake or be "
              L"cut short.\n\nThe old file is kept as:\n\n" +
                  folder.path + L"\\settings.json.bad" +
                  L"\n\nThe alarms in it are not set. Set them again, or correct the old file and "
                  L"put it back as settings.json while Quillomat is closed.");
    const std::wstring status = L"Settings could not be read and were kept as settings.json.bad. "
                                L"Started with default settings: the alarms in the old file are "
                                L"not set.";
    EXPECT_EQ(program.status(), status);
    EXPECT_TRUE(heardLive(program.control(IDC_STATUS), status));
    Program::answer(box, IDOK);
    EXPECT_EQ(folder.fileText(L"settings.json.bad"), cutShort);
    const std::string saved = folder.settingsText();
    EXPECT_EQ(settingsValue(saved, "alarm1_on"), "false");
    EXPECT_EQ(settingsValue(saved, "volume"), "80");
    EXPECT_FALSE(program.checked(IDC_ALARM1_ON));
    program.closeNormally();
}

TEST(Settings, AMissingCommaIsToldAndTheFileKept) {
    PortableFolder folder;
    // The comma after the minute is missing: the reader takes the next line
    // into the minute's value, so alarm 1's switch is lost.
    const std::string noComma = "{\n  \"power_up_garbage\": false,\n  \"alarm1_hour\": 7,\n"
                                "  \"alarm1_minute\": 30\n  \"alarm1_on\": true\n}\n";
    folder.writeSettings(noComma);
    Program program(folder);
    HWND box = program.waitForMessageBox(20000);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(program.waitForMain());
    EXPECT_EQ(Program::messageText(box),
              L"Quillomat had to guess some values in its settings file:\n\n- alarm1_minute: "
              L"\"30 \"alarm1_on\": true\" was read as 30. A comma is probably missing after it, "
              L"and alarm1_on on the next line was lost: alarm 1 is off.\n\nThe file as it was is "
              L"kept as:\n\n" +
                  folder.path + L"\\settings.json.bad" +
                  L"\n\nQuillomat now saves the settings it is using. Check them in the main "
                  L"window, or correct the kept file and put it back as settings.json while "
                  L"Quillomat is closed.");
    const std::wstring status = L"Some settings were guessed: alarm1_minute (alarm1_on on the "
                                L"next line was lost: alarm 1 is off). The file as it was is kept "
                                L"as settings.json.bad.";
    EXPECT_EQ(program.status(), status);
    EXPECT_TRUE(heardLive(program.control(IDC_STATUS), status));
    Program::answer(box, IDOK);
    EXPECT_EQ(folder.fileText(L"settings.json.bad"), noComma);
    EXPECT_EQ(settingsValue(folder.settingsText(), "alarm1_minute"), "30");
    program.closeNormally();
}

TEST(Settings, AFileSavedAsUnicodeLoads) {
    PortableFolder folder;
    // Notepad's "Unicode": UTF-16, the low byte first, after a byte-order mark.
    const std::string text = quietSettings(",\n  \"alarm1_hour\": 7,\n  \"alarm1_minute\": 5,\n"
                                           "  \"alarm1_on\": true");
    std::string utf16 = "\xFF\xFE";
    for (char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    folder.writeSettings(utf16);
    Program program(folder);
    ASSERT_TRUE(program.waitForReady());
    EXPECT_EQ(program.messageBox(), nullptr);
    EXPECT_TRUE(program.checked(IDC_ALARM1_ON));
    EXPECT_EQ(program.selection(IDC_ALARM1_HOUR), 6); // 7
    EXPECT_EQ(program.selection(IDC_ALARM1_MINUTE), 5);
    program.closeNormally();
}

} // namespace
