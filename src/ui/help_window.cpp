// The help window: the manual as one read-only multi-line text a screen
// reader reads line by line, and Close.
#include "ui/help_text.h"
#include "ui/other_windows.h"

namespace {

constexpr int IDC_HELP_TEXT = 300;
constexpr int IDC_HELP_CLOSE = 301;

} // namespace

LRESULT CALLBACK helpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (keyboardWindowMessage(window, message, wParam, lParam, uiState.helpFocus)) {
        return 0;
    }
    switch (message) {
    case WM_CREATE: {
        HWND text =
            createControl(window, L"EDIT", wide(kHelpText),
                          WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 10,
                          10, 580, 380, IDC_HELP_TEXT, WS_EX_CLIENTEDGE);
        createControl(window, L"BUTTON", L"Close", WS_TABSTOP | BS_PUSHBUTTON, 500, 400, 90, 28,
                      IDC_HELP_CLOSE, 0);
        SetFocus(text);
        SendMessageW(text, EM_SETSEL, 0, 0);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_HELP_CLOSE || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        uiState.helpWindow = nullptr;
        foregroundMainWindow();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void openHelpWindow() {
    if (uiState.helpWindow) {
        SetForegroundWindow(uiState.helpWindow);
        return;
    }
    uiState.helpFocus = nullptr;
    uiState.helpWindow = createCenteredWindow(L"QuillomatHelp", L"Quillomat help", 600, 440,
                                              uiState.mainWindow, WS_CAPTION | WS_SYSMENU);
    if (!uiState.helpWindow) {
        return;
    }
    ShowWindow(uiState.helpWindow, SW_SHOW);
    HWND text = GetDlgItem(uiState.helpWindow, IDC_HELP_TEXT);
    SetFocus(text);
    SendMessageW(text, EM_SETSEL, 0, 0);
}
