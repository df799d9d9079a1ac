// The driver's means: the portable folder, the running program, reading
// its controls, typing keys, the live-region events and the captured sound.
#pragma once

#include "ui/main_layout.h"
#include "ui/secondary_layout.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// From the command line: the program, the open ROM set, the sound capture.
extern std::wstring exePath;
extern std::wstring romsFolder;
extern std::wstring captureFile;
// The headless runner, for what the same clock renders in emulated time.
extern std::wstring quillrunPath;
// The release zip, unzipped: its Quillomat folder.
extern std::wstring releaseFolder;

std::string narrow(const std::wstring& text);
// Lets window-event callbacks and our own messages run while waiting.
void pump(int ms);
bool waitFor(const std::function<bool()>& condition, int ms);
std::wstring windowText(HWND window);
std::wstring className(HWND window);

// Every live-region change the program raises, with the text the control
// held when the event came.
struct LiveEvent {
    HWND window;
    std::wstring text;
    // What a screen reader is given: the accessible value (or, without one,
    // the name) of the object the event names, through AccessibleObjectFromEvent.
    std::wstring spoken;
};
extern std::vector<LiveEvent> liveEvents;
// Every focus event the program raises, with the accessible name a screen
// reader is given for the focused object.
struct FocusEvent {
    HWND window;
    std::wstring name;
};
extern std::vector<FocusEvent> focusEvents;
void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                         DWORD);
// Whether the window's live region was heard with the text. Another
// process's events reach this thread through its messages, a little after
// the change: they are pumped for up to `ms` (all of it when not heard).
bool heardLive(HWND window, const std::wstring& text, int ms = 3000);

// A portable folder in the temporary folder, removed afterwards.
class PortableFolder {
  public:
    explicit PortableFolder(bool withRoms = true) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        path = std::wstring(temp) + L"quillomat-ui-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + std::to_wstring(++serial);
        // Wine gives the same process ids run after run: a folder a killed
        // run left behind goes first.
        removeTree(path);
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
    std::string settingsText() const { return fileText(L"settings.json"); }
    // The bytes of a file in the folder.
    std::string fileText(const std::wstring& name) const {
        std::ifstream file(std::filesystem::path(path + L"\\" + name), std::ios::binary);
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
inline std::string quietSettings(const std::string& more = "") {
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
    // Starts a program file in its own folder.
    explicit Program(const std::wstring& exe) {
        start(exe, exe.substr(0, exe.find_last_of(L'\\')));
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
        focusHook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, onWinEvent,
                                    process.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    }

    void end() {
        if (hook) {
            UnhookWinEvent(hook);
            hook = nullptr;
        }
        if (focusHook) {
            UnhookWinEvent(focusHook);
            focusHook = nullptr;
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
    // The main window's display field shows the PC's time now.
    bool showsPcTime() const;
    std::wstring text(int id) const { return windowText(control(id)); }
    std::wstring status() const { return text(IDC_STATUS); }

    bool waitForStatus(const std::wstring& expected, int ms = 10000) {
        return waitFor([&] { return status() == expected; }, ms);
    }

    // The main window is there and says it is ready, following the PC.
    bool waitForReady() {
        return waitForMain() != nullptr && waitForStatus(L"Ready. Following the PC clock.");
    }

    // A message box of the program, or null.
    HWND messageBox() const { return findWindow(L"#32770"); }
    // Waits for a message box that has its text and buttons, not one still
    // being built.
    HWND waitForMessageBox(int ms = 10000) {
        HWND box = nullptr;
        waitFor(
            [&] {
                box = messageBox();
                return box && !messageText(box).empty() &&
                       (GetDlgItem(box, IDOK) || GetDlgItem(box, IDYES) ||
                        GetDlgItem(box, IDCANCEL));
            },
            ms);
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
    HWINEVENTHOOK focusHook = nullptr;
    HWND main = nullptr;
};

// The clock time as the display shows it: "7:05" for 07:05 and 19:05.
std::wstring displayTime(const SYSTEMTIME& t);
// Makes a window of the program the foreground window and lets it settle,
// so that typed keys go to it.
void bringForward(HWND window);
// Whether the window is (or within a few seconds becomes) the foreground
// window: Wine without a window manager activates windows a little late.
::testing::AssertionResult becomesForeground(HWND window, int ms = 3000);
// Keys typed as the user types them, into whatever has the focus.
void typeKeys(std::initializer_list<WORD> keys, bool alt = false, bool shift = false,
              bool ctrl = false);
// Ctrl+Alt+Shift and the key, as a global hotkey is pressed.
void typeHotkey(WORD key);
// What the sound device played so far, and its loudest sample from a point.
std::vector<int16_t> capturedSamples();
int64_t loudest(const std::vector<int16_t>& samples, size_t from);
// Local time as milliseconds since 1601: a calendar time, and now.
int64_t msFromLocalTime(const SYSTEMTIME& time);
int64_t localNowMs();
// The settings value of a key as the file holds it, or empty.
std::string settingsValue(const std::string& text, const std::string& key);

// What MSAA gives a screen reader for a window's client object.
struct Accessible {
    bool found = false;
    std::wstring name;
    long role = 0;
    std::wstring value;
};
Accessible accessibleOf(HWND window);

// The Startup folder's Quillomat.lnk, what a shortcut starts, and a
// shortcut made by hand.
std::wstring startupShortcutPath();
// The Start menu's Programs folder's Quillomat.lnk.
std::wstring startMenuShortcutPath();
std::wstring shortcutTarget(const std::wstring& shortcut);
bool makeShortcut(const std::wstring& shortcut, const std::wstring& target);

// Opens a secondary window through the main window's command and returns it.
HWND openWindow(Program& program, int command, const wchar_t* windowClass);
void trayEvent(Program& program, UINT event);
// One cell of a list view in the program, and the RAM list's row of a cell.
std::wstring listCell(Program& program, HWND list, int row, int column);
int ramRow(Program& program, HWND list, int address);
