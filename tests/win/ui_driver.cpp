// The black-box driver of Quillomat.exe: drives the real program from
// outside, the way a screen-reader user meets it: a temporary portable folder
// (the program, roms/, settings.json), the program started in it, its
// windows found by class, control texts read, buttons clicked, keys typed,
// the focus and visibility checked, and every live-region change recorded
// through a window-event hook.
//
// Run: ui_driver.exe --exe PATH --roms FOLDER [--capture FILE] [gtest flags]
// where FILE is what an ALSA file device captures of the program's sound.
#include "ui_driver.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

std::wstring exePath;
std::wstring romsFolder;
std::wstring captureFile;
std::wstring quillrunPath;
std::wstring releaseFolder;
std::vector<LiveEvent> liveEvents;
std::vector<FocusEvent> focusEvents;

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

void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                         DWORD) {
    if (event == EVENT_OBJECT_LIVEREGIONCHANGED && object == OBJID_CLIENT &&
        child == CHILDID_SELF) {
        std::wstring spoken;
        IAccessible* accessible = nullptr;
        VARIANT self{};
        if (SUCCEEDED(AccessibleObjectFromEvent(window, object, child, &accessible, &self)) &&
            accessible) {
            BSTR text = nullptr;
            if ((SUCCEEDED(accessible->get_accValue(self, &text)) && text) ||
                (SUCCEEDED(accessible->get_accName(self, &text)) && text)) {
                spoken = text;
            }
            SysFreeString(text);
            accessible->Release();
        }
        liveEvents.push_back({window, windowText(window), spoken});
    }
    if (event == EVENT_OBJECT_FOCUS) {
        std::wstring name;
        IAccessible* accessible = nullptr;
        VARIANT self{};
        if (SUCCEEDED(AccessibleObjectFromEvent(window, object, child, &accessible, &self)) &&
            accessible) {
            BSTR text = nullptr;
            if (SUCCEEDED(accessible->get_accName(self, &text)) && text) {
                name = text;
            }
            SysFreeString(text);
            accessible->Release();
        }
        focusEvents.push_back({window, name});
    }
}

Accessible accessibleOf(HWND window) {
    Accessible result;
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible) {
        return result;
    }
    result.found = true;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (SUCCEEDED(accessible->get_accName(self, &text)) && text) {
        result.name = text;
    }
    SysFreeString(text);
    text = nullptr;
    if (SUCCEEDED(accessible->get_accValue(self, &text)) && text) {
        result.value = text;
    }
    SysFreeString(text);
    VARIANT role{};
    if (SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4) {
        result.role = role.lVal;
    }
    accessible->Release();
    return result;
}

namespace {

std::wstring shortcutIn(const KNOWNFOLDERID& id) {
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &folder))) {
        path = std::wstring(folder) + L"\\Quillomat.lnk";
    }
    CoTaskMemFree(folder);
    return path;
}

} // namespace

std::wstring startupShortcutPath() {
    return shortcutIn(FOLDERID_Startup);
}

std::wstring startMenuShortcutPath() {
    return shortcutIn(FOLDERID_Programs);
}

std::wstring shortcutTarget(const std::wstring& shortcut) {
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    wchar_t target[MAX_PATH] = {};
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            if (SUCCEEDED(persist->Load(shortcut.c_str(), STGM_READ))) {
                link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
            }
            persist->Release();
        }
        link->Release();
    }
    return target;
}

bool makeShortcut(const std::wstring& shortcut, const std::wstring& target) {
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    bool made = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        link->SetPath(target.c_str());
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            made = SUCCEEDED(persist->Save(shortcut.c_str(), TRUE));
            persist->Release();
        }
        link->Release();
    }
    return made;
}

bool heardLive(HWND window, const std::wstring& text, int ms) {
    return waitFor(
        [&] {
            return std::any_of(liveEvents.begin(), liveEvents.end(), [&](const LiveEvent& e) {
                return e.window == window && e.text == text;
            });
        },
        ms);
}

// The clock time as the display shows it: "7:05" for 07:05 and 19:05.
std::wstring displayTime(const SYSTEMTIME& t) {
    const int hour = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    wchar_t text[16];
    swprintf(text, 16, L"%d:%02d", hour, t.wMinute);
    return text;
}

bool Program::showsPcTime() const {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return text(IDC_DISPLAY).rfind(displayTime(now), 0) == 0;
}

// Wine without a window manager activates a window, and then gives the keyboard focus
// to one of its controls, a little after it is asked to: keys typed before that land in
// the window that had the focus. So this waits until the window's thread says the window
// is active and the focus is in it.
void bringForward(HWND window) {
    SetForegroundWindow(window);
    waitFor(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            if (GetForegroundWindow() != window ||
                !GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
                return false;
            }
            return info.hwndActive == window &&
                   (info.hwndFocus == window || IsChild(window, info.hwndFocus));
        },
        3000);
    pump(300);
}

::testing::AssertionResult becomesForeground(HWND window, int ms) {
    if (waitFor([&] { return GetForegroundWindow() == window; }, ms)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the foreground window is " << GetForegroundWindow() << ", not " << window;
}

// Keys typed as the user types them, into whatever has the focus.
void typeKeys(std::initializer_list<WORD> keys, bool alt, bool shift, bool ctrl) {
    std::vector<INPUT> inputs;
    auto key = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (ctrl) {
        key(VK_CONTROL, false);
    }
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
    if (ctrl) {
        key(VK_CONTROL, true);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    pump(300);
}

void typeHotkey(WORD key) {
    typeKeys({key}, true, true, true);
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

// Local time as milliseconds since 1601.
int64_t msFromLocalTime(const SYSTEMTIME& time) {
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32) |
                                file.dwLowDateTime) /
           10000;
}

int64_t localNowMs() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return msFromLocalTime(now);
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
        } else if (flag == "--quillrun") {
            quillrunPath = wideValue;
        } else if (flag == "--release") {
            releaseFolder = wideValue;
        }
    }
    if (exePath.empty() || romsFolder.empty()) {
        std::fprintf(stderr, "usage: ui_driver --exe PATH --roms FOLDER [--capture FILE]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A Startup shortcut a killed run left behind would start every
    // program with the offer to mend it.
    DeleteFileW(startupShortcutPath().c_str());
    DeleteFileW(startMenuShortcutPath().c_str());
    const int failed = RUN_ALL_TESTS();
    CoUninitialize();
    return failed;
}
