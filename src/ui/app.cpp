// The one user-interface thread: single instance, the clock brought up in
// its fixed order, the windows, and the message loop with F1 for help and
// F6 / Shift+F6 between the windows.
#include "ui/app.h"

#include "host/messages.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "ui/main_layout.h"
#include "ui/rom_folder.h"
#include "ui/startup_shortcut.h"

#include <commctrl.h>
#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>
#include <powrprof.h>

namespace {

void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

// The messages that come over and over while nobody touches the program
// (the tick, the caret's blink, the pointer resting on a control, painting)
// and never move the focus: asking where the focus is after each of them
// would cost a trip to the window system for nothing.
bool mayMoveFocus(UINT message) {
    constexpr UINT kSystemTimer = 0x0118; // the caret's blink and mouse tracking
    return message != WM_TIMER && message != kSystemTimer && message != WM_PAINT &&
           message != WM_MOUSEMOVE && message != WM_NCMOUSEMOVE;
}

} // namespace

App::App(HINSTANCE instance) {
    kit_.instance = instance;
}

App::~App() = default;

void App::finishProcess(HANDLE singleInstance) {
    if (kit_.accProps) {
        kit_.accProps->Release();
        kit_.accProps = nullptr;
    }
    CoUninitialize();
    CloseHandle(singleInstance);
}

void App::prepareProcess() {
    SetProcessDPIAware();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&kit_.accProps)))) {
        kit_.accProps = nullptr;
    }

    HDC screen = GetDC(nullptr);
    kit_.screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (kit_.screenDpi <= 0) {
        kit_.screenDpi = 96;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics; // with the padded border: 504 bytes
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    kit_.uiFont = CreateFontIndirectW(&metrics.lfMessageFont);
}

void App::registerWindowClasses() {
    registerWindowClass(kit_.instance, MainWindow::kClassName, objectWindowProc<MainWindow>);
    registerWindowClass(kit_.instance, ButtonsWindow::kClassName, objectWindowProc<ButtonsWindow>);
    registerWindowClass(kit_.instance, HelpWindow::kClassName, objectWindowProc<HelpWindow>);
    registerWindowClass(kit_.instance, ExperimentsWindow::kClassName,
                        objectWindowProc<ExperimentsWindow>);
    registerWindowClass(kit_.instance, LargeDisplayWindow::kClassName,
                        objectWindowProc<LargeDisplayWindow>);
}

std::array<HWND, 4> App::secondaryWindows() const {
    return {buttons_.window(), experiments_.window(), help_.window(), largeDisplay_.window()};
}

std::u16string App::firstStatus(bool trayFallback) {
    // A device that takes a moment to open is not a missing device.
    for (int waited = 0; !host_.soundDeviceTried() && waited < 3000; waited += 20) {
        Sleep(20);
    }
    return host_.firstStatus(host_.soundDeviceOpen(), trayFallback);
}

// Hidden in the tray when asked and the tray is there (it may come late
// after a log-on), otherwise the window with the focus on the display. The
// audio thread, which opens the sound device, starts once the window shows
// (before the wait for the tray, through which the clock runs), and so does
// the tray icon when the start is not to the tray (the notification area
// answers from another process, and its icon is not needed to show the
// window): the user sees the window without waiting for either.
void App::showAtStart(int showCommand, bool trayStart) {
    tray_.setOwner(main_.window(), kit_.instance);
    if (trayStart) {
        tray_.add();
        host_.startAudio();
    }
    for (int attempt = 0; trayStart && !tray_.shown() && attempt < 20; ++attempt) {
        if (tray_.add()) {
            break;
        }
        Sleep(500);
    }
    HWND display = GetDlgItem(main_.window(), IDC_DISPLAY);
    if (trayStart && tray_.shown()) {
        main_.focus() = display;
    } else {
        ShowWindow(main_.window(), showCommand);
        UpdateWindow(main_.window());
        host_.startAudio();
        if (!trayStart) {
            tray_.add();
        }
        focusDisplayOnceItShows(display);
    }
}

// A blank field would be the first thing a screen reader reads: the focus
// goes to the display once the tick has given it its first text, or after
// 1.5 s in any case.
void App::focusDisplayOnceItShows(HWND display) {
    const uint64_t deadline = tickCountMs() + 1500;
    MSG message;
    while (GetWindowTextLengthW(display) == 0 && tickCountMs() < deadline) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            continue;
        }
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam)); // for the message loop
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    SetFocus(display);
}

int App::run(int showCommand) {
    prepareProcess();

    HANDLE singleInstance = CreateMutexW(nullptr, TRUE, L"Quillomat.SingleInstance");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND running = FindWindowW(MainWindow::kClassName, nullptr)) {
            AllowSetForegroundWindow(ASFW_ANY);
            PostMessageW(running, WM_SHOW_INSTANCE, 0, 0);
        }
        finishProcess(singleInstance);
        return 0;
    }

    host_.settingsPath = settingsFilePath();
    host_.settingsFallbackPath = settingsFallbackPath();
    const ClockHost::SettingsLoad settingsLoad = host_.loadSettings();
    if (!findAndLoadRoms(host_)) {
        finishProcess(singleInstance);
        return 1;
    }
    host_.startClock(false); // its audio thread once the window shows

    registerWindowClasses();
    main_.create();
    const bool trayStart = host_.settings().start_in_system_tray;
    showAtStart(showCommand, trayStart);
    const bool trayFallback = trayStart && !tray_.shown();

    const std::u16string unwritable = host_.unwritableSettingsWarning();
    if (!unwritable.empty()) {
        MessageBoxW(trayStart ? nullptr : main_.window(), wide(unwritable), L"Quillomat",
                    MB_OK | MB_ICONWARNING);
    }
    setStatus(firstStatus(trayFallback));
    if (host_.settings().global_hotkeys) {
        registerHotkeys(); // a hotkey another program holds is told after the first status
    }
    if (!settingsLoad.problemMessage.empty()) {
        setStatus(settingsLoad.problemStatus);
        MessageBoxW(main_.window(), wide(settingsLoad.problemMessage), L"Quillomat",
                    MB_OK | MB_ICONWARNING);
    }
    showStartWithWindows();
    keepStartMenuShortcut();

    ACCEL keys[] = {{FVIRTKEY, VK_F1, IDC_OPEN_HELP},
                    {FVIRTKEY, VK_F2, IDM_REPORT},
                    {FVIRTKEY, VK_F7, IDC_LARGE_DISPLAY}};
    HACCEL accelerators = CreateAcceleratorTableW(keys, 3);
    runMessageLoop(accelerators);

    host_.shutDown();
    DestroyAcceleratorTable(accelerators);
    finishProcess(singleInstance);
    return 0;
}

// ------------------------------------------------------------ the status line

void App::setStatus(const std::u16string& text) {
    if (text.empty()) {
        return;
    }
    statusText_ = text;
    statusIsTalkingWarning_ = false;
    main_.setStatusText(text, true);
}

void App::setStatusQuietly(const std::u16string& text) {
    statusText_ = text;
    statusIsTalkingWarning_ = false;
    main_.setStatusText(text, false);
}

// A message the user must hear: the status field, and a notification-area
// balloon while none of Quillomat's windows is in front (a screen reader
// reads the status's live region only in the foreground window). The
// balloon names the keys that work from where the user is.
void App::tell(const std::u16string& text) {
    setStatus(text);
    if (text.empty() || !tray_.shown() || !userIsElsewhere()) {
        return;
    }
    const bool hotkeys = hotkeys_.registered(HotkeyAction::StopAlarm) &&
                         hotkeys_.registered(HotkeyAction::SpeakDate);
    tray_.showBalloon(Messages::toldAway(text, hotkeys ? Messages::AwayKeys::Hotkeys
                                                       : Messages::AwayKeys::TrayMenu));
}

bool App::userIsElsewhere() const {
    HWND main = main_.window();
    if (!IsWindowVisible(main) || IsIconic(main)) {
        return true;
    }
    DWORD foregroundProcess = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &foregroundProcess);
    return foregroundProcess != GetCurrentProcessId();
}

void App::tellAboutAlarm(const std::u16string& text) {
    tell(text);
}

// ------------------------------------------------------------------ actions

void App::speak(ClockButton button) {
    const std::u16string warning = host_.speakButton(button);
    if (!warning.empty()) {
        tell(warning);
        statusIsTalkingWarning_ = true;
    }
}

void App::stopAlarm() {
    tell(host_.stopAlarm());
}

void App::report() {
    tell(host_.clockReport(reportFacts()));
}

namespace {

// Whether the active power plan allows wake timers on mains power (ac)
// or on battery: 1 yes, 0 no, -1 when it cannot be read.
int wakeTimersAllowed(bool ac) {
    GUID* scheme = nullptr;
    if (PowerGetActiveScheme(nullptr, &scheme) != ERROR_SUCCESS || !scheme) {
        return -1;
    }
    DWORD value = 0;
    const DWORD result = ac ? PowerReadACValueIndex(nullptr, scheme, &GUID_SLEEP_SUBGROUP,
                                                    &GUID_ALLOW_RTC_WAKE, &value)
                            : PowerReadDCValueIndex(nullptr, scheme, &GUID_SLEEP_SUBGROUP,
                                                    &GUID_ALLOW_RTC_WAKE, &value);
    LocalFree(scheme);
    if (result != ERROR_SUCCESS) {
        return -1;
    }
    return value != 0 ? 1 : 0; // 0 disabled; 1 enabled; 2 important wake timers only
}

} // namespace

ReportFacts App::reportFacts() {
    ReportFacts facts;
    facts.wakeOnMains = wakeTimersAllowed(true);
    facts.wakeOnBattery = wakeTimersAllowed(false);
    facts.wakeTimerRefused = wakeRefused_;
    facts.hotkeysNotHad = hotkeys_.notHad();
    std::wstring target;
    facts.startsWithWindows = StartupShortcut::check(target) == StartupShortcut::State::Ours;
    return facts;
}

// One host call; every window applies what it found.
void App::tick() {
    tray_.retryIfDue(tickCountMs());
    const TickOutcome outcome =
        host_.clockTick(TickRequest{main_.editingTimeFields(), experiments_.window() != nullptr});
    main_.apply(outcome);
    if (outcome.displayChanged) {
        buttons_.showDisplay(outcome.displayText);
        largeDisplay_.showDisplay(outcome.displayText);
    }
    if (outcome.wakeChanged) {
        setWakeTimer(outcome.wakeAtPcMs);
    }
    experiments_.apply(outcome);
    for (const std::u16string& status : outcome.statuses) {
        setStatus(status);
    }
    if (outcome.talkingWarningOver && statusIsTalkingWarning_) {
        setStatusQuietly(u""); // the warning no longer holds
    }
    for (const std::u16string& notice : outcome.notices) {
        tellAboutAlarm(notice);
    }
    tellAboutAlarm(outcome.alarmStatus);
}

// ------------------------------------------------------------- the windows

void App::hideToTray() {
    if (tray_.shown() || tray_.add()) {
        // Hiding the active window takes the focus away before it is told
        // that it is no longer active: remember it now.
        rememberFocus(main_.window(), main_.focus());
        for (HWND other : secondaryWindows()) {
            if (other) {
                ShowWindow(other, SW_HIDE);
            }
        }
        ShowWindow(main_.window(), SW_HIDE);
        return;
    }
    ShowWindow(main_.window(), SW_MINIMIZE);
    setStatus(Messages::trayUnavailableMinimized());
}

void App::showMainWindow() {
    HWND main = main_.window();
    if (IsIconic(main)) {
        ShowWindow(main, SW_RESTORE);
    }
    ShowWindow(main, SW_SHOW);
    for (HWND other : secondaryWindows()) {
        if (other) {
            ShowWindow(other, SW_SHOW);
        }
    }
    SetForegroundWindow(main);
    restoreFocus(main_.focus());
}

// The main window comes forward once the secondary window has gone, and
// its remembered control is focused again: a screen reader then says where
// the user landed (with the focus already there, the focus event is raised
// all the same).
void App::secondaryWindowClosed() {
    if (main_.window()) {
        PostMessageW(main_.window(), WM_FOCUS_BACK, 0, 0);
    }
}

void App::focusBack() {
    HWND main = main_.window();
    if (!main || !IsWindowVisible(main)) {
        return;
    }
    SetForegroundWindow(main);
    HWND target = main_.focus();
    if (!target || !IsWindow(target) || !IsChild(main, target)) {
        target = GetDlgItem(main, IDC_DISPLAY);
    }
    if (GetFocus() == target) {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, target, OBJID_CLIENT, CHILDID_SELF);
    } else {
        SetFocus(target);
    }
}

void App::trayIconMessage(WPARAM wParam, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(wParam));
    const int y = static_cast<short>(HIWORD(wParam));
    switch (LOWORD(lParam)) {
    case WM_LBUTTONDBLCLK:
    case NIN_KEYSELECT:
        showMainWindow();
        break;
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP: {
        // The tray's items act exactly as the main window's buttons.
        const int choice = tray_.showMenu(x, y, host_.alarmRinging(), host_.alarmSnoozed());
        if (choice != 0) {
            SendMessageW(main_.window(), WM_COMMAND, static_cast<WPARAM>(choice), 0);
        }
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------ global hotkeys

void App::registerHotkeys() {
    for (const std::u16string& taken : hotkeys_.registerAll(main_.window())) {
        setStatus(taken);
    }
}

// The check box: what it did, with any hotkey that could not be had.
void App::setGlobalHotkeys(bool on) {
    host_.setGlobalHotkeys(on);
    if (!on) {
        hotkeys_.unregisterAll(main_.window());
        setStatus(Messages::globalHotkeysOff());
        return;
    }
    std::u16string status = Messages::globalHotkeysOn();
    for (const std::u16string& taken : hotkeys_.registerAll(main_.window())) {
        status = Messages::withSentence(status, taken);
    }
    setStatus(status);
}

// The same actions as the buttons, for a user in another program.
void App::hotkey(WPARAM id) {
    HotkeyAction action{};
    if (!Hotkeys::actionOf(id, action)) {
        return;
    }
    switch (action) {
    case HotkeyAction::SpeakTime:
        speak(ClockButton::Time);
        break;
    case HotkeyAction::SpeakDate:
        speak(ClockButton::SnoozeDate);
        break;
    case HotkeyAction::StopAlarm:
        stopAlarm();
        break;
    case HotkeyAction::Report:
        report();
        break;
    case HotkeyAction::ShowWindow:
        showMainWindow();
        SetFocus(GetDlgItem(main_.window(), IDC_DISPLAY));
        break;
    }
}

// ------------------------------------------------- Windows start and wake

// The check box shows whether the Startup folder's shortcut starts this
// program. One left pointing at a folder where Quillomat no longer is (it
// was moved) is offered to be mended.
void App::showStartWithWindows() {
    std::wstring target;
    const StartupShortcut::State state = StartupShortcut::check(target);
    checkIfDifferent(main_.window(), IDC_START_WITH_WINDOWS, state == StartupShortcut::State::Ours);
    const bool moved = state == StartupShortcut::State::Elsewhere && !target.empty() &&
                       GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (!moved || !IsWindowVisible(main_.window())) {
        return;
    }
    const std::wstring here = StartupShortcut::thisProgram();
    const std::u16string question = Messages::startFromMovedFolder(
        std::u16string(target.begin(), target.end()), std::u16string(here.begin(), here.end()));
    if (MessageBoxW(main_.window(), wide(question), L"Quillomat", MB_YESNO | MB_ICONQUESTION) ==
        IDYES) {
        setStartWithWindows(true);
    }
}

void App::setStartWithWindows(bool on) {
    std::wstring target;
    const StartupShortcut::State before = StartupShortcut::check(target);
    if (on && StartupShortcut::create()) {
        setStatus(
            before == StartupShortcut::State::Elsewhere && !target.empty()
                ? Messages::startsWithWindowsInsteadOf(std::u16string(target.begin(), target.end()))
                : Messages::startsWithWindows());
    } else if (on) {
        setStatus(Messages::startupShortcutNotMade());
    } else if (StartupShortcut::remove()) {
        setStatus(Messages::noLongerStartsWithWindows());
    } else {
        setStatus(Messages::startupShortcutNotRemoved());
    }
    checkIfDifferent(main_.window(), IDC_START_WITH_WINDOWS,
                     StartupShortcut::check(target) == StartupShortcut::State::Ours);
}

void App::keepStartMenuShortcut() {
    std::wstring target;
    if (host_.settings().start_menu_shortcut &&
        StartupShortcut::check(target, StartupShortcut::Folder::StartMenu) !=
            StartupShortcut::State::Ours) {
        StartupShortcut::create(StartupShortcut::Folder::StartMenu);
    }
}

void App::setStartMenuShortcut(bool on) {
    constexpr auto kStartMenu = StartupShortcut::Folder::StartMenu;
    bool done = false;
    if (on) {
        done = StartupShortcut::create(kStartMenu);
        setStatus(done ? Messages::inStartMenu() : Messages::startMenuShortcutNotMade());
    } else {
        done = StartupShortcut::remove(kStartMenu);
        setStatus(done ? Messages::noLongerInStartMenu() : Messages::startMenuShortcutNotRemoved());
    }
    std::wstring target;
    const bool there = StartupShortcut::check(target, kStartMenu) == StartupShortcut::State::Ours;
    host_.setStartMenuShortcut(there);
    checkIfDifferent(main_.window(), IDC_START_MENU, there);
}

void App::setWakeForAlarms(bool on) {
    host_.setWakeForAlarms(on); // the next tick sets or cancels the timer
    wakeRefusalTold_ = false;
    setStatus(on ? Messages::wakesForAlarms() : Messages::noLongerWakesForAlarms());
}

// A computer that will not wake for the alarm is told once: its user would
// otherwise count on it.
void App::setWakeTimer(int64_t localMs) {
    wakeRefused_ = !wakeTimer_.set(localMs);
    if (!wakeRefused_ || wakeRefusalTold_) {
        return;
    }
    wakeRefusalTold_ = true;
    setStatus(Messages::wakeTimersRefused());
}

void App::mainWindowClosing() {
    hotkeys_.unregisterAll(main_.window());
    tray_.remove();
    host_.saveSettings();
}

void App::cycleWindows() {
    const std::array<HWND, 4> others = secondaryWindows();
    std::array<HWND, 5> windows{main_.window()};
    std::copy(others.begin(), others.end(), windows.begin() + 1);
    constexpr int kCount = static_cast<int>(windows.size());
    HWND active = GetActiveWindow();
    int current = 0;
    for (int i = 1; i < kCount; ++i) {
        if (windows[i] && windows[i] == active) {
            current = i;
        }
    }
    const int step = (GetKeyState(VK_SHIFT) & 0x8000) ? kCount - 1 : 1;
    for (int k = 1; k < kCount; ++k) {
        HWND candidate = windows[(current + k * step) % kCount];
        if (candidate && IsWindowVisible(candidate)) {
            if (IsIconic(candidate)) {
                ShowWindow(candidate, SW_RESTORE);
            }
            SetForegroundWindow(candidate);
            return;
        }
    }
}

void App::runMessageLoop(HACCEL accelerators) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_KEYDOWN && message.wParam == VK_F6) {
            cycleWindows();
            continue;
        }
        if (main_.window() && TranslateAcceleratorW(main_.window(), accelerators, &message)) {
            continue;
        }
        bool taken = false;
        for (HWND window : {help_.window(), buttons_.window(), experiments_.window(),
                            largeDisplay_.window(), main_.window()}) {
            if (window && IsDialogMessageW(window, &message)) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (mayMoveFocus(message.message)) {
            kit_.keepFocusInView();
        }
    }
}
