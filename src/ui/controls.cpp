#include "ui/controls.h"

#include "clock/time_sync.h"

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
        for (int n = -14; n <= 14; ++n) {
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

HWND createFromEntry(HWND window, const ControlEntry& entry) {
    switch (entry.kind) {
    case ControlKind::Label:
        return createControl(window, L"STATIC", wide(entry.text), SS_NOTIFY, entry.x, entry.y,
                             entry.w, entry.h, -1, 0);
    case ControlKind::PushButton:
        return createControl(window, L"BUTTON", wide(entry.text), WS_TABSTOP | BS_PUSHBUTTON,
                             entry.x, entry.y, entry.w, entry.h, entry.id, 0);
    case ControlKind::CheckBox:
        return createControl(window, L"BUTTON", wide(entry.text), WS_TABSTOP | BS_AUTOCHECKBOX,
                             entry.x, entry.y, entry.w, entry.h, entry.id, 0);
    case ControlKind::List:
        return createComboBox(window, entry.id, entry.x, entry.y, entry.w, listItems(entry.items));
    case ControlKind::ReadOnlyField:
        return createControl(window, L"EDIT", L"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL,
                             entry.x, entry.y, entry.w, entry.h, entry.id, WS_EX_CLIENTEDGE);
    case ControlKind::Slider: {
        HWND slider = createControl(window, TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_NOTICKS, entry.x,
                                    entry.y, entry.w, entry.h, entry.id, 0);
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

void setDisplayField(HWND field) {
    SetWindowTextW(field, wide(clockHost.displayText()));
    markPoliteLiveRegion(field);
}
