// Drives the real Quillomat.exe from outside, the way a screen-reader user
// meets it: a temporary portable folder (the program, roms/, settings.json),
// the program started in it, its windows found by class, control texts
// read, buttons clicked, keys typed, the focus and visibility checked, and
// every live-region change recorded through a window-event hook.
//
// Run: ui_driver.exe --exe PATH --roms FOLDER [--capture FILE] [gtest flags]
// where FILE is what an ALSA file device captures of the program's sound.
#include "ui/help_text.h"
#include "ui/main_layout.h"
#include "ui/secondary_layout.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::wstring exePath;
std::wstring romsFolder;
std::wstring captureFile;

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Lets window-event callbacks and our own messages run while waiting.
void pump(int ms) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(ms);
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    } while (GetTickCount64() < until);
}

bool waitFor(const std::function<bool()>& condition, int ms) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount64() >= until) {
            return false;
        }
        pump(50);
    }
}

std::wstring windowText(HWND window) {
    std::vector<wchar_t> buffer(16384, L'\0');
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                        SMTO_NORMAL, 5000, &result);
    return buffer.data();
}

std::wstring className(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Every live-region change the program raises, with the text the control
// held when the event came.
struct LiveEvent {
    HWND window;
    std::wstring text;
};
std::vector<LiveEvent> liveEvents;

void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                         DWORD) {
    if (event == EVENT_OBJECT_LIVEREGIONCHANGED && object == OBJID_CLIENT &&
        child == CHILDID_SELF) {
        liveEvents.push_back({window, windowText(window)});
    }
}

// A portable folder in the temporary folder, removed afterwards.
class PortableFolder {
  public:
    explicit PortableFolder(bool withRoms = true) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        path = std::wstring(temp) + L"quillomat-ui-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + std::to_wstring(++serial);
        CreateDirectoryW(path.c_str(), nullptr);
        CopyFileW(exePath.c_str(), (path + L"\\Quillomat.exe").c_str(), FALSE);
        if (withRoms) {
            CreateDirectoryW((path + L"\\roms").c_str(), nullptr);
            for (const wchar_t* name : {L"mp1343.u1", L"cm72010.u3", L"tms1100_common1_micro.pla",
                                        L"tms1100_vclock3_output.pla"}) {
                CopyFileW((romsFolder + L"\\" + name).c_str(), (path + L"\\roms\\" + name).c_str(),
                          FALSE);
            }
        }
    }
    ~PortableFolder() { removeTree(path); }

    void writeSettings(const std::string& json) const {
        std::ofstream file(std::filesystem::path(path + L"\\settings.json"), std::ios::binary);
        file << json;
    }
    std::string settingsText() const {
        std::ifstream file(std::filesystem::path(path + L"\\settings.json"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

    std::wstring path;

  private:
    static void removeTree(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                const std::wstring full = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(full);
                } else {
                    SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }
};

// Settings with the speech chip's power-up noise off, so that the sound
// capture holds only what the test makes the clock say.
std::string quietSettings(const std::string& more = "") {
    return "{\n  \"power_up_garbage\": false" + more + "\n}\n";
}

// One running copy of the program.
class Program {
  public:
    // Starts the program in the folder, or in another folder's program
    // file, with the current folder given.
    explicit Program(const PortableFolder& folder, const std::wstring& exe = L"Quillomat.exe",
                     const std::wstring& currentFolder = L"") {
        start(folder.path + L"\\" + exe, currentFolder.empty() ? folder.path : currentFolder);
    }
    ~Program() { end(); }

    void start(const std::wstring& exe, const std::wstring& currentFolder) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + exe + L"\"";
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   currentFolder.c_str(), &startup, &process));
        hook = SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED,
                               nullptr, onWinEvent, process.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    }

    void end() {
        if (hook) {
            UnhookWinEvent(hook);
            hook = nullptr;
        }
        if (process.hProcess) {
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process.hProcess, 9);
                WaitForSingleObject(process.hProcess, 5000);
            }
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
            process = {};
        }
        main = nullptr;
    }

    // The program's top-level windows of a class.
    HWND findWindow(const wchar_t* windowClass) const {
        struct Search {
            DWORD pid;
            const wchar_t* windowClass;
            HWND found;
        } search{process.dwProcessId, windowClass, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                if (pid == s->pid && className(window) == s->windowClass) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND waitForMain(int ms = 30000) {
        waitFor([&] { return (main = findWindow(L"QuillomatMain")) != nullptr; }, ms);
        return main;
    }

    HWND control(int id) const { return GetDlgItem(main, id); }
    std::wstring text(int id) const { return windowText(control(id)); }
    std::wstring status() const { return text(IDC_STATUS); }

    bool waitForStatus(const std::wstring& expected, int ms = 10000) {
        return waitFor([&] { return status() == expected; }, ms);
    }

    // A message box of the program, or null.
    HWND messageBox() const { return findWindow(L"#32770"); }
    HWND waitForMessageBox(int ms = 10000) {
        HWND box = nullptr;
        waitFor([&] { return (box = messageBox()) != nullptr; }, ms);
        return box;
    }
    static std::wstring messageText(HWND box) { return windowText(GetDlgItem(box, 0xFFFF)); }
    static void answer(HWND box, int button) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    }

    void command(int id) { SendMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void postCommand(int id) { PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void click(int id) { SendMessageW(control(id), BM_CLICK, 0, 0); }
    void postClick(int id) { PostMessageW(control(id), BM_CLICK, 0, 0); }
    // Picks a list item as the user does: the selection, then the notice.
    void select(int id, int index) {
        SendMessageW(control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(control(id)));
    }
    int selection(int id) const {
        return static_cast<int>(SendMessageW(control(id), CB_GETCURSEL, 0, 0));
    }
    bool checked(int id) const {
        return SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    HWND focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
        return info.hwndFocus;
    }

    bool exited(DWORD& code, int ms) const {
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
            return false;
        }
        GetExitCodeProcess(process.hProcess, &code);
        return true;
    }

    // Closes the program, answering Yes to the alarm question.
    void closeNormally() {
        PostMessageW(main, WM_CLOSE, 0, 0);
        DWORD code = 0;
        for (int i = 0; i < 50 && !exited(code, 100); ++i) {
            if (HWND box = messageBox()) {
                answer(box, IDYES);
            }
        }
    }

    PROCESS_INFORMATION process{};
    HWINEVENTHOOK hook = nullptr;
    HWND main = nullptr;
};

bool heardLive(HWND window, const std::wstring& text) {
    return std::any_of(liveEvents.begin(), liveEvents.end(),
                       [&](const LiveEvent& e) { return e.window == window && e.text == text; });
}

// The clock time as the display shows it: "7:05" for 07:05 and 19:05.
std::wstring displayTime(const SYSTEMTIME& t) {
    const int hour = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    wchar_t text[16];
    swprintf(text, 16, L"%d:%02d", hour, t.wMinute);
    return text;
}

// Keys typed as the user types them, into whatever has the focus.
void typeKeys(std::initializer_list<WORD> keys, bool alt = false, bool shift = false) {
    std::vector<INPUT> inputs;
    auto key = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (alt) {
        key(VK_MENU, false);
    }
    if (shift) {
        key(VK_SHIFT, false);
    }
    for (WORD vk : keys) {
        key(vk, false);
        key(vk, true);
    }
    if (shift) {
        key(VK_SHIFT, true);
    }
    if (alt) {
        key(VK_MENU, true);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    pump(300);
}

std::vector<int16_t> capturedSamples() {
    std::ifstream file(std::filesystem::path(captureFile), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

int64_t loudest(const std::vector<int16_t>& samples, size_t from) {
    int64_t peak = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        peak = std::max<int64_t>(peak, samples[i] < 0 ? -int64_t{samples[i]} : samples[i]);
    }
    return peak;
}

// ---------------------------------------------------------------------------

TEST(Startup, TitleFirstStatusDisplayAndSpeakTime) {
    PortableFolder folder;
    folder.writeSettings(quietSettings());
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    EXPECT_EQ(windowText(program.main), L"Quillomat - VoxClock 3");
    const std::wstring ready = L"Ready. Following the PC clock.";
    ASSERT_TRUE(program.waitForStatus(ready)) << narrow(program.status());
    EXPECT_TRUE(waitFor([&] { return heardLive(program.control(IDC_STATUS), ready); }, 3000))
        << "no live-region change for the first status";
    EXPECT_EQ(program.focus(), program.control(IDC_DISPLAY));

    // The display shows the clock's time, the PC's (allowing for a minute
    // turning over between the two reads).
    EXPECT_TRUE(waitFor(
        [&] {
            SYSTEMTIME now;
            GetLocalTime(&now);
            return program.text(IDC_DISPLAY).rfind(displayTime(now), 0) == 0;
        },
        8000))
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

// Local time as milliseconds since 1601, and back.
int64_t localNowMs() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME file;
    SystemTimeToFileTime(&now, &file);
    return static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32) |
                                file.dwLowDateTime) /
           10000;
}

// The settings value of a key as the file holds it, or empty.
std::string settingsValue(const std::string& text, const std::string& key) {
    const std::string head = "\"" + key + "\": ";
    const size_t at = text.find(head);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + head.size();
    return text.substr(from, text.find_first_of(",\n", from) - from);
}

TEST(NoSoundDevice, FirstStatusSaysTheClockRunsSilently) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    const std::wstring silent = L"No sound device could be opened. The clock is running silently.";
    EXPECT_TRUE(program.waitForStatus(silent)) << narrow(program.status());
    EXPECT_TRUE(waitFor([&] { return heardLive(program.control(IDC_STATUS), silent); }, 3000));
    program.closeNormally();
}

TEST(RomFiles, MissingFilesAskAndCancelEndsWithCodeOne) {
    PortableFolder folder(false);
    Program program(folder);
    HWND box = program.waitForMessageBox(20000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), L"Quillomat");
    EXPECT_EQ(Program::messageText(box),
              L"Quillomat could not load the VoxClock 3 ROM files.\n\nCould not find the ROM file "
              L"mp1343.u1.\n\nThe files mp1343.u1, cm72010.u3, tms1100_common1_micro.pla and "
              L"tms1100_vclock3_output.pla are needed. Choose OK to pick the folder that contains "
              L"them, or Cancel to quit.");
    EXPECT_EQ(program.findWindow(L"QuillomatMain"), nullptr);
    Program::answer(box, IDCANCEL);
    DWORD code = 0;
    ASSERT_TRUE(program.exited(code, 10000));
    EXPECT_EQ(code, 1u);
}

// Where the dump files may lie: each layout starts without asking.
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
    ASSERT_TRUE(first.waitForMain());
    ASSERT_TRUE(first.waitForStatus(L"Ready. Following the PC clock."));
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
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));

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
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
    program.select(IDC_MONTH, 3); // April
    program.select(IDC_DAY, 30);  // 31
    program.postClick(IDC_SET_TIME);
    HWND box = program.waitForMessageBox();
    ASSERT_NE(box, nullptr);
    const std::wstring message = L"April does not have 31 days. Choose another day.";
    EXPECT_EQ(Program::messageText(box), message);
    EXPECT_EQ(program.status(), message);
    EXPECT_TRUE(heardLive(program.control(IDC_STATUS), message));
    Program::answer(box, IDOK);
    EXPECT_TRUE(waitFor([&] { return program.focus() == program.control(IDC_DAY); }, 3000));
    EXPECT_TRUE(program.checked(IDC_FOLLOW_PC));
    EXPECT_EQ(settingsValue(folder.settingsText(), "offset_seconds"), "0");
    program.closeNormally();
}

TEST(SetTime, ChosenTimeBecomesTheOffset) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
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
    FILETIME file;
    SystemTimeToFileTime(&chosen, &file);
    const int64_t target = static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32) |
                                                file.dwLowDateTime) /
                           10000;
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
std::string alarmSoonSettings(int secondsBefore) {
    const int alarmHour = 7;
    SYSTEMTIME today;
    GetLocalTime(&today);
    today.wHour = alarmHour;
    today.wMinute = 0;
    today.wSecond = 0;
    today.wMilliseconds = 0;
    FILETIME file;
    SystemTimeToFileTime(&today, &file);
    const int64_t alarmMs =
        static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32) |
                             file.dwLowDateTime) /
        10000;
    const int64_t offset = (alarmMs - secondsBefore * 1000 - localNowMs()) / 1000;
    return "{\n  \"follow_pc_clock\": false,\n  \"offset_seconds\": " + std::to_string(offset) +
           ",\n  \"alarm1_hour\": " + std::to_string(alarmHour) +
           ",\n  \"alarm1_minute\": 0,\n  \"alarm1_on\": true\n}\n";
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

TEST(AlarmMonitor, RingsSnoozesCancelsAndStops) {
    PortableFolder folder;
    folder.writeSettings(alarmSoonSettings(8));
    {
        Program program(folder);
        ASSERT_TRUE(program.waitForMain());
        const std::wstring ringing = L"Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.";
        ASSERT_TRUE(program.waitForStatus(ringing, 30000)) << narrow(program.status());
        EXPECT_TRUE(heardLive(program.control(IDC_STATUS), ringing));
        EXPECT_TRUE(pressUntil(program, IDC_SPEAK_DATE, L"Alarm 1 snoozed. Alt+O cancels it."))
            << narrow(program.status());
        program.command(IDC_STOP_ALARM);
        EXPECT_EQ(program.status(), L"Snoozed alarm 1 cancelled.");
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
    EXPECT_TRUE(pressUntil(program, IDC_STOP_ALARM, L"Alarm 1 stopped."))
        << narrow(program.status());
    program.closeNormally();
}

// The tab stops of the main window in order, from the display field round
// to it again.
TEST(Keyboard, TabOrderAndAccessKeys) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
    SetForegroundWindow(program.main);
    pump(300);
    ASSERT_EQ(program.focus(), program.control(IDC_DISPLAY));

    const int tabOrder[] = {
        IDC_SPEAK_TIME,    IDC_SPEAK_DATE,    IDC_STOP_ALARM,    IDC_HOUR,        IDC_MINUTE,
        IDC_AMPM,          IDC_MONTH,         IDC_DAY,           IDC_SET_TIME,    IDC_FOLLOW_PC,
        IDC_ALARM1_HOUR,   IDC_ALARM1_MINUTE, IDC_ALARM1_AMPM,   IDC_ALARM1_ON,   IDC_ALARM2_HOUR,
        IDC_ALARM2_MINUTE, IDC_ALARM2_AMPM,   IDC_ALARM2_ON,     IDC_CHIME,       IDC_ANNOUNCE,
        IDC_VOLUME,        IDC_START_IN_TRAY, IDC_CLOCK_BUTTONS, IDC_EXPERIMENTS, IDC_OPEN_HELP,
        IDC_TO_TRAY,       IDC_STATUS,        IDC_DISPLAY};
    for (int id : tabOrder) {
        typeKeys({VK_TAB});
        EXPECT_EQ(GetDlgCtrlID(program.focus()), id) << "Tab towards control " << id;
    }
    typeKeys({VK_TAB}, false, true);
    EXPECT_EQ(GetDlgCtrlID(program.focus()), IDC_STATUS) << "Shift+Tab";

    const struct {
        WORD key;
        int id;
    } keys[] = {{'R', IDC_HOUR},        {'N', IDC_MINUTE}, {'M', IDC_AMPM},
                {'H', IDC_MONTH},       {'Y', IDC_DAY},    {'1', IDC_ALARM1_HOUR},
                {'2', IDC_ALARM2_HOUR}, {'C', IDC_CHIME},  {'A', IDC_ANNOUNCE},
                {'V', IDC_VOLUME},      {'U', IDC_STATUS}, {'P', IDC_DISPLAY}};
    for (const auto& k : keys) {
        typeKeys({k.key}, true);
        EXPECT_EQ(GetDlgCtrlID(program.focus()), k.id) << "Alt+" << char(k.key);
    }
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

// ---------------------------------------------------------------------------
// The tray icon and the secondary windows.

// Opens a secondary window through the main window's command and returns it.
HWND openWindow(Program& program, int command, const wchar_t* windowClass) {
    program.postCommand(command);
    HWND window = nullptr;
    waitFor([&] { return (window = program.findWindow(windowClass)) != nullptr; }, 5000);
    pump(300);
    return window;
}

void trayEvent(Program& program, UINT event) {
    PostMessageW(program.main, WM_APP + 1, 0, MAKELPARAM(event, 1));
}

// One cell of a list view in the program: the item structure and the text
// buffer live in the program's memory, where the list writes.
std::wstring listCell(Program& program, HWND list, int row, int column) {
    HANDLE process = program.process.hProcess;
    const SIZE_T size = sizeof(LVITEMW) + 512;
    char* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) {
        return L"";
    }
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = 256;
    item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
    WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(remote));
    wchar_t text[256] = {};
    ReadProcessMemory(process, remote + sizeof(LVITEMW), text, sizeof text - sizeof(wchar_t),
                      nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return text;
}

// The row of the RAM list that shows the cell at an address.
int ramRow(Program& program, HWND list, int address) {
    wchar_t hex[8];
    swprintf(hex, 8, L"%02X", address);
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        if (listCell(program, list, row, 1) == hex) {
            return row;
        }
    }
    return -1;
}

TEST(Tray, EscapeHidesEveryWindowAndTheIconBringsThemBack) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
    HWND buttons = openWindow(program, IDC_CLOCK_BUTTONS, L"QuillomatButtons");
    HWND help = openWindow(program, IDC_OPEN_HELP, L"QuillomatHelp");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(help, nullptr);
    SetForegroundWindow(program.main);
    pump(300);
    typeKeys({'1'}, true); // Alt+1: alarm 1's hour
    ASSERT_EQ(GetDlgCtrlID(program.focus()), IDC_ALARM1_HOUR);

    for (UINT event : {UINT{WM_LBUTTONDBLCLK}, UINT{NIN_KEYSELECT}}) {
        SCOPED_TRACE(event);
        ASSERT_EQ(GetForegroundWindow(), program.main);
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
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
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
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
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
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
    SetForegroundWindow(program.main);
    pump(300);
    typeKeys({VK_F1});
    HWND help = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (help = program.findWindow(L"QuillomatHelp")) != nullptr; }, 3000));
    EXPECT_EQ(windowText(help), L"Quillomat help");
    HWND text = GetDlgItem(help, 300);
    EXPECT_EQ(windowText(text), std::wstring(reinterpret_cast<const wchar_t*>(kHelpText)));
    DWORD start = 1, end = 1;
    SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(program.focus(), text);
    typeKeys({VK_TAB});
    EXPECT_EQ(GetDlgCtrlID(program.focus()), 301);

    // F1 again brings the same window forward.
    SetForegroundWindow(program.main);
    pump(300);
    typeKeys({VK_F1});
    EXPECT_EQ(program.findWindow(L"QuillomatHelp"), help);
    typeKeys({VK_ESCAPE});
    EXPECT_TRUE(waitFor([&] { return !IsWindow(help); }, 3000));
    EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == program.main; }, 3000));
    program.closeNormally();
}

TEST(Keyboard, F6CyclesThroughTheOpenWindows) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
    SetForegroundWindow(program.main);
    pump(300);
    typeKeys({VK_F6});
    EXPECT_EQ(GetForegroundWindow(), program.main) << "F6 with no other window";

    HWND help = openWindow(program, IDC_OPEN_HELP, L"QuillomatHelp");
    SetForegroundWindow(program.main);
    pump(300);
    typeKeys({VK_F6});
    EXPECT_EQ(GetForegroundWindow(), help);
    typeKeys({VK_F6}, false, true);
    EXPECT_EQ(GetForegroundWindow(), program.main);

    HWND buttons = openWindow(program, IDC_CLOCK_BUTTONS, L"QuillomatButtons");
    HWND experiments = openWindow(program, IDC_EXPERIMENTS, L"QuillomatExperiments");
    SetForegroundWindow(program.main);
    pump(300);
    for (HWND expected : {buttons, experiments, help, program.main}) {
        typeKeys({VK_F6});
        EXPECT_EQ(GetForegroundWindow(), expected);
    }
    for (HWND expected : {help, experiments, buttons, program.main}) {
        typeKeys({VK_F6}, false, true);
        EXPECT_EQ(GetForegroundWindow(), expected);
    }
    // F1 in another window opens help there too.
    SetForegroundWindow(buttons);
    pump(300);
    typeKeys({VK_F1});
    EXPECT_EQ(GetForegroundWindow(), help);
    program.closeNormally();
}

TEST(ClockButtonsWindow, HoldSetTimeAndHourForwardIsAdopted) {
    PortableFolder folder;
    Program program(folder);
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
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
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
    HWND buttons = openWindow(program, IDC_CLOCK_BUTTONS, L"QuillomatButtons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(program.focus(), GetDlgItem(buttons, IDC_BUTTONS_DISPLAY));
    pump(2000);
    for (int i = 0; i < 13; ++i) {
        typeKeys({VK_TAB});
    }
    ASSERT_EQ(GetDlgCtrlID(program.focus()), IDC_CLOCK_BUTTON_FIRST + 8) << "Chime";
    // The firmware steps the chime setting for as long as the button is
    // held, and stops when it is let go.
    INPUT space{};
    space.type = INPUT_KEYBOARD;
    space.ki.wVk = VK_SPACE;
    SendInput(1, &space, sizeof space);
    std::set<int> seen;
    for (int i = 0; i < 45; ++i) {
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
    auto showsTime = [&] {
        SYSTEMTIME now;
        GetLocalTime(&now);
        return program.text(IDC_DISPLAY).rfind(displayTime(now), 0) == 0;
    };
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
    ASSERT_TRUE(program.waitForMain());
    ASSERT_TRUE(program.waitForStatus(L"Ready. Following the PC clock."));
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
    EXPECT_TRUE(waitFor(
        [&] { return windowText(GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK)) == L"640"; }, 2000))
        << narrow(windowText(GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK)));

    // A typed clock takes effect digit by digit, once the digits make a
    // clock in range; Normal speed puts back 640. Alt+C reaches the field.
    SetForegroundWindow(experiments);
    pump(300);
    typeKeys({'C'}, true);
    ASSERT_EQ(program.focus(), GetDlgItem(experiments, IDC_EXP_SPEECH_CLOCK));
    SendMessageW(program.focus(), EM_SETSEL, 0, -1);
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
    SetForegroundWindow(experiments);
    pump(300);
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
    const int hours = ramRow(program, list, 0x06);
    EXPECT_TRUE(waitFor([&] { return listCell(program, list, hours, 2) == L"0"; }, 1000));
    EXPECT_EQ(settingsValue(folder.settingsText(), "backup_battery"), "\"missing\"");

    // Closing puts the time back.
    PostMessageW(experiments, WM_COMMAND, IDC_EXP_CLOSE, 0);
    EXPECT_TRUE(program.waitForStatus(
        L"Experiments closed. Time sync is back on and the clock's settings were put back.", 3000));
    EXPECT_TRUE(waitFor(
        [&] {
            SYSTEMTIME now;
            GetLocalTime(&now);
            return program.text(IDC_DISPLAY).rfind(displayTime(now), 0) == 0;
        },
        8000))
        << narrow(program.text(IDC_DISPLAY));
    program.closeNormally();
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        const std::wstring wideValue(value.begin(), value.end());
        if (flag == "--exe") {
            exePath = wideValue;
        } else if (flag == "--roms") {
            romsFolder = wideValue;
        } else if (flag == "--capture") {
            captureFile = wideValue;
        }
    }
    if (exePath.empty() || romsFolder.empty()) {
        std::fprintf(stderr, "usage: ui_driver --exe PATH --roms FOLDER [--capture FILE]\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
