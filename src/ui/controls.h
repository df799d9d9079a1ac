// Creating a window's controls from its table: one function for every
// kind that the windows share.
#pragma once

#include "ui/main_layout.h"
#include "ui/window_kit.h"

#include <string>
#include <vector>

// The items of a list, in order.
std::vector<std::u16string> listItems(ListItems items);

// Creates the control of a table row: labels, push buttons, check boxes,
// lists with their items, read-only fields and sliders (0 to 100, page 10,
// line 5). The speech clock field and the RAM list are their window's own
// business: for those it creates nothing and returns null.
HWND createFromEntry(const UiKit& kit, HWND window, const ControlEntry& entry);

// A secondary window's copy of the clock display: the display text now,
// and a polite live region, so that every change is spoken.
void setDisplayField(const UiKit& kit, HWND field, const std::u16string& displayText);
// The display text into a window's display field, spoken.
void showDisplayIn(HWND window, int id, const std::u16string& text);
