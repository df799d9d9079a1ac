/*
 * Keeps one notification-area icon and runs its balloon and menu. Each shell call starts from a
 * fresh iconData() record, which names the icon by owner window and kIconId, so setOwner() must
 * come first. The menu only returns the chosen command; carrying it out is left to the caller.
 */
#include "ui/tray.h"

#include "host/messages.h"

#include "ui/hotkeys.h"
#include "ui/main_layout.h"

#include <shellapi.h>

// Frees the loaded image only; taking the icon out of the notification area is the work of
// remove().
Tray::~Tray() {
    if (icon_) {
        DestroyIcon(icon_);
    }
}

void Tray::setOwner(HWND owner, HINSTANCE instance) {
    owner_ = owner;
    // The image is loaded once, even if the owner changes later.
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
    // The stock icon is shared by the system and must not be destroyed, so it is never stored in
    // icon_.
    data.hIcon = icon_ ? icon_ : LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(data.szTip, L"Quillomat", ARRAYSIZE(data.szTip));
    return data;
}

bool Tray::add() {
    NOTIFYICONDATAW data = iconData();
    // Clears an entry with the same window and id, which would make the add fail; when there is
    // none, the failed delete doesn't matter.
    Shell_NotifyIconW(NIM_DELETE, &data);
    shown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (shown_) {
        // The version must be set again after each add, as it decides the form of the callback
        // messages.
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
    // The first retry is due at once, as nextRetryMs_ starts at 0; after a try at 12000 the next
    // comes at 17000 or later.
    if (!shown_ && nowMs >= nextRetryMs_) {
        nextRetryMs_ = nowMs + kRetryMs;
        add();
    }
}

void Tray::showBalloon(const std::u16string& text) {
    NOTIFYICONDATAW data = iconData();
    // With this flag alone, the modify leaves the icon, tip and callback as they are.
    data.uFlags = NIF_INFO;
    // One place is kept for the terminating null.
    const std::u16string fitted = Messages::fittedToBalloon(text, ARRAYSIZE(data.szInfo) - 1);
    lstrcpynW(data.szInfo, wide(fitted), ARRAYSIZE(data.szInfo));
    lstrcpynW(data.szInfoTitle, L"Quillomat", ARRAYSIZE(data.szInfoTitle));
    data.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

namespace {

// A menu item with the global hotkey of the same action after a tab.
void appendWithHotkey(HMENU menu, UINT id, const char16_t* label, HotkeyAction action) {
    std::u16string text = label;
    for (const Hotkey& hotkey : kHotkeys) {
        if (hotkey.action == action) {
            text += u'\t';
            text += hotkey.keyText;
        }
    }
    AppendMenuW(menu, MF_STRING, id, wide(text));
}

} // namespace

int Tray::showMenu(int x, int y, bool ringing, bool snoozed) {
    HMENU menu = CreatePopupMenu();
    if (ringing || snoozed) {
        appendWithHotkey(menu, IDM_STOP_ALARM, u"St&op Alarm", HotkeyAction::StopAlarm);
        // A snoozed alarm that isn't ringing can only be stopped.
        if (ringing) {
            appendWithHotkey(menu, IDM_SNOOZE, u"Snoo&ze", HotkeyAction::SpeakDate);
        }
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    appendWithHotkey(menu, IDM_SPEAK_TIME, u"Speak &Time", HotkeyAction::SpeakTime);
    appendWithHotkey(menu, IDM_SPEAK_DATE, u"Speak &Date", HotkeyAction::SpeakDate);
    appendWithHotkey(menu, IDM_REPORT, u"Clock &Report", HotkeyAction::Report);
    appendWithHotkey(menu, IDM_SHOW_WINDOW, u"&Show Window", HotkeyAction::ShowWindow);
    AppendMenuW(menu, MF_STRING, IDM_LARGE_DISPLAY, L"&Large Display");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_EXIT, L"E&xit");
    SetMenuDefaultItem(menu, IDM_SHOW_WINDOW, FALSE);

    // Read before the owner takes the foreground, without which the menu would stay open on a
    // click elsewhere.
    HWND previous = GetForegroundWindow();
    SetForegroundWindow(owner_);
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;
    if (GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0) {
        flags |= TPM_RIGHTALIGN;
    }
    // Gives the command id itself, or 0 when the menu is dismissed.
    const int choice = TrackPopupMenu(menu, flags, x, y, 0, owner_, nullptr);
    PostMessageW(owner_, WM_NULL, 0, 0);
    DestroyMenu(menu);

    // The foreground goes back where it was unless the window is to show.
    if (choice != IDM_SHOW_WINDOW && !IsWindowVisible(owner_)) {
        // The earlier window may have closed while the menu was open; the taskbar then takes the
        // foreground.
        if (previous && previous != owner_ && IsWindow(previous)) {
            SetForegroundWindow(previous);
        } else if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) {
            SetForegroundWindow(taskbar);
        }
    }
    return choice;
}
