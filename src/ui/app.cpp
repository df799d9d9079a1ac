// The entry point and the one user-interface thread: single instance, the
// clock brought up in its fixed order, the windows, and the message loop
// with F1 for help and F6 / Shift+F6 between the windows.
#include "ui/main_layout.h"
#include "ui/main_window.h"
#include "ui/other_windows.h"
#include "ui/rom_folder.h"
#include "ui/tray.h"
#include "ui/ui_state.h"

#include <commctrl.h>
#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

namespace {

constexpr DWORD kMainStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void registerWindowClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = uiState.instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

void prepareProcess(HINSTANCE instance) {
    uiState.instance = instance;
    SetProcessDPIAware();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices,
                                reinterpret_cast<void**>(&uiState.accProps)))) {
        uiState.accProps = nullptr;
    }

    HDC screen = GetDC(nullptr);
    uiState.screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (uiState.screenDpi <= 0) {
        uiState.screenDpi = 96;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics; // with the padded border: 504 bytes
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    uiState.uiFont = CreateFontIndirectW(&metrics.lfMessageFont);
}

void warnIfSettingsUnwritable(bool trayStart) {
    const std::u16string text = clockHost.unwritableSettingsWarning();
    if (!text.empty()) {
        MessageBoxW(trayStart ? nullptr : uiState.mainWindow, wide(text), L"Quillomat",
                    MB_OK | MB_ICONWARNING);
    }
}

std::u16string firstStatus(bool trayFallback) {
    // A device that takes a moment to open is not a missing device.
    const AudioEngine& engine = clockHost.engine;
    for (int waited = 0; !engine.soundDeviceTried && waited < 3000; waited += 20) {
        Sleep(20);
    }
    return clockHost.firstStatus(engine.soundDeviceOpen, trayFallback);
}

void cycleWindows() {
    HWND windows[4] = {uiState.mainWindow, uiState.buttonsWindow, uiState.experimentsWindow,
                       uiState.helpWindow};
    HWND active = GetActiveWindow();
    int current = 0;
    for (int i = 1; i < 4; ++i) {
        if (windows[i] && windows[i] == active) {
            current = i;
        }
    }
    const int step = (GetKeyState(VK_SHIFT) & 0x8000) ? 3 : 1;
    for (int k = 1; k <= 3; ++k) {
        HWND candidate = windows[(current + k * step) % 4];
        if (candidate && IsWindowVisible(candidate)) {
            if (IsIconic(candidate)) {
                ShowWindow(candidate, SW_RESTORE);
            }
            SetForegroundWindow(candidate);
            return;
        }
    }
}

void runMessageLoop(HACCEL accelerators) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_KEYDOWN && message.wParam == VK_F6) {
            cycleWindows();
            continue;
        }
        if (TranslateAcceleratorW(uiState.mainWindow, accelerators, &message)) {
            continue;
        }
        bool taken = false;
        for (HWND window : {uiState.helpWindow, uiState.buttonsWindow, uiState.experimentsWindow,
                            uiState.mainWindow}) {
            if (window && IsDialogMessageW(window, &message)) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        keepFocusInView();
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    prepareProcess(instance);

    HANDLE singleInstance = CreateMutexW(nullptr, TRUE, L"Quillomat.SingleInstance");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND running = FindWindowW(L"QuillomatMain", nullptr)) {
            AllowSetForegroundWindow(ASFW_ANY);
            PostMessageW(running, WM_SHOW_INSTANCE, 0, 0);
        }
        return 0;
    }

    clockHost.settingsPath = settingsFilePath();
    clockHost.settingsFallbackPath = settingsFallbackPath();
    const ClockHost::SettingsLoad settingsLoad = clockHost.loadSettings();
    if (!findAndLoadRoms()) {
        return 1;
    }
    clockHost.startClock(true);

    registerWindowClass(L"QuillomatMain", mainWindowProc);
    registerWindowClass(L"QuillomatButtons", buttonsWindowProc);
    registerWindowClass(L"QuillomatHelp", helpWindowProc);
    registerWindowClass(L"QuillomatExperiments", experimentsWindowProc);
    createCenteredWindow(L"QuillomatMain", L"Quillomat - VoxClock 3", kMainClientWidth,
                         kMainClientHeight, nullptr, kMainStyle);

    uiState.taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    addTrayIcon();
    const bool trayStart = clockHost.settings.start_in_system_tray;
    for (int attempt = 0; trayStart && !uiState.trayIconShown && attempt < 20; ++attempt) {
        if (addTrayIcon()) {
            break;
        }
        Sleep(500);
    }
    HWND display = GetDlgItem(uiState.mainWindow, IDC_DISPLAY);
    if (trayStart && uiState.trayIconShown) {
        uiState.mainFocus = display;
    } else {
        ShowWindow(uiState.mainWindow, showCommand);
        UpdateWindow(uiState.mainWindow);
        SetFocus(display);
    }
    const bool trayFallback = trayStart && !uiState.trayIconShown;

    warnIfSettingsUnwritable(trayStart);
    setStatus(firstStatus(trayFallback));
    if (!settingsLoad.problemMessage.empty()) {
        setStatus(settingsLoad.problemStatus);
        MessageBoxW(uiState.mainWindow, wide(settingsLoad.problemMessage), L"Quillomat",
                    MB_OK | MB_ICONWARNING);
    }

    ACCEL help{FVIRTKEY, VK_F1, IDC_OPEN_HELP};
    HACCEL accelerators = CreateAcceleratorTableW(&help, 1);
    runMessageLoop(accelerators);

    clockHost.shutDown();
    DestroyAcceleratorTable(accelerators);
    if (uiState.accProps) {
        uiState.accProps->Release();
        uiState.accProps = nullptr;
    }
    CoUninitialize();
    CloseHandle(singleInstance);
    return 0;
}
