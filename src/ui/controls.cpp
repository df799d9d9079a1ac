/*
 * Turns rows of the layout tables into Windows controls and keeps secondary windows' display
 * fields up to date. createFromEntry picks window class and style by the row's kind, and fills a
 * list from listItems. The order of those items matters, because callers work with list positions
 * and not with the texts.
 */
#include "ui/controls.h"

#include "clock/time_sync.h"
#include "settings/settings.h"

#include <commctrl.h>
#include <cstdio>

std::vector<std::u16string> listItems(ListItems items) {
    switch (items) {
    case ListItems::Hours:
        return numberStrings(1, 12, false);
    case ListItems::Minutes:
        return numberStrings(0, 59, true);
    case ListItems::AmPm:
        return {u"AM", u"PM"};
    case ListItems::Months:
        return {std::begin(kMonthNames), std::end(kMonthNames)};
    case ListItems::Days:
        return numberStrings(1, 31, false);
    case ListItems::Intervals:
        return {kIntervalChoices.begin(), kIntervalChoices.end()};
    case ListItems::EnergyOffsets: {
        std::vector<std::u16string> offsets;
        // Runs upward from the negative limit, so an offset's position is the offset plus
        // kEnergyOffsetLimit: the lowest is at 0, and offset 0 is at the limit itself. The
        // Experiments window converts both ways by this rule.
        for (int n = -kEnergyOffsetLimit; n <= kEnergyOffsetLimit; ++n) {
            char text[8];
            std::snprintf(text, sizeof text, n > 0 ? "+%d" : "%d", n);
            offsets.emplace_back(text, text + std::char_traits<char>::length(text));
        }
        return offsets;
    }
    case ListItems::CellValues:
        return numberStrings(0, 15, false);
    case ListItems::BatteryStates:
        return {u"Good", u"Low", u"Missing"};
    case ListItems::None:
        break;
    }
    return {};
}

HWND createFromEntry(const UiKit& kit, HWND window, const ControlEntry& entry) {
    switch (entry.kind) {
    case ControlKind::Label:
        // Labels share the id -1, so they can't be told apart by id. SS_NOTIFY makes a label take
        // mouse clicks and report them to the window, which a plain static control does not do.
        return kit.createControl(window, L"STATIC", wide(entry.text), SS_NOTIFY, entry.x, entry.y,
                                 entry.w, entry.h, -1, 0);
    case ControlKind::PushButton:
        return kit.createControl(window, L"BUTTON", wide(entry.text), WS_TABSTOP | BS_PUSHBUTTON,
                                 entry.x, entry.y, entry.w, entry.h, entry.id, 0);
    case ControlKind::CheckBox:
        return kit.createControl(window, L"BUTTON", wide(entry.text), WS_TABSTOP | BS_AUTOCHECKBOX,
                                 entry.x, entry.y, entry.w, entry.h, entry.id, 0);
    case ControlKind::List:
        return kit.createComboBox(window, entry.id, entry.x, entry.y, entry.w,
                                  listItems(entry.items));
    case ControlKind::ReadOnlyField:
        return kit.createControl(window, L"EDIT", L"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL,
                                 entry.x, entry.y, entry.w, entry.h, entry.id, WS_EX_CLIENTEDGE);
    case ControlKind::Slider: {
        HWND slider = kit.createControl(window, TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_NOTICKS,
                                        entry.x, entry.y, entry.w, entry.h, entry.id, 0);
        // An arrow key moves the slider by the line size and Page Up or Page Down by the page
        // size: from 50 they reach 45 or 55, and 40 or 60.
        SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
        SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
        SendMessageW(slider, TBM_SETLINESIZE, 0, 5);
        return slider;
    }
    case ControlKind::NumberField:
    case ControlKind::RamList:
        break;
    }
    return nullptr;
}

void setDisplayField(const UiKit& kit, HWND field, const std::u16string& displayText) {
    SetWindowTextW(field, wide(displayText));
    kit.markPoliteLiveRegion(field);
}

void showDisplayIn(HWND window, int id, const std::u16string& text) {
    // A null handle means the window is not open, and then there is nothing to do. In an open one
    // the text goes in before the announcement, so that the new text is what gets announced.
    if (window) {
        HWND field = GetDlgItem(window, id);
        SetWindowTextW(field, wide(text));
        announceLiveRegion(field);
    }
}
