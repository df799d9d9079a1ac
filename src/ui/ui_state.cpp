/*
 * Holds the globals the windows share and the helpers that build and read their controls. The
 * instance, the dpi and the font in uiState have to be set before the first window or control is
 * created, because the creating functions read them on each call. mainWindow and accProps may
 * still be null: the status functions and markPoliteLiveRegion() test for that and do less. Sizes
 * and positions passed to the creating functions are in 96 dpi units and are scaled here.
 */
#include "ui/ui_state.h"

#include "ui/main_layout.h"

#include <commctrl.h>
#include <cstdio>

UiState uiState;
ClockHost clockHost;
std::u16string statusText;

namespace {

// The UI Automation LiveSetting property.
const GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
// Polite lets a screen reader finish what it is saying before it reads the change.
constexpr int kPolite = 1;

} // namespace

void announceLiveRegion(HWND control) {
    // Raised on the client object, the same one markPoliteLiveRegion() gives the live setting to.
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, control, OBJID_CLIENT, CHILDID_SELF);
}

void setStatus(const std::u16string& text) {
    // Stored before the field is looked up, so a status set before the main window exists is still
    // kept in statusText, though not shown or announced.
    statusText = text;
    HWND field = uiState.mainWindow ? GetDlgItem(uiState.mainWindow, IDC_STATUS) : nullptr;
    if (field) {
        SetWindowTextW(field, wide(text));
        // Follows the new text, because a screen reader may read the field as soon as the event
        // arrives.
        announceLiveRegion(field);
    }
}

void setStatusQuietly(const std::u16string& text) {
    statusText = text;
    if (HWND field = uiState.mainWindow ? GetDlgItem(uiState.mainWindow, IDC_STATUS) : nullptr) {
        SetWindowTextW(field, wide(text));
    }
}

void setStatusIfAny(const std::u16string& text) {
    if (!text.empty()) {
        setStatus(text);
    }
}

void markPoliteLiveRegion(HWND control) {
    if (!uiState.accProps) {
        return;
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = kPolite;
    uiState.accProps->SetHwndProp(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                  kLiveSettingProperty, value);
}

int scaleToDpi(int value) {
    // MulDiv rounds to the nearest whole number: at 120 dpi, 13 becomes 16.25 and so 16. The
    // product is held in 64 bits, so it does not overflow.
    return MulDiv(value, uiState.screenDpi, 96);
}

HWND createControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                   int y, int w, int h, int id, DWORD exStyle) {
    // For a child window the menu argument carries the control's identifier, by which GetDlgItem
    // finds it later.
    HWND control = CreateWindowExW(exStyle, className, text, style | WS_CHILD | WS_VISIBLE,
                                   scaleToDpi(x), scaleToDpi(y), scaleToDpi(w), scaleToDpi(h),
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   uiState.instance, nullptr);
    if (control) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(uiState.uiFont), TRUE);
    }
    return control;
}

HWND createComboBox(HWND parent, int id, int x, int y, int w,
                    const std::vector<std::u16string>& items) {
    // For a drop-down list the height of 300 limits the opened list, not the closed box. CBS_SORT
    // is left out, so an item's index in the box equals its index in items.
    HWND box = createControl(parent, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                             x, y, w, 300, id, 0);
    for (const std::u16string& item : items) {
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item)));
    }
    return box;
}

std::vector<std::u16string> numberStrings(int first, int last, bool twoDigits) {
    std::vector<std::u16string> strings;
    // Both ends are included: 8 to 10 with two digits gives 08, 09 and 10. A first above last
    // gives an empty list.
    for (int n = first; n <= last; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", n);
        strings.emplace_back(text, text + std::char_traits<char>::length(text));
    }
    return strings;
}

HWND createCenteredWindow(const wchar_t* className, const wchar_t* title, int clientWidth,
                          int clientHeight, HWND owner, DWORD style) {
    // The scaled size is meant for the client area. Adjusting it for the frame can make left and
    // top negative, so the outer width is right minus left.
    RECT size{0, 0, scaleToDpi(clientWidth), scaleToDpi(clientHeight)};
    AdjustWindowRectEx(&size, style, FALSE, WS_EX_CONTROLPARENT);
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, className, title, style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, size.right - size.left, size.bottom - size.top,
                                  owner, nullptr, uiState.instance, nullptr);
    if (!window) {
        return nullptr;
    }
    RECT w{};
    GetWindowRect(window, &w);
    RECT r{};
    if (owner) {
        GetWindowRect(owner, &r);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    }
    // Half of the spare room goes to each side: over an owner from 100 to 900, a window 400 wide
    // starts at 100 + (800 - 400) / 2 = 300.
    const int left = r.left + ((r.right - r.left) - (w.right - w.left)) / 2;
    const int top = r.top + ((r.bottom - r.top) - (w.bottom - w.top)) / 2;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    return window;
}

int comboSelection(HWND window, int id) {
    // Gives CB_ERR, which is -1, when nothing is selected.
    return static_cast<int>(SendDlgItemMessageW(window, id, CB_GETCURSEL, 0, 0));
}

// An index of -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so the parent does not
// take the change for the user's choice.
void selectIfDifferent(HWND window, int id, int index) {
    if (comboSelection(window, id) != index) {
        SendDlgItemMessageW(window, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

bool isChecked(HWND window, int id) {
    return IsDlgButtonChecked(window, id) == BST_CHECKED;
}

void checkIfDifferent(HWND window, int id, bool checked) {
    if (isChecked(window, id) != checked) {
        CheckDlgButton(window, id, checked ? BST_CHECKED : BST_UNCHECKED);
    }
}

void setControlText(HWND window, int id, const std::u16string& text) {
    SetDlgItemTextW(window, id, wide(text));
}

std::u16string controlText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    // One element more than the length, for the terminator GetWindowTextW writes; the resize below
    // takes it off again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return std::u16string(text.begin(), text.end());
}

void rememberFocus(HWND window, HWND& focus) {
    HWND focused = GetFocus();
    // When the focus is elsewhere or nowhere, the child remembered earlier stays.
    if (focused && IsChild(window, focused)) {
        focus = focused;
    }
}

void restoreFocus(HWND focus) {
    // The control may have been destroyed since it was remembered.
    if (focus && IsWindow(focus)) {
        SetFocus(focus);
    }
}

bool keyboardWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HWND& focus) {
    if (message == WM_ACTIVATE) {
        if (LOWORD(wParam) == WA_INACTIVE) {
            rememberFocus(window, focus);
        } else {
            restoreFocus(focus);
        }
        return true;
    }
    if (message != WM_NEXTDLGCTL) {
        return false;
    }
    HWND target = nullptr;
    // A nonzero low word means that wParam is the handle of the control to focus. Otherwise wParam
    // is a direction: nonzero for the previous tab stop, zero for the next.
    if (LOWORD(lParam) != 0) {
        target = reinterpret_cast<HWND>(wParam);
    } else {
        target = GetNextDlgTabItem(window, GetFocus(), wParam != 0);
    }
    // A target outside this window is passed over, yet the message still counts as handled.
    if (target && IsChild(window, target)) {
        SetFocus(target);
    }
    return true;
}

void foregroundMainWindow() {
    if (uiState.mainWindow) {
        SetForegroundWindow(uiState.mainWindow);
    }
}


