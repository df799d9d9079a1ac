// The notification-area icon, its balloon and its menu.
#pragma once

#include "ui/window_kit.h"

#include <cstdint>
#include <string>

class Tray {
  public:
    static constexpr UINT kIconId = 1;
    // An icon the shell refused is tried again this often.
    static constexpr uint64_t kRetryMs = 5000;

    ~Tray();
    // The icon's messages (WM_TRAYICON) go to the owner window; the icon is
    // the program's own, at the small icon size.
    void setOwner(HWND owner, HINSTANCE instance);
    bool shown() const { return shown_; }
    bool add();
    void remove();
    // Tries the icon again when it is missing and a retry is due.
    void retryIfDue(uint64_t nowMs);
    // A notification-area balloon with the text, which screen readers read
    // while the program's windows are hidden.
    void showBalloon(const std::u16string& text);
    // The menu at that point; the chosen command, or 0. A ringing or
    // snoozed alarm can be dealt with from here, window or not.
    int showMenu(int x, int y, bool ringing, bool snoozed);

  private:
    HWND owner_ = nullptr;
    HICON icon_ = nullptr;
    bool shown_ = false;
    uint64_t nextRetryMs_ = 0;
    NOTIFYICONDATAW iconData() const;
};
