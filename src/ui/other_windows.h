// The secondary windows the main window opens: Clock buttons, Experiments
// and Help, and what the tick asks of them.
#pragma once

#include "ui/ui_state.h"

void registerSecondaryWindowClasses();
void openClockButtonsWindow();
void openExperimentsWindow();
void openHelpWindow();
// Rewrites the rows of the Experiments window's RAM list whose value changed.
void refreshRamValues();
// The display text into the secondary windows' display fields.
void showDisplayInSecondaryWindows(const std::u16string& text);
