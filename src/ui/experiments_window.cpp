/*
 * Lets the user change the clock's speech and sound settings and edit its RAM while time sync is
 * paused. Opening a new window pauses the sync, and the window's destruction resumes it. Control
 * notifications go through onCommand to the host, which holds the settings and the RAM; apply
 * brings the outcome of a tick back into the display field and the RAM list. ramCells_ gives each
 * list row its address, and shownRamValues_, indexed by address, remembers what the list shows, so
 * createRamList has to fill both before showRam can update the rows.
 */
#include "ui/experiments_window.h"

#include "host/messages.h"
#include "ui/controls.h"

#include <commctrl.h>

#include <cstdio>

namespace {

std::u16string decimal(unsigned value) {
    // A 32-bit unsigned number has at most ten digits, so 16 characters leave room for the
    // terminator. Digits are plain ASCII, so widening each char gives valid UTF-16.
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The clock setting each check box stands for.
ClockSetting checkBoxSetting(int id) {
    switch (id) {
    case IDC_EXP_HISS:
        return ClockSetting::AmplifierHiss;
    case IDC_EXP_MAKE_UP:
        return ClockSetting::MakeUpVolume;
    case IDC_EXP_POWER_UP_NOISE:
        return ClockSetting::PowerUpNoise;
    case IDC_EXP_SHORT_PITCH:
        return ClockSetting::ShortPitch;
    // Speak slow has no case of its own: soundSettingCommand passes five check box ids, and this
    // is the fifth.
    default:
        return ClockSetting::SpeakSlow;
    }
}

} // namespace

// Searches from -1, which means from before the first row, and gives -1 when no row is selected.
// The callers check for that, and for a row beyond ramCells_, before they use it as an index.
int ExperimentsWindow::selectedRow() const {
    return static_cast<int>(SendMessageW(item(IDC_EXP_RAM_LIST), LVM_GETNEXTITEM,
                                         static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ExperimentsWindow::setRowValue(int row, unsigned value) {
    const std::u16string text = decimal(value);
    LVITEMW cell{};
    // Sub-item 2 is the Value column. The list keeps its own copy of the text, so the local string
    // may go afterwards.
    cell.iSubItem = 2;
    cell.pszText = const_cast<wchar_t*>(wide(text));
    SendMessageW(item(IDC_EXP_RAM_LIST), LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&cell));
}

// The value box shows the selected cell's live value.
void ExperimentsWindow::syncValueBox() {
    const int row = selectedRow();
    if (row < 0 || row >= static_cast<int>(ramCells_.size())) {
        return;
    }
    // The RAM is read afresh, since shownRamValues_ is only as recent as the last showRam or
    // write. The mask keeps the address within 0 to 127, and the low four bits are the number of
    // the item to select: a cell holding 10 selects item 10.
    const ClockRam ram = shell_.host().readRam();
    selectIfDifferent(window_, IDC_EXP_SET_VALUE,
                      ram[static_cast<size_t>(ramCells_[static_cast<size_t>(row)].address) & 127] &
                          15);
}

// Brings the box up to date before the combo box handles a key, so that the key works from the
// live value: if the box still shows 3 and the cell now holds 7, Down goes on to 8. While the list
// is dropped down the selection is left alone, because the user is moving through the items and a
// sync would throw them back.
LRESULT CALLBACK ExperimentsWindow::valueBoxSubclass(HWND box, UINT message, WPARAM wParam,
                                                     LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    ExperimentsWindow& window = *reinterpret_cast<ExperimentsWindow*>(self);
    if (message == WM_SETFOCUS) {
        window.syncValueBox();
    } else if ((message == WM_KEYDOWN &&
                (wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_END || wParam == VK_HOME ||
                 wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT ||
                 wParam == VK_DOWN)) ||
               (message == WM_CHAR && wParam >= '0' && wParam <= '9')) {
        if (!SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0)) {
            window.syncValueBox();
        }
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

void ExperimentsWindow::setSpeechClock(int kilohertz, bool showInField) {
    // The host is told first, because SetDlgItemInt raises EN_CHANGE and speechClockChanged then
    // compares the field with the host's settings. Changes that come from the field itself pass
    // false for showInField, so the text is not rewritten under the user's typing.
    shell_.host().setSpeechClock(kilohertz);
    if (showInField && window_) {
        SetDlgItemInt(window_, IDC_EXP_SPEECH_CLOCK, static_cast<UINT>(kilohertz), FALSE);
    }
}

// The field's text as a speech clock in kilohertz; false when it is not a
// number or out of range.
bool ExperimentsWindow::speechClockField(unsigned& value) const {
    const std::u16string text = controlText(item(IDC_EXP_SPEECH_CLOCK));
    // Nine digits make at most 999,999,999, which fits in 32 bits, so the sum below cannot wrap
    // round. The text 640 builds up as 6, 64, 640.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    value = 0;
    for (char16_t c : text) {
        // ES_NUMBER stops other characters from being typed but not from being pasted, so each one
        // is checked.
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    return value >= static_cast<unsigned>(kSpeechClockMinKhz) &&
           value <= static_cast<unsigned>(kSpeechClockMaxKhz);
}

void ExperimentsWindow::speechClockChanged(int code) {
    const Settings& settings = shell_.host().settings();
    unsigned value = 0;
    const bool valid = speechClockField(value);
    if (code == EN_CHANGE) {
        // A number in range takes effect while it is being typed; a half-typed one outside the
        // range leaves the clock as it is. Comparing with the setting also keeps the program's own
        // writes to the field from setting the same value again.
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
        PostMessageW(window_, WM_CHECK_SPEECH_CLOCK, 0, 0);
    }
}

void ExperimentsWindow::checkSpeechClockAfterLeaving() {
    HWND window = window_;
    HWND focus = GetFocus();
    unsigned value = 0;
    // The message was posted, so things may have changed since: nothing is told when no window of
    // this thread has the focus, when it is back in the field or outside this window, or when the
    // text is valid by now.
    if (!focus || focus == item(IDC_EXP_SPEECH_CLOCK) || !IsChild(window, focus) ||
        speechClockField(value)) {
        return;
    }
    const int kept = shell_.host().settings().speech_clock_khz;
    const std::u16string message =
        Messages::speechClockOutOfRange(kSpeechClockMinKhz, kSpeechClockMaxKhz, kept);
    // The kept value goes in before the message box opens, because the box runs its own message
    // loop and this window goes on receiving messages meanwhile.
    SetDlgItemInt(window, IDC_EXP_SPEECH_CLOCK, static_cast<UINT>(kept), FALSE);
    MessageBoxW(window, wide(message), L"Quillomat", MB_OK | MB_ICONERROR);
}

void ExperimentsWindow::createSpeechClockField(const ControlEntry& entry) {
    HWND window = window_;
    HWND field =
        shell_.kit().createControl(window, L"EDIT", L"", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL,
                                   entry.x, entry.y, entry.w, entry.h, entry.id, WS_EX_CLIENTEDGE);
    // UDS_SETBUDDYINT makes the arrows write into the edit field, which raises EN_CHANGE and so
    // reaches the clock like typing. UDS_NOTHOUSANDS matters because speechClockField refuses
    // anything but digits, and a thousands separator would make the value invalid.
    HWND upDown = CreateWindowExW(
        0, UPDOWN_CLASSW, L"",
        WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
        0, 0, 0, 0, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_EXP_SPEECH_CLOCK_UPDOWN)),
        shell_.kit().instance, nullptr);
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(field), 0);
    // The range goes before the position, since the up-down control limits a position to the range
    // it has at that moment.
    SendMessageW(upDown, UDM_SETRANGE32, kSpeechClockMinKhz, kSpeechClockMaxKhz);
    SendMessageW(upDown, UDM_SETPOS32, 0, shell_.host().settings().speech_clock_khz);
    // Holding an arrow steps by 10 at first, by 50 after two seconds and by 100 after four.
    UDACCEL steps[3] = {{0, 10}, {2, 50}, {4, 100}};
    SendMessageW(upDown, UDM_SETACCEL, 3, reinterpret_cast<LPARAM>(steps));
}

void ExperimentsWindow::createRamList(const ControlEntry& entry) {
    const UiKit& kit = shell_.kit();
    HWND list = kit.createControl(window_, WC_LISTVIEWW, L"",
                                  WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                  entry.x, entry.y, entry.w, entry.h, entry.id, WS_EX_CLIENTEDGE);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const struct {
        const wchar_t* name;
        int width;
    } columns[] = {{L"Name", 360}, {L"Address", 70}, {L"Value", 60}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(columns[i].name);
        column.cx = kit.scale(columns[i].width);
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&column));
    }
    // Rows are inserted in the order of ramCells_ and the list does not sort, so a row number is
    // also an index into ramCells_. The other methods depend on this.
    ramCells_ = buildRamCellList();
    for (size_t row = 0; row < ramCells_.size(); ++row) {
        LVITEMW nameCell{};
        nameCell.mask = LVIF_TEXT;
        nameCell.iItem = static_cast<int>(row);
        nameCell.pszText = const_cast<wchar_t*>(wide(ramCells_[row].name));
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&nameCell));
        wchar_t address[8];
        // Two hexadecimal digits, so address 10 is shown as 0A.
        swprintf(address, 8, L"%02X", ramCells_[row].address);
        LVITEMW addressCell{};
        addressCell.iSubItem = 1;
        addressCell.pszText = address;
        SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&addressCell));
    }
    // The Value column is still empty. A cell holding 0 to 15 differs from 0xFF, so the first
    // showRam counts it as changed and writes its row.
    shownRamValues_.fill(0xFF);
}

void ExperimentsWindow::createControls() {
    HWND window = window_;
    ClockHost& host = shell_.host();
    const Settings& settings = host.settings();
    for (const ControlEntry& entry : kExperimentsControls) {
        if (entry.kind == ControlKind::NumberField) {
            createSpeechClockField(entry);
        } else if (entry.kind == ControlKind::RamList) {
            createRamList(entry);
        } else {
            HWND control = createFromEntry(shell_.kit(), window, entry);
            if (entry.id == IDC_EXP_DISPLAY) {
                setDisplayField(shell_.kit(), control, host.displayText());
            }
        }
    }
    SendDlgItemMessageW(window, IDC_EXP_VOLUME_SLIDER, TBM_SETPOS, TRUE,
                        settings.clock_volume_slider);
    checkIfDifferent(window, IDC_EXP_SHORT_PITCH, settings.short_pitch);
    checkIfDifferent(window, IDC_EXP_SPEAK_SLOW, settings.speak_slow);
    // Combo box items count from 0 while the offset can be negative, so the limit is added: an
    // offset of 0 selects item kEnergyOffsetLimit, and the lowest offset selects item 0.
    // soundSettingCommand subtracts the limit again.
    selectIfDifferent(window, IDC_EXP_ENERGY_OFFSET, settings.energy_offset + kEnergyOffsetLimit);
    checkIfDifferent(window, IDC_EXP_MAKE_UP, settings.make_up_volume);
    checkIfDifferent(window, IDC_EXP_HISS, settings.amplifier_hiss);
    selectIfDifferent(window, IDC_EXP_BATTERY, settings.backup_battery);
    checkIfDifferent(window, IDC_EXP_POWER_UP_NOISE, settings.power_up_garbage);

    SetWindowSubclass(GetDlgItem(window, IDC_EXP_SET_VALUE), valueBoxSubclass, 0,
                      reinterpret_cast<DWORD_PTR>(this));
}

// Writes the chosen item's number, which is the value itself, into the cell of the selected row.
// The new value is also noted in shownRamValues_ and put in the row at once, so the next showRam
// touches the row only if the clock has changed the cell again.
void ExperimentsWindow::writeSelectedCell() {
    const int row = selectedRow();
    if (row < 0 || row >= static_cast<int>(ramCells_.size())) {
        return;
    }
    const int value = comboSelection(window_, IDC_EXP_SET_VALUE);
    if (value < 0) {
        return;
    }
    const int address = ramCells_[static_cast<size_t>(row)].address;
    shell_.host().writeRamCell(address, value);
    shownRamValues_[static_cast<size_t>(address)] = static_cast<unsigned char>(value);
    setRowValue(row, static_cast<unsigned>(value));
}

bool ExperimentsWindow::onCommand(int id, int code) {
    ClockHost& host = shell_.host();
    switch (id) {
    case IDOK:
        // Enter in the RAM list moves on to the value box, so a cell can be picked and then
        // changed from the keyboard.
        if (GetFocus() == item(IDC_EXP_RAM_LIST)) {
            SetFocus(item(IDC_EXP_SET_VALUE));
        }
        return true;
    case IDCANCEL:
    case IDC_EXP_CLOSE:
        // DestroyWindow sends WM_DESTROY before it returns, so time sync is already resumed when
        // this line is done.
        DestroyWindow(window_);
        return true;
    case IDC_EXP_SPEECH_CLOCK:
        if (code == EN_CHANGE || code == EN_KILLFOCUS || code == EN_SETFOCUS) {
            speechClockChanged(code);
        }
        return true;
    case IDC_EXP_NORMAL_SPEED:
        setSpeechClock(kNormalSpeechClockKhz, true);
        return true;
    case IDC_EXP_SET_VALUE:
        if (code == CBN_SELCHANGE) {
            writeSelectedCell();
        }
        return true;
    case IDC_EXP_RESET_CLOCK:
        // The host's tick puts the time and settings back a moment later.
        shell_.setStatus(host.resetClock());
        return true;
    case IDC_EXP_SPEAK_TIME:
        shell_.speak(ClockButton::Time);
        return true;
    case IDC_EXP_SPEAK_DATE:
        shell_.speak(ClockButton::SnoozeDate);
        return true;
    case IDC_EXP_CLOCK_BUTTONS:
        shell_.openClockButtons();
        return true;
    case IDC_EXP_PUT_BACK:
        shell_.setStatus(host.putBack());
        return true;
    case IDC_EXP_POWER_FAILURE:
        // The host's tick brings the mains back a moment later.
        shell_.setStatus(host.powerFailure());
        return true;
    default:
        // Ids not handled here or there give false, and handle then leaves the message to
        // DefWindowProcW.
        return soundSettingCommand(id, code);
    }
}

// The speech and sound settings' controls: each into the settings, the
// clock and the file.
bool ExperimentsWindow::soundSettingCommand(int id, int code) {
    HWND window = window_;
    ClockHost& host = shell_.host();
    switch (id) {
    case IDC_EXP_HISS:
    case IDC_EXP_MAKE_UP:
    case IDC_EXP_POWER_UP_NOISE:
    case IDC_EXP_SHORT_PITCH:
    case IDC_EXP_SPEAK_SLOW:
        if (code == BN_CLICKED) {
            host.setClockSetting(checkBoxSetting(id), isChecked(window, id));
        }
        return true;
    case IDC_EXP_BATTERY:
        if (code == CBN_SELCHANGE && comboSelection(window, IDC_EXP_BATTERY) >= 0) {
            host.setClockSetting(ClockSetting::BackupBattery,
                                 comboSelection(window, IDC_EXP_BATTERY));
        }
        return true;
    case IDC_EXP_ENERGY_OFFSET:
        // A combo box without a selection gives a negative index, which would otherwise turn into
        // an offset below the lowest one.
        if (code == CBN_SELCHANGE && comboSelection(window, IDC_EXP_ENERGY_OFFSET) >= 0) {
            host.setClockSetting(ClockSetting::EnergyOffset,
                                 comboSelection(window, IDC_EXP_ENERGY_OFFSET) -
                                     kEnergyOffsetLimit);
        }
        return true;
    default:
        return false;
    }
}

void ExperimentsWindow::onRamListNotify(const NMHDR* header) {
    if (header->code != LVN_ITEMCHANGED) {
        return;
    }
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // The list also reports rows that lose the selection or only change focus, and uses -1 for a
    // change to all items. Only a row that is now selected matters to the value box.
    if (!(change->uNewState & LVIS_SELECTED) || change->iItem < 0 ||
        change->iItem >= static_cast<int>(ramCells_.size())) {
        return;
    }
    syncValueBox();
}

LRESULT ExperimentsWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (shell_.kit().keyboardWindowMessage(window, message, wParam, lParam, focus_)) {
        return 0;
    }
    switch (message) {
    case WM_CREATE: {
        // The order counts: the controls and ramCells_ must exist before showRam fills the values.
        // Selecting the first row comes last, as its LVN_ITEMCHANGED leads through onRamListNotify
        // to syncValueBox and gives the value box its first value.
        createControls();
        showRam(shell_.host().readRam());
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(GetDlgItem(window, IDC_EXP_RAM_LIST), LVM_SETITEMSTATE, 0,
                     reinterpret_cast<LPARAM>(&state));
        return 0;
    }
    case WM_COMMAND:
        if (onCommand(LOWORD(wParam), HIWORD(wParam))) {
            return 0;
        }
        break;
    case WM_CHECK_SPEECH_CLOCK:
        checkSpeechClockAfterLeaving();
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
            // The position is asked of the slider because wParam carries it only for the thumb
            // codes. The last argument is true once a movement has ended and false while the thumb
            // is still being dragged.
            shell_.host().setClockSetting(
                ClockSetting::ClockVolumeSlider,
                static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)),
                LOWORD(wParam) == TB_THUMBPOSITION || LOWORD(wParam) == TB_ENDTRACK);
        }
        return 0;
    case WM_DESTROY:
        shell_.setStatus(shell_.host().resumeTimeSync());
        secondaryWindowDestroyed(shell_, window_, &focus_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ExperimentsWindow::open() {
    // Only a new window pauses the sync; bringing an open one forward does not. This pairs each
    // pause with the one resume in WM_DESTROY.
    if (!window_) {
        shell_.setStatus(shell_.host().pauseTimeSync());
    }
    if (!openSecondaryWindow(shell_, window_, kClassName, L"Experiments - time sync paused",
                             kExperimentsClientWidth, kExperimentsClientHeight,
                             WS_CAPTION | WS_SYSMENU, this)) {
        return;
    }
    HWND field = GetDlgItem(window_, IDC_EXP_SPEECH_CLOCK);
    SetFocus(field);
    // If the field already had the focus, SetFocus raises no EN_SETFOCUS, so the text is selected
    // here as well.
    SendMessageW(field, EM_SETSEL, 0, -1);
}

void ExperimentsWindow::apply(const TickOutcome& outcome) {
    // Ticks go on while the window is closed, and there is nothing to update then.
    if (!window_) {
        return;
    }
    if (outcome.displayChanged) {
        showDisplayIn(window_, IDC_EXP_DISPLAY, outcome.displayText);
    }
    if (outcome.ramRead) {
        showRam(outcome.ram);
    }
}

// Rewrites the rows whose value changed, and the value box unless the user
// is in it.
void ExperimentsWindow::showRam(const ClockRam& ram) {
    for (size_t row = 0; row < ramCells_.size(); ++row) {
        const size_t address = static_cast<size_t>(ramCells_[row].address) & 127;
        // Comparing with what is shown avoids rewriting the whole list at each RAM read. The full
        // value is compared and remembered, but only its low four bits are displayed.
        if (ram[address] != shownRamValues_[address]) {
            shownRamValues_[address] = ram[address];
            setRowValue(static_cast<int>(row), ram[address] & 15u);
        }
    }
    // The box follows the selected cell even when its row did not change. While the box has the
    // focus its selection stays put, and valueBoxSubclass catches up with the live value at the
    // next key.
    const int row = selectedRow();
    if (row >= 0 && row < static_cast<int>(ramCells_.size()) &&
        GetFocus() != item(IDC_EXP_SET_VALUE)) {
        selectIfDifferent(
            window_, IDC_EXP_SET_VALUE,
            ram[static_cast<size_t>(ramCells_[static_cast<size_t>(row)].address) & 127] & 15);
    }
}
