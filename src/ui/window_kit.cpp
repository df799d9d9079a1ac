/*
 * Creates dpi-scaled controls and centred windows, and keeps the focus and the scroll position of
 * windows taller than the work area. createCenteredWindow enters such a window in scrolledWindows;
 * keyboardWindowMessage hands a message first to scrollMessage, which moves the window through
 * scrollTo and drops its entry at WM_DESTROY. keepFocusInView uses scrollTo too, so the clamping,
 * the shifting of the children and the scroll bar stay in step. Pointers from scrolledWindow point
 * into the vector and hold only until an entry is added or removed.
 */
#include "ui/window_kit.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

namespace {

// The UI Automation LiveSetting property.
const GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr int kPolite = 1;

} // namespace

void announceLiveRegion(HWND control) {
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, control, OBJID_CLIENT, CHILDID_SELF);
}

void UiKit::markPoliteLiveRegion(HWND control) const {
    if (!accProps) {
        return;
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = kPolite;
    accProps->SetHwndProp(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                          kLiveSettingProperty, value);
}

HWND UiKit::createControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                          int x, int y, int w, int h, int id, DWORD exStyle) const {
    // Position and size are given for 96 dpi and scaled here: 20 becomes 30 at 144 dpi. For a
    // child window the menu parameter carries the control's id.
    HWND control = CreateWindowExW(
        exStyle, className, text, style | WS_CHILD | WS_VISIBLE, scale(x), scale(y), scale(w),
        scale(h), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (control) {
        // A new control draws in the old system font until it is sent another one.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont), TRUE);
    }
    return control;
}

HWND UiKit::createComboBox(HWND parent, int id, int x, int y, int w,
                           const std::vector<std::u16string>& items) const {
    // The 300 is the height with the list dropped down; the closed box takes its height from the
    // font.
    HWND box = createControl(parent, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                             x, y, w, 300, id, 0);
    for (const std::u16string& item : items) {
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item)));
    }
    return box;
}

// Both ends are included: 8 to 10 with two digits gives 08, 09, 10. A first above last gives an
// empty list.
std::vector<std::u16string> numberStrings(int first, int last, bool twoDigits) {
    std::vector<std::u16string> strings;
    for (int n = first; n <= last; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", n);
        strings.emplace_back(text, text + std::char_traits<char>::length(text));
    }
    return strings;
}

namespace {

// A client rectangle starts at 0, so its bottom is the height.
int clientHeightOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client.bottom;
}

} // namespace

ScrolledWindow* UiKit::scrolledWindow(HWND window) {
    for (ScrolledWindow& scrolled : scrolledWindows) {
        if (scrolled.window == window) {
            return &scrolled;
        }
    }
    return nullptr;
}

void UiKit::scrollTo(ScrolledWindow& scrolled, int position) const {
    // Content of 900 pixels in a client area of 600 gives a limit of 300, so a request for 350
    // ends at 300. Callers may therefore pass positions beyond either end.
    const int limit = std::max(0, scrolled.contentHeight - clientHeightOf(scrolled.window));
    position = std::clamp(position, 0, limit);
    if (position != scrolled.position) {
        // The shift is old minus new: going from 100 to 160 moves the picture and the child
        // controls up by 60. Without SW_SCROLLCHILDREN the controls would stay where they are.
        ScrollWindowEx(scrolled.window, 0, scrolled.position - position, nullptr, nullptr, nullptr,
                       nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        scrolled.position = position;
    }
    // Set even when the position did not change, since the first call after creation, at 0, is
    // what gives the bar its range.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range includes its last value. With 900 pixels of content and a page of 600, the bar's
    // furthest position is 899 - 600 + 1 = 300, the same as limit.
    info.nMax = scrolled.contentHeight - 1;
    info.nPage = static_cast<UINT>(clientHeightOf(scrolled.window));
    info.nPos = position;
    SetScrollInfo(scrolled.window, SB_VERT, &info, TRUE);
}

// The scroll bar, the mouse wheel and the end of a window; false for
// everything else.
bool UiKit::scrollMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ScrolledWindow* scrolled = scrolledWindow(window);
    if (!scrolled) {
        return false;
    }
    const int line = scale(20);
    // One line less than the view, so that a line of the old page stays visible.
    const int page = clientHeightOf(window) - line;
    switch (message) {
    case WM_VSCROLL: {
        if (lParam != 0) {
            return false; // an up-down control's, not the window's
        }
        int position = scrolled->position;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            position -= line;
            break;
        case SB_LINEDOWN:
            position += line;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            // Beyond the limit on purpose; scrollTo brings it back to the last valid position.
            position = scrolled->contentHeight;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The message itself carries only 16 bits of the thumb's position; GetScrollInfo gives
            // all 32.
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(window, SB_VERT, &info);
            position = info.nTrackPos;
            break;
        }
        default:
            break;
        }
        scrollTo(*scrolled, position);
        return true;
    }
    case WM_MOUSEWHEEL:
        // A positive delta, the wheel turned away from the user, scrolls up. A full notch is three
        // lines, 60 pixels at 96 dpi; multiplying before dividing lets a quarter notch still move
        // 15.
        scrollTo(*scrolled,
                 scrolled->position - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * line / WHEEL_DELTA);
        return true;
    case WM_DESTROY:
        // The index comes from the pointer's distance to the start of the vector; scrolled must
        // not be used after the erase.
        scrolledWindows.erase(scrolledWindows.begin() + (scrolled - scrolledWindows.data()));
        return false; // the window's own handling goes on
    default:
        return false;
    }
}

void UiKit::keepFocusInView() {
    HWND focus = GetFocus();
    HWND top = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
    ScrolledWindow* scrolled = top ? scrolledWindow(top) : nullptr;
    if (!scrolled) {
        return;
    }
    // The child of the window that holds the focus (a combo box's edit is
    // the combo box's).
    HWND control = focus;
    while (GetParent(control) && GetParent(control) != top) {
        control = GetParent(control);
    }
    RECT r{};
    GetWindowRect(control, &r);
    // Now in client coordinates, which already include the scrolling, so the distances below are
    // added to the current position.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
    const int margin = scale(8);
    const int height = clientHeightOf(top);
    // A control whose top is at -20 in a window scrolled by 100 asks for 100 - 20 - 8 = 72 at 96
    // dpi, which puts it 8 pixels below the upper edge. The other branch does the same at the
    // lower edge.
    if (r.top < margin) {
        scrollTo(*scrolled, scrolled->position + r.top - margin);
    } else if (r.bottom > height - margin) {
        scrollTo(*scrolled, scrolled->position + r.bottom - height + margin);
    }
}

HWND UiKit::createCenteredWindow(const wchar_t* className, const wchar_t* title, int clientWidth,
                                 int clientHeight, HWND owner, DWORD style, void* object) {
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    RECT size{0, 0, scale(clientWidth), scale(clientHeight)};
    // Grows the client rectangle outwards by the frame and title, so left and top can turn
    // negative and the size is taken from differences.
    AdjustWindowRectEx(&size, style, FALSE, WS_EX_CONTROLPARENT);
    int width = size.right - size.left;
    int height = size.bottom - size.top;
    // The full client height, kept before the window is cut down to the work area; it becomes the
    // scrolling range.
    const int content = scale(clientHeight);
    const bool scrolls = height > workArea.bottom - workArea.top;
    if (scrolls) {
        // As tall as the work area, and a scroll bar's width wider.
        style |= WS_VSCROLL;
        // AdjustWindowRectEx does not count the scroll bar, which would otherwise take its width
        // from the controls.
        width += GetSystemMetrics(SM_CXVSCROLL);
        height = workArea.bottom - workArea.top;
    }
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, className, title, style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, width, height, owner, nullptr, instance, object);
    if (!window) {
        return nullptr;
    }
    if (scrolls) {
        // Entered only once creation has returned, so messages sent during CreateWindowExW find no
        // entry and do not scroll.
        scrolledWindows.push_back(ScrolledWindow{window, content, 0});
        scrollTo(scrolledWindows.back(), 0);
    }
    RECT w{};
    GetWindowRect(window, &w);
    RECT r = workArea;
    if (owner) {
        GetWindowRect(owner, &r);
    }
    // An owner at 100 that is 800 wide and a window 400 wide give 100 + 400 / 2 = 300.
    int left = r.left + ((r.right - r.left) - (w.right - w.left)) / 2;
    int top = r.top + ((r.bottom - r.top) - (w.bottom - w.top)) / 2;
    // Wholly on the work area, whatever the owner's place.
    left = std::clamp(left, static_cast<int>(workArea.left),
                      std::max(static_cast<int>(workArea.left),
                               static_cast<int>(workArea.right - (w.right - w.left))));
    // The inner max, here as for left, keeps the upper bound from falling below the lower one,
    // which std::clamp requires. A window larger than the work area thus starts at its top left
    // corner.
    top = std::clamp(top, static_cast<int>(workArea.top),
                     std::max(static_cast<int>(workArea.top),
                              static_cast<int>(workArea.bottom - (w.bottom - w.top))));
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    return window;
}

// CB_ERR, which is -1, when nothing is selected.
int comboSelection(HWND window, int id) {
    return static_cast<int>(SendDlgItemMessageW(window, id, CB_GETCURSEL, 0, 0));
}

void selectIfDifferent(HWND window, int id, int index) {
    if (comboSelection(window, id) != index) {
        SendDlgItemMessageW(window, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

bool isChecked(HWND window, int id) {
    // The indeterminate state of a three-state box counts as not checked.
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
    // One character more than the text, for the terminator that GetWindowTextW writes; the resize
    // below cuts it off again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return std::u16string(text.begin(), text.end());
}

void rememberFocus(HWND window, HWND& focus) {
    HWND focused = GetFocus();
    // Focus on the window itself or in another window leaves the remembered child as it was.
    if (focused && IsChild(window, focused)) {
        focus = focused;
    }
}

void restoreFocus(HWND focus) {
    // The remembered control may have been destroyed in the meantime.
    if (focus && IsWindow(focus)) {
        SetFocus(focus);
    }
}

bool UiKit::keyboardWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  HWND& focus) {
    if (scrollMessage(window, message, wParam, lParam)) {
        return true;
    }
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
    // A nonzero low word of lParam means that wParam is the handle of the control to go to.
    // Otherwise wParam is a direction: nonzero for the previous tab stop, zero for the next.
    if (LOWORD(lParam) != 0) {
        target = reinterpret_cast<HWND>(wParam);
    } else {
        target = GetNextDlgTabItem(window, GetFocus(), wParam != 0);
    }
    if (target && IsChild(window, target)) {
        SetFocus(target);
    }
    return true;
}
