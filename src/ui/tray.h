// The notification-area icon and its menu, and bringing the windows back.
#pragma once

#include "ui/ui_state.h"

inline constexpr UINT TRAY_ICON_ID = 1;

bool addTrayIcon();
void removeTrayIcon();
void showTrayMenu(int x, int y);
// A notification-area balloon with the text, which screen readers read
// while the program's windows are hidden.
void showTrayBalloon(const std::u16string& text);
void showMainWindow();
void onTrayIcon(WPARAM wParam, LPARAM lParam);
