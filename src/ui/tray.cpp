#include "ui/tray.h"

#include "ui/main_layout.h"

#include <shellapi.h>

namespace {

NOTIFYICONDATAW iconData() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = uiState.mainWindow;
    data.uID = TRAY_ICON_ID;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = WM_TRAYICON;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(data.szTip, L"Quillomat", ARRAYSIZE(data.szTip));
    return data;
}

} // namespace

bool addTrayIcon() {
    NOTIFYICONDATAW data = iconData();
    Shell_NotifyIconW(NIM_DELETE, &data);
    uiState.trayIconShown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (uiState.trayIconShown) {
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
    }
    return uiState.trayIconShown;
}

void removeTrayIcon() {
    NOTIFYICONDATAW data = iconData();
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void showTrayBalloon(const std::u16string& text) {
    NOTIFYICONDATAW data = iconData();
    data.uFlags = NIF_INFO;
    lstrcpynW(data.szInfo, wide(text), ARRAYSIZE(data.szInfo));
    lstrcpynW(data.szInfoTitle, L"Quillomat", ARRAYSIZE(data.szInfoTitle));
    data.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void showTrayMenu(int x, int y) {
    HMENU menu = CreatePopupMenu();
    // A ringing or snoozed alarm can be dealt with from here, window or not.
    const bool ringing = clockHost.alarmRinging();
    if (ringing || clockHost.alarmSnoozed()) {
        AppendMenuW(menu, MF_STRING, IDM_STOP_ALARM, L"St&op alarm");
        if (ringing) {
            AppendMenuW(menu, MF_STRING, IDM_SNOOZE, L"Snoo&ze");
        }
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, IDM_SPEAK_TIME, L"Speak &Time");
    AppendMenuW(menu, MF_STRING, IDM_SPEAK_DATE, L"Speak &Date");
    AppendMenuW(menu, MF_STRING, IDM_SHOW_WINDOW, L"&Show Window");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_EXIT, L"E&xit");
    SetMenuDefaultItem(menu, IDM_SHOW_WINDOW, FALSE);

    HWND previous = GetForegroundWindow();
    SetForegroundWindow(uiState.mainWindow);
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;
    if (GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0) {
        flags |= TPM_RIGHTALIGN;
    }
    const int choice = TrackPopupMenu(menu, flags, x, y, 0, uiState.mainWindow, nullptr);
    PostMessageW(uiState.mainWindow, WM_NULL, 0, 0);
    DestroyMenu(menu);

    if (choice != IDM_SHOW_WINDOW && !IsWindowVisible(uiState.mainWindow)) {
        if (previous && previous != uiState.mainWindow && IsWindow(previous)) {
            SetForegroundWindow(previous);
        } else if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) {
            SetForegroundWindow(taskbar);
        }
    }
    if (choice != 0) {
        SendMessageW(uiState.mainWindow, WM_COMMAND, static_cast<WPARAM>(choice), 0);
    }
}

void showMainWindow() {
    HWND main = uiState.mainWindow;
    if (IsIconic(main)) {
        ShowWindow(main, SW_RESTORE);
    }
    ShowWindow(main, SW_SHOW);
    for (HWND other : {uiState.buttonsWindow, uiState.experimentsWindow, uiState.helpWindow}) {
        if (other) {
            ShowWindow(other, SW_SHOW);
        }
    }
    SetForegroundWindow(main);
    restoreFocus(uiState.mainFocus);
}

void onTrayIcon(WPARAM wParam, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(wParam));
    const int y = static_cast<short>(HIWORD(wParam));
    switch (LOWORD(lParam)) {
    case WM_LBUTTONDBLCLK:
    case NIN_KEYSELECT:
        showMainWindow();
        break;
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP:
        showTrayMenu(x, y);
        break;
    default:
        break;
    }
}
