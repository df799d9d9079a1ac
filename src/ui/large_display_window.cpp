#include "ui/large_display_window.h"

#include "host/messages.h"

#include <algorithm>

namespace {

constexpr int kClientWidth = 600;
constexpr int kClientHeight = 200;
// The text fills this share of the window, leaving a margin.
constexpr int kFillPercent = 90;

} // namespace

LargeDisplayWindow::~LargeDisplayWindow() {
    dropFont();
}

// A font must not be deleted while a device context holds it. paint() keeps to this: fitFont()
// runs before the font is selected, and the earlier object is put back before painting ends.
void LargeDisplayWindow::dropFont() {
    if (font_) {
        DeleteObject(font_);
        font_ = nullptr;
    }
}

void LargeDisplayWindow::open() {
    if (!window_) {
        text_ = shell_.host().displayText();
    }
    const std::u16string title = Messages::largeDisplayTitle(text_);
    if (!openSecondaryWindow(shell_, window_, kClassName, wide(title), kClientWidth, kClientHeight,
                             WS_OVERLAPPEDWINDOW, this, [this] { placeAsRemembered(); })) {
        return;
    }
    SetForegroundWindow(window_);
    SetFocus(window_);
}

// The saved place, when there is one of a useful size and some of it is on
// a screen.
void LargeDisplayWindow::placeAsRemembered() {
    const Settings& settings = shell_.host().settings();
    if (!settings.largeDisplayPlaced()) {
        return;
    }
    const RECT place{settings.large_display_x, settings.large_display_y,
                     settings.large_display_x + settings.large_display_width,
                     settings.large_display_y + settings.large_display_height};
    if (!MonitorFromRect(&place, MONITOR_DEFAULTTONULL)) {
        return;
    }
    SetWindowPos(window_, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void LargeDisplayWindow::rememberPlace() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window_, &placement)) {
        return;
    }
    // The normal place, also when the window is maximised or minimised.
    const RECT& r = placement.rcNormalPosition;
    shell_.host().setLargeDisplayPlace(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void LargeDisplayWindow::showDisplay(const std::u16string& text) {
    if (!window_ || text == text_) {
        return;
    }
    text_ = text;
    // The title is the window's accessible name: screen readers hear the
    // name change, as with a title bar they read. The time comes first, and
    // then which program it is, for Alt+Tab and the taskbar.
    SetWindowTextW(window_, wide(Messages::largeDisplayTitle(text_)));
    InvalidateRect(window_, nullptr, TRUE);
}

void LargeDisplayWindow::fitFont(HDC dc, const RECT& client) {
    const SIZE size{client.right - client.left, client.bottom - client.top};
    // The text's length is compared, not its characters: going from 12:34 to 12:35 keeps the font,
    // from 9:59 to 10:00 makes a new one.
    if (font_ && size.cx == fontFor_.cx && size.cy == fontFor_.cy && text_.size() == fontLength_) {
        return;
    }
    dropFont();
    fontFor_ = size;
    fontLength_ = text_.size();
    LOGFONTW shape{};
    GetObjectW(shell_.kit().uiFont, sizeof shape, &shape);
    shape.lfWeight = FW_BOLD;
    shape.lfQuality = CLEARTYPE_QUALITY;
    const int roomWidth = std::max(1, static_cast<int>(size.cx) * kFillPercent / 100);
    // A client area of 600 by 200 leaves a room 540 wide and a first height of 180. If the text
    // measures 720 at that height, the next try is 180 * 540 / 720 = 135. The lower limit of 1
    // keeps an empty client area from giving height 0, which would ask for the default size.
    int height = std::max(1, static_cast<int>(size.cy) * kFillPercent / 100);
    // Measured at the height the window allows, then narrowed to its width.
    for (int attempt = 0; attempt < 3; ++attempt) {
        shape.lfHeight = -height;
        HFONT trial = CreateFontIndirectW(&shape);
        HGDIOBJ before = SelectObject(dc, trial);
        SIZE extent{};
        const std::wstring text = text_.empty() ? L"0" : std::wstring(wide(text_));
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(dc, before);
        if (extent.cx <= roomWidth || height <= 1) {
            font_ = trial;
            return;
        }
        DeleteObject(trial);
        // Reached only when the extent is wider than roomWidth, which is at least 1, so the
        // divisor is never zero.
        height = std::max(1, MulDiv(height, roomWidth, static_cast<int>(extent.cx)));
    }
    // Width does not shrink exactly in step with height, hence the repeated measuring; after three
    // tries the last computed height is taken unmeasured.
    shape.lfHeight = -height;
    font_ = CreateFontIndirectW(&shape);
}

void LargeDisplayWindow::paint() {
    PAINTSTRUCT paintInfo;
    HDC dc = BeginPaint(window_, &paintInfo);
    RECT client{};
    GetClientRect(window_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    fitFont(dc, client);
    HGDIOBJ before = SelectObject(dc, font_);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, wide(text_), static_cast<int>(text_.size()), &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, before);
    EndPaint(window_, &paintInfo);
}

LRESULT LargeDisplayWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        paint();
        return 0;
    case WM_SIZE:
        InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kLargeDisplayMinWidth,
                                                                 kLargeDisplayMinHeight};
        return 0;
    case WM_EXITSIZEMOVE:
        rememberPlace();
        return 0;
    case WM_COMMAND:
        // Escape, through the dialog manager of the message loop.
        if (LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        rememberPlace();
        dropFont();
        secondaryWindowDestroyed(shell_, window_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
