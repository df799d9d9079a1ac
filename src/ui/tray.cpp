#include "ui/tray.h"

#include "ui/main_layout.h"

#include <shellapi.h>

Tray::~Tray() {
    if (icon_) {
        DestroyIcon(icon_);
    }
}

void Tray::setOwner(HWND owner, HINSTANCE instance) {
    owner_ = owner;
    if (!icon_) {
        icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    }
}

NOTIFYICONDATAW Tray::iconData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner_;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = WM_TRAYICON;
    data.hIcon = icon_ ? icon_ : LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(data.szTip, L"Quillomat", ARRAYSIZE(data.szTip));
    return data;
}

bool Tray::add() {
    NOTIFYICONDATAW data = iconData();
    Shell_NotifyIconW(NIM_DELETE, &data);
    shown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (shown_) {
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
    }
    return shown_;
}

void Tray::remove() {
    NOTIFYICONDATAW data = iconData();
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void Tray::retryIfDue(uint64_t nowMs) {
    if (!shown_ && nowMs >= nextRetryMs_) {
        nextRetryMs_ = nowMs + kRetryMs;
        add();
    }
}

void Tray::showBalloon(const std::u16string& text) {
    NOTIFYICONDATAW data = iconData();
    data.uFlags = NIF_INFO;
    lstrcpynW(data.szInfo, wide(text), ARRAYSIZE(data.szInfo));
    lstrcpynW(data.szInfoTitle, L"Quillomat", ARRAYSIZE(data.szInfoTitle));
    data.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

int Tray::showMenu(int x, int y, bool ringing, bool snoozed) {
    HMENU menu = CreatePopupMenu();
    if (ringing || snoozed) {
        AppendMenuW(menu, MF_STRING, IDM_STOP_ALARM, L"St&op alarm\tCtrl+Alt+Shift+O");
        if (ringing) {
            AppendMenuW(menu, MF_STRING, IDM_SNOOZE, L"Snoo&ze\tCtrl+Alt+Shift+D");
        }
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, IDM_SPEAK_TIME, L"Speak &Time\tCtrl+Alt+Shift+T");
    AppendMenuW(menu, MF_STRING, IDM_SPEAK_DATE, L"Speak &Date\tCtrl+Alt+Shift+D");
    AppendMenuW(menu, MF_STRING, IDM_SHOW_WINDOW, L"&Show Window\tCtrl+Alt+Shift+Q");
    AppendMenuW(menu, MF_STRING, IDM_LARGE_DISPLAY, L"&Large Display");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_EXIT, L"E&xit");
    SetMenuDefaultItem(menu, IDM_SHOW_WINDOW, FALSE);

    HWND previous = GetForegroundWindow();
    SetForegroundWindow(owner_);
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;
    if (GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0) {
        flags |= TPM_RIGHTALIGN;
    }
    const int choice = TrackPopupMenu(menu, flags, x, y, 0, owner_, nullptr);
    PostMessageW(owner_, WM_NULL, 0, 0);
    DestroyMenu(menu);

    // The foreground goes back where it was unless the window is to show.
    if (choice != IDM_SHOW_WINDOW && !IsWindowVisible(owner_)) {
        if (previous && previous != owner_ && IsWindow(previous)) {
            SetForegroundWindow(previous);
        } else if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) {
            SetForegroundWindow(taskbar);
        }
    }
    return choice;
}
