// Drives the real Quillomat.exe from outside, the way a screen-reader user
// meets it: a temporary portable folder (the program, roms/, settings.json),
// the program started in it, its windows found by class, control texts
// read, buttons clicked, keys typed, the focus and visibility checked, and
// every live-region change recorded through a window-event hook.
//
// Run: ui_driver.exe --exe PATH --roms FOLDER [--capture FILE] [gtest flags]
// where FILE is what an ALSA file device captures of the program's sound.
#include "ui/main_layout.h"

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
#include <string>
#include <vector>

namespace {

std::wstring exePath;
std::wstring romsFolder;
std::wstring captureFile;

std::wstring w(const char16_t* text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text));
}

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
    wchar_t buffer[4096] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 2000, &result);
    return buffer;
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
                CopyFileW((romsFolder + L"\\" + name).c_str(),
                          (path + L"\\roms\\" + name).c_str(), FALSE);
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
    explicit Program(const PortableFolder& folder) { start(folder); }
    ~Program() { end(); }

    void start(const PortableFolder& folder) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + folder.path + L"\\Quillomat.exe\"";
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, folder.path.c_str(), &startup, &process));
        hook = SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED,
                               nullptr, onWinEvent, process.dwProcessId, 0,
                               WINEVENT_OUTOFCONTEXT);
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
    void postCommand(int id) {
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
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
