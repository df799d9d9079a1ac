// The Clock buttons, Experiments and Help windows are not built yet: their
// buttons do nothing, and the tick has nothing to show in them.
#include "ui/other_windows.h"

void registerSecondaryWindowClasses() {}
void openClockButtonsWindow() {}
void openExperimentsWindow() {}
void openHelpWindow() {}
void refreshRamValues() {}
void showDisplayInSecondaryWindows(const std::u16string&) {}
