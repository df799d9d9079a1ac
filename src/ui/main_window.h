// The main window: its controls, commands and timers.
#pragma once

#include "ui/ui_state.h"

#include <array>

inline constexpr UINT_PTR TIMER_TICK = 1;
inline constexpr UINT_PTR TIMER_POWER_BACK = 2;
inline constexpr UINT_PTR TIMER_PUT_BACK = 3;

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void createMainControls(HWND window);
// The alarm's settings into its four controls, each only where it differs.
void alarmSettingsToControls(int alarm);
void alarmControlsToSettings(int alarm);
// Hides every window to the notification area, or minimises to the
// taskbar when there is none.
void hideToTray();

// The values the Experiments window's RAM list shows; 0xFF makes its next
// refresh rewrite the row.
extern std::array<unsigned char, 128> shownRamValues;
