// The notification-area icon and its menu, and bringing the windows back.
#pragma once

#include "ui/ui_state.h"

inline constexpr UINT TRAY_ICON_ID = 1;

bool addTrayIcon();
void removeTrayIcon();
void showTrayMenu(int x, int y);
void showMainWindow();
void onTrayIcon(WPARAM wParam, LPARAM lParam);
