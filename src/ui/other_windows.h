// The secondary windows the main window opens: Clock buttons, Experiments
// and Help, and what the tick asks of them.
#pragma once

#include "ui/ui_state.h"

LRESULT CALLBACK buttonsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK experimentsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK helpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void openClockButtonsWindow();
// Pauses the time sync and opens the Experiments window, or brings it forward.
void openExperimentsWindow();
void openHelpWindow();
// Rewrites the rows of the Experiments window's RAM list whose value changed.
void refreshRamValues();
