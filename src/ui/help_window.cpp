/*
 * Builds the manual's window and keeps its text ready for reading from the top. open() has the
 * shared helper create or bring forward the window; creation comes back to handle() as WM_CREATE,
 * which adds the label, the read-only text and Close.
 */
#include "ui/help_window.h"

#include "ui/help_text.h"

namespace {

constexpr int IDC_HELP_TEXT = 300;
constexpr int IDC_HELP_CLOSE = 301;

} // namespace

LRESULT HelpWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    UiKit& kit = shell_.kit();
    if (kit.keyboardWindowMessage(window, message, wParam, lParam, focus_)) {
        return 0;
    }
    switch (message) {
    case WM_CREATE: {
        // The label right before the text names it for a screen reader.
        kit.createControl(window, L"STATIC", L"&Help text", 0, 10, 8, 200, 20, -1, 0);
        HWND text =
            kit.createControl(window, L"EDIT", wide(helpText()),
                              WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY,
                              10, 30, 580, 360, IDC_HELP_TEXT, WS_EX_CLIENTEDGE);
        kit.createControl(window, L"BUTTON", L"Close", WS_TABSTOP | BS_PUSHBUTTON, 500, 400, 90, 28,
                          IDC_HELP_CLOSE, 0);
        SetFocus(text);
        SendMessageW(text, EM_SETSEL, 0, 0);
        return 0;
    }
    case WM_COMMAND:
        // Escape arrives as IDCANCEL from the dialog manager, so it closes the window just as the
        // button does.
        if (LOWORD(wParam) == IDC_HELP_CLOSE || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        secondaryWindowDestroyed(shell_, window_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void HelpWindow::open() {
    // A control remembered from an earlier, destroyed window must not be carried into a new one.
    if (!window_) {
        focus_ = nullptr;
    }
    if (!openSecondaryWindow(shell_, window_, kClassName, L"Quillomat help", 600, 440,
                             WS_CAPTION | WS_SYSMENU, this)) {
        return;
    }
    // This also runs for a window already open, so asking for help again puts the caret back at
    // the start.
    HWND text = GetDlgItem(window_, IDC_HELP_TEXT);
    SetFocus(text);
    SendMessageW(text, EM_SETSEL, 0, 0);
}
