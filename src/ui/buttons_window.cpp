// The Clock buttons window: every physical button of the clock. Enter or
// an access key on a push button gives a 300 ms press; Space or the left
// mouse button holds the clock button for exactly as long as it is held;
// the four Hold boxes keep the Set buttons down; the display field is
// spoken whenever the display changes.
#include "ui/controls.h"
#include "ui/other_windows.h"
#include "ui/secondary_layout.h"


namespace {

WNDPROC standardButtonProc = nullptr;
// True: the next click notification of that button ends a hold and must
// not press again.
bool suppressClick[10] = {};

void holdLine(ClockButton line, bool held) {
    clockHost.holdButton(line, held);
}

LRESULT CALLBACK clockButtonSubclass(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    const int row = GetDlgCtrlID(button) - IDC_CLOCK_BUTTON_FIRST;
    if (row >= 0 && row < 10) {
        const ClockButton line = kClockPushButtons[static_cast<size_t>(row)].button;
        switch (message) {
        case WM_LBUTTONDOWN:
            suppressClick[row] = false;
            holdLine(line, true);
            break;
        case WM_LBUTTONUP:
            holdLine(line, false);
            suppressClick[row] = true;
            break;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && !(lParam & (1 << 30))) {
                suppressClick[row] = false;
                holdLine(line, true);
            }
            break;
        case WM_KEYUP:
            if (wParam == VK_SPACE) {
                holdLine(line, false);
                suppressClick[row] = true;
            }
            break;
        case WM_KILLFOCUS: {
            suppressClick[row] = false;
            clockHost.releaseIfDown(line);
            break;
        }
        default:
            break;
        }
    }
    return CallWindowProcW(standardButtonProc, button, message, wParam, lParam);
}

void createButtonsControls(HWND window) {
    for (const ControlEntry& entry : kButtonsControls) {
        HWND control = createFromEntry(window, entry);
        if (entry.id == IDC_BUTTONS_DISPLAY) {
            setDisplayField(control);
        } else if (entry.kind == ControlKind::PushButton && entry.id != IDC_BUTTONS_CLOSE) {
            WNDPROC previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(clockButtonSubclass)));
            if (!standardButtonProc) {
                standardButtonProc = previous;
            }
        }
    }
}

void onButtonsCommand(HWND window, int id, int code) {
    if (id >= IDC_HOLD_SET_TIME && id <= IDC_HOLD_SET_ALARM2) {
        if (code == BN_CLICKED) {
            holdLine(kHoldBoxes[static_cast<size_t>(id - IDC_HOLD_SET_TIME)].button,
                     isChecked(window, id));
        }
        return;
    }
    const int row = id - IDC_CLOCK_BUTTON_FIRST;
    if (row >= 0 && row < 10 && code == BN_CLICKED) {
        if (suppressClick[row]) {
            suppressClick[row] = false;
            return;
        }
        clockHost.pressButton(kClockPushButtons[static_cast<size_t>(row)].button);
    }
}

} // namespace

LRESULT CALLBACK buttonsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (keyboardWindowMessage(window, message, wParam, lParam, uiState.buttonsFocus)) {
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        createButtonsControls(window);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDCANCEL || id == IDC_BUTTONS_CLOSE) {
            DestroyWindow(window);
            return 0;
        }
        if (id >= IDC_HOLD_SET_TIME && id < IDC_CLOCK_BUTTON_FIRST + 10) {
            onButtonsCommand(window, id, HIWORD(wParam));
            return 0;
        }
        break;
    }
    case WM_DESTROY: {
        clockHost.releaseAllButtons();
        uiState.buttonsWindow = nullptr;
        uiState.buttonsFocus = nullptr;
        foregroundMainWindow();
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void openClockButtonsWindow() {
    if (uiState.buttonsWindow) {
        SetForegroundWindow(uiState.buttonsWindow);
        return;
    }
    for (bool& suppress : suppressClick) {
        suppress = false;
    }
    uiState.buttonsWindow =
        createCenteredWindow(L"QuillomatButtons", L"Clock buttons", kButtonsClientWidth,
                             kButtonsClientHeight, uiState.mainWindow, WS_CAPTION | WS_SYSMENU);
    if (!uiState.buttonsWindow) {
        return;
    }
    ShowWindow(uiState.buttonsWindow, SW_SHOW);
    SetFocus(GetDlgItem(uiState.buttonsWindow, IDC_BUTTONS_DISPLAY));
}
