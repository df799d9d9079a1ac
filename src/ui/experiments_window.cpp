// The Experiments window: the speech chip's clock and options, every cell
// of the clock's memory, the clock's volume slider model, power failure,
// reset and the backup battery. While it is open the host stops keeping
// the clock in time, so that what the user writes into the memory stays.
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/other_windows.h"
#include "ui/secondary_layout.h"

#include <commctrl.h>

#include <cstdio>

namespace {

WNDPROC standardComboProc = nullptr;
// The clock's memory cells in the order the list shows them.
std::vector<RamCellInfo> ramCells;

HWND item(int id) {
    return GetDlgItem(uiState.experimentsWindow, id);
}

std::u16string decimal(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

int selectedRow() {
    return static_cast<int>(SendMessageW(item(IDC_EXP_RAM_LIST), LVM_GETNEXTITEM,
                                         static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void setRowValue(int row, unsigned value) {
    const std::u16string text = decimal(value);
    LVITEMW cell{};
    cell.iSubItem = 2;
    cell.pszText = const_cast<wchar_t*>(wide(text));
    SendMessageW(item(IDC_EXP_RAM_LIST), LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&cell));
}

unsigned char cellValue(int address) {
    return clockHost.readRam()[static_cast<size_t>(address) & 127];
}

// The value box shows the selected cell's live value.
void syncValueBox() {
    const int row = selectedRow();
    if (row < 0 || row >= static_cast<int>(ramCells.size())) {
        return;
    }
    selectIfDifferent(uiState.experimentsWindow, IDC_EXP_SET_VALUE,
                      cellValue(ramCells[static_cast<size_t>(row)].address) & 15);
}

LRESULT CALLBACK valueBoxSubclass(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS) {
        syncValueBox();
    } else if ((message == WM_KEYDOWN &&
                (wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_END || wParam == VK_HOME ||
                 wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT ||
                 wParam == VK_DOWN)) ||
               (message == WM_CHAR && wParam >= '0' && wParam <= '9')) {
        if (!SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0)) {
            syncValueBox();
        }
    }
    return CallWindowProcW(standardComboProc, box, message, wParam, lParam);
}

void setSpeechClock(int kilohertz, bool showInField) {
    clockHost.setSpeechClock(kilohertz);
    if (showInField && uiState.experimentsWindow) {
        SetDlgItemInt(uiState.experimentsWindow, IDC_EXP_SPEECH_CLOCK, static_cast<UINT>(kilohertz),
                      FALSE);
    }
}

// The field's text as a speech clock in kilohertz; false when it is not a
// number or out of range.
bool speechClockField(unsigned& value) {
    const std::u16string text = controlText(item(IDC_EXP_SPEECH_CLOCK));
    if (text.empty() || text.size() > 9) {
        return false;
    }
    value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    return value >= static_cast<unsigned>(kSpeechClockMinKhz) &&
           value <= static_cast<unsigned>(kSpeechClockMaxKhz);
}

void speechClockChanged(HWND window, int code) {
    const Settings& settings = clockHost.settings;
    unsigned value = 0;
    const bool valid = speechClockField(value);
    if (code == EN_CHANGE) {
        if (valid && static_cast<int>(value) != settings.speech_clock_khz) {
            setSpeechClock(static_cast<int>(value), false);
        }
    } else if (code == EN_SETFOCUS) {
        // However the focus came (Tab, the label's access key, a click),
        // what is typed replaces the value.
        SendMessageW(item(IDC_EXP_SPEECH_CLOCK), EM_SETSEL, 0, -1);
    } else if (code == EN_KILLFOCUS && !valid) {
        // Told only when the focus went on to another control here, not
        // when it left the window (F6, or Escape closing it): looked at
        // once the focus has settled.
        PostMessageW(window, WM_CHECK_SPEECH_CLOCK, 0, 0);
    }
}

void checkSpeechClockAfterLeaving(HWND window) {
    HWND focus = GetFocus();
    unsigned value = 0;
    if (!focus || focus == item(IDC_EXP_SPEECH_CLOCK) || !IsChild(window, focus) ||
        speechClockField(value)) {
        return;
    }
    const int kept = clockHost.settings.speech_clock_khz;
    char text[128];
    std::snprintf(text, sizeof text,
                  "The speech chip clock must be between %d and %d kilohertz. It stays at %d.",
                  kSpeechClockMinKhz, kSpeechClockMaxKhz, kept);
    const std::u16string message(text, text + std::char_traits<char>::length(text));
    SetDlgItemInt(window, IDC_EXP_SPEECH_CLOCK, static_cast<UINT>(kept), FALSE);
    MessageBoxW(window, wide(message), L"Quillomat", MB_OK | MB_ICONERROR);
}

void createSpeechClockField(HWND window, const ControlEntry& entry) {
    HWND field = createControl(window, L"EDIT", L"", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL,
                               entry.x, entry.y, entry.w, entry.h, entry.id, WS_EX_CLIENTEDGE);
    HWND upDown = CreateWindowExW(
        0, UPDOWN_CLASSW, L"",
        WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
        0, 0, 0, 0, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_EXP_SPEECH_CLOCK_UPDOWN)),
        uiState.instance, nullptr);
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(field), 0);
    SendMessageW(upDown, UDM_SETRANGE32, kSpeechClockMinKhz, kSpeechClockMaxKhz);
    SendMessageW(upDown, UDM_SETPOS32, 0, clockHost.settings.speech_clock_khz);
    UDACCEL steps[3] = {{0, 10}, {2, 50}, {4, 100}};
    SendMessageW(upDown, UDM_SETACCEL, 3, reinterpret_cast<LPARAM>(steps));
}

void createRamList(HWND window, const ControlEntry& entry) {
    HWND list = createControl(window, WC_LISTVIEWW, L"",
                              WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, entry.x,
                              entry.y, entry.w, entry.h, entry.id, WS_EX_CLIENTEDGE);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const struct {
        const wchar_t* name;
        int width;
    } columns[] = {{L"Name", 360}, {L"Address", 70}, {L"Value", 60}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(columns[i].name);
        column.cx = scaleToDpi(columns[i].width);
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&column));
    }
    ramCells = buildRamCellList();
    for (size_t row = 0; row < ramCells.size(); ++row) {
        LVITEMW nameCell{};
        nameCell.mask = LVIF_TEXT;
        nameCell.iItem = static_cast<int>(row);
        nameCell.pszText = const_cast<wchar_t*>(wide(ramCells[row].name));
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&nameCell));
        wchar_t address[8];
        swprintf(address, 8, L"%02X", ramCells[row].address);
        LVITEMW addressCell{};
        addressCell.iSubItem = 1;
        addressCell.pszText = address;
        SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&addressCell));
    }
    shownRamValues.fill(0xFF);
}

void createExperimentsControls(HWND window) {
    const Settings& settings = clockHost.settings;
    for (const ControlEntry& entry : kExperimentsControls) {
        if (entry.kind == ControlKind::NumberField) {
            createSpeechClockField(window, entry);
        } else if (entry.kind == ControlKind::RamList) {
            createRamList(window, entry);
        } else {
            HWND control = createFromEntry(window, entry);
            if (entry.id == IDC_EXP_DISPLAY) {
                setDisplayField(control);
            }
        }
    }
    SendDlgItemMessageW(window, IDC_EXP_VOLUME_SLIDER, TBM_SETPOS, TRUE,
                        settings.clock_volume_slider);
    checkIfDifferent(window, IDC_EXP_SHORT_PITCH, settings.short_pitch);
    checkIfDifferent(window, IDC_EXP_SPEAK_SLOW, settings.speak_slow);
    selectIfDifferent(window, IDC_EXP_ENERGY_OFFSET, settings.energy_offset + 14);
    checkIfDifferent(window, IDC_EXP_MAKE_UP, settings.make_up_volume);
    checkIfDifferent(window, IDC_EXP_HISS, settings.amplifier_hiss);
    selectIfDifferent(window, IDC_EXP_BATTERY, settings.backup_battery);
    checkIfDifferent(window, IDC_EXP_GARBAGE, settings.power_up_garbage);

    HWND valueBox = GetDlgItem(window, IDC_EXP_SET_VALUE);
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(valueBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(valueBoxSubclass)));
    if (!standardComboProc) {
        standardComboProc = previous;
    }
}

void writeSelectedCell(HWND window) {
    const int row = selectedRow();
    if (row < 0 || row >= static_cast<int>(ramCells.size())) {
        return;
    }
    const int value = comboSelection(window, IDC_EXP_SET_VALUE);
    if (value < 0) {
        return;
    }
    const int address = ramCells[static_cast<size_t>(row)].address;
    clockHost.writeRamCell(address, value);
    shownRamValues[static_cast<size_t>(address)] = static_cast<unsigned char>(value);
    setRowValue(row, static_cast<unsigned>(value));
}

void powerFailure() {
    const std::u16string status = clockHost.powerFailure();
    SetTimer(uiState.mainWindow, TIMER_POWER_BACK, ClockHost::kPowerBackMs, nullptr);
    setStatus(status);
}

void resetClock() {
    const std::u16string status = clockHost.resetClock();
    shownRamValues.fill(0xFF);
    SetTimer(uiState.mainWindow, TIMER_PUT_BACK, ClockHost::kPutBackMs, nullptr);
    setStatus(status);
}

bool onExperimentsCommand(HWND window, int id, int code) {
    Settings& settings = clockHost.settings;
    switch (id) {
    case IDOK:
        if (GetFocus() == item(IDC_EXP_RAM_LIST)) {
            SetFocus(item(IDC_EXP_SET_VALUE));
        }
        return true;
    case IDCANCEL:
    case IDC_EXP_CLOSE:
        DestroyWindow(window);
        return true;
    case IDC_EXP_SPEECH_CLOCK:
        if (code == EN_CHANGE || code == EN_KILLFOCUS || code == EN_SETFOCUS) {
            speechClockChanged(window, code);
        }
        return true;
    case IDC_EXP_NORMAL_SPEED:
        setSpeechClock(kNormalSpeechClockKhz, true);
        return true;
    case IDC_EXP_SET_VALUE:
        if (code == CBN_SELCHANGE) {
            writeSelectedCell(window);
        }
        return true;
    case IDC_EXP_RESET_CLOCK:
        resetClock();
        return true;
    case IDC_EXP_SPEAK_TIME:
        SendMessageW(uiState.mainWindow, WM_COMMAND, IDC_SPEAK_TIME, 0);
        return true;
    case IDC_EXP_SPEAK_DATE:
        SendMessageW(uiState.mainWindow, WM_COMMAND, IDC_SPEAK_DATE, 0);
        return true;
    case IDC_EXP_CLOCK_BUTTONS:
        openClockButtonsWindow();
        return true;
    case IDC_EXP_PUT_BACK: {
        const std::u16string status = clockHost.putBack();
        shownRamValues.fill(0xFF);
        setStatus(status);
        return true;
    }
    case IDC_EXP_HISS:
    case IDC_EXP_MAKE_UP:
    case IDC_EXP_GARBAGE:
        if (code == BN_CLICKED) {
            settings.power_up_garbage = isChecked(window, IDC_EXP_GARBAGE);
            settings.make_up_volume = isChecked(window, IDC_EXP_MAKE_UP);
            settings.amplifier_hiss = isChecked(window, IDC_EXP_HISS);
            clockHost.soundSettingsChanged();
        }
        return true;
    case IDC_EXP_POWER_FAILURE:
        powerFailure();
        return true;
    case IDC_EXP_BATTERY:
        if (code == CBN_SELCHANGE && comboSelection(window, IDC_EXP_BATTERY) >= 0) {
            settings.backup_battery = comboSelection(window, IDC_EXP_BATTERY);
            clockHost.soundSettingsChanged();
        }
        return true;
    case IDC_EXP_SHORT_PITCH:
        if (code == BN_CLICKED) {
            settings.short_pitch = isChecked(window, IDC_EXP_SHORT_PITCH);
            clockHost.soundSettingsChanged();
        }
        return true;
    case IDC_EXP_SPEAK_SLOW:
        if (code == BN_CLICKED) {
            settings.speak_slow = isChecked(window, IDC_EXP_SPEAK_SLOW);
            clockHost.soundSettingsChanged();
        }
        return true;
    case IDC_EXP_ENERGY_OFFSET:
        if (code == CBN_SELCHANGE && comboSelection(window, IDC_EXP_ENERGY_OFFSET) >= 0) {
            settings.energy_offset = comboSelection(window, IDC_EXP_ENERGY_OFFSET) - 14;
            clockHost.soundSettingsChanged();
        }
        return true;
    default:
        return false;
    }
}

void onRamListNotify(const NMHDR* header) {
    if (header->code != LVN_ITEMCHANGED) {
        return;
    }
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if (!(change->uNewState & LVIS_SELECTED) || change->iItem < 0 ||
        change->iItem >= static_cast<int>(ramCells.size())) {
        return;
    }
    selectIfDifferent(uiState.experimentsWindow, IDC_EXP_SET_VALUE,
                      cellValue(ramCells[static_cast<size_t>(change->iItem)].address) & 15);
}

} // namespace

LRESULT CALLBACK experimentsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (keyboardWindowMessage(window, message, wParam, lParam, uiState.experimentsFocus)) {
        return 0;
    }
    switch (message) {
    case WM_CREATE: {
        uiState.experimentsWindow = window;
        createExperimentsControls(window);
        refreshRamValues();
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(GetDlgItem(window, IDC_EXP_RAM_LIST), LVM_SETITEMSTATE, 0,
                     reinterpret_cast<LPARAM>(&state));
        return 0;
    }
    case WM_COMMAND:
        if (onExperimentsCommand(window, LOWORD(wParam), HIWORD(wParam))) {
            return 0;
        }
        break;
    case WM_CHECK_SPEECH_CLOCK:
        checkSpeechClockAfterLeaving(window);
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_EXP_RAM_LIST) {
            onRamListNotify(header);
        }
        break;
    }
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(window, IDC_EXP_VOLUME_SLIDER)) {
            clockHost.settings.clock_volume_slider =
                static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
            clockHost.soundSettingsChanged(LOWORD(wParam) == TB_THUMBPOSITION ||
                                           LOWORD(wParam) == TB_ENDTRACK);
        }
        return 0;
    case WM_DESTROY:
        uiState.experimentsWindow = nullptr;
        uiState.experimentsFocus = nullptr;
        setStatus(clockHost.resumeTimeSync());
        foregroundMainWindow();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void openExperimentsWindow() {
    if (uiState.experimentsWindow) {
        SetForegroundWindow(uiState.experimentsWindow);
        return;
    }
    setStatus(clockHost.pauseTimeSync());
    HWND window = createCenteredWindow(L"QuillomatExperiments", L"Experiments - time sync paused",
                                       kExperimentsClientWidth, kExperimentsClientHeight,
                                       uiState.mainWindow, WS_CAPTION | WS_SYSMENU);
    if (!window) {
        return;
    }
    ShowWindow(window, SW_SHOW);
    HWND field = GetDlgItem(window, IDC_EXP_SPEECH_CLOCK);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
}

void refreshRamValues() {
    if (!uiState.experimentsWindow) {
        return;
    }
    const ClockRam ram = clockHost.readRam();
    for (size_t row = 0; row < ramCells.size(); ++row) {
        const size_t address = static_cast<size_t>(ramCells[row].address) & 127;
        if (ram[address] != shownRamValues[address]) {
            shownRamValues[address] = ram[address];
            setRowValue(static_cast<int>(row), ram[address] & 15u);
        }
    }
    const int row = selectedRow();
    if (row >= 0 && row < static_cast<int>(ramCells.size()) &&
        GetFocus() != item(IDC_EXP_SET_VALUE)) {
        selectIfDifferent(
            uiState.experimentsWindow, IDC_EXP_SET_VALUE,
            ram[static_cast<size_t>(ramCells[static_cast<size_t>(row)].address) & 127] & 15);
    }
}
