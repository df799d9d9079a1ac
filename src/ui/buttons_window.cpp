/*
 * Turns mouse, Space, Enter and check box input into presses and holds of the clock's buttons.
 * Each clock push button is subclassed, so buttonMessage sees the button go down and up before the
 * control does, and has the host hold or release it. The control's own click then arrives in
 * onCommand, which either drops it as the tail of a hold or passes it on as a press.
 * suppressClick_, one flag for each push button, links the two paths.
 */
#include "ui/buttons_window.h"

#include "ui/controls.h"

#include <commctrl.h>

namespace {

constexpr int kPushButtons = static_cast<int>(kClockPushButtons.size());

} // namespace

// The row comes from the control's id, so the ids must run in the order of kClockPushButtons.
// buttonMessage goes before DefSubclassProc because the button sends its click from inside the
// default handling of the release, and the flag has to be set by then.
LRESULT CALLBACK ButtonsWindow::buttonSubclass(HWND button, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    const int row = GetDlgCtrlID(button) - IDC_CLOCK_BUTTON_FIRST;
    if (row >= 0 && row < kPushButtons) {
        reinterpret_cast<ButtonsWindow*>(self)->buttonMessage(row, message, wParam, lParam);
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

// A clock push button held by the mouse or Space for as long as it is held.
void ButtonsWindow::buttonMessage(int row, UINT message, WPARAM wParam, LPARAM lParam) {
    ClockHost& host = shell_.host();
    const ClockButton line = kClockPushButtons[static_cast<size_t>(row)].button;
    bool& suppress = suppressClick_[static_cast<size_t>(row)];
    switch (message) {
    case WM_LBUTTONDOWN:
        suppress = false;
        host.holdButton(line, true);
        break;
    case WM_LBUTTONUP:
        host.holdButton(line, false);
        suppress = true;
        break;
    case WM_KEYDOWN:
        // Bit 30 of lParam is set when the key was already down, so auto-repeat does not start the
        // hold again.
        if (wParam == VK_SPACE && !(lParam & (1 << 30))) {
            suppress = false;
            host.holdButton(line, true);
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            host.holdButton(line, false);
            suppress = true;
        }
        break;
    // After the focus has gone, the release of Space no longer comes to this button, so the hold
    // ends here.
    case WM_KILLFOCUS:
        suppress = false;
        host.releaseIfDown(line);
        break;
    default:
        break;
    }
}

void ButtonsWindow::createControls(HWND window) {
    UiKit& kit = shell_.kit();
    for (const ControlEntry& entry : kButtonsControls) {
        HWND control = createFromEntry(kit, window, entry);
        if (entry.id == IDC_BUTTONS_DISPLAY) {
            setDisplayField(kit, control, shell_.host().displayText());
        } else if (entry.kind == ControlKind::PushButton && entry.id != IDC_BUTTONS_CLOSE) {
            SetWindowSubclass(control, buttonSubclass, 0, reinterpret_cast<DWORD_PTR>(this));
        }
    }
}

void ButtonsWindow::onCommand(HWND window, int id, int code) {
    if (id >= IDC_HOLD_SET_TIME && id <= IDC_HOLD_SET_ALARM2) {
        if (code == BN_CLICKED) {
            shell_.host().holdButton(kHoldBoxes[static_cast<size_t>(id - IDC_HOLD_SET_TIME)].button,
                                     isChecked(window, id));
        }
        return;
    }
    const int row = id - IDC_CLOCK_BUTTON_FIRST;
    if (row >= 0 && row < kPushButtons && code == BN_CLICKED) {
        bool& suppress = suppressClick_[static_cast<size_t>(row)];
        // The click that follows a hold uses the flag up, so that a later Enter presses again.
        if (suppress) {
            suppress = false;
            return;
        }
        shell_.host().pressButton(kClockPushButtons[static_cast<size_t>(row)].button);
    }
}

LRESULT ButtonsWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (shell_.kit().keyboardWindowMessage(window, message, wParam, lParam, focus_)) {
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        createControls(window);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDCANCEL || id == IDC_BUTTONS_CLOSE) {
            DestroyWindow(window);
            return 0;
        }
        // One range takes in both groups, so the ids of the hold boxes must lie below those of the
        // push buttons.
        if (id >= IDC_HOLD_SET_TIME && id < IDC_CLOCK_BUTTON_FIRST + kPushButtons) {
            onCommand(window, id, HIWORD(wParam));
            return 0;
        }
        break;
    }
    case WM_DESTROY:
        // A Hold box may still be ticked when the window closes.
        shell_.host().releaseAllButtons();
        secondaryWindowDestroyed(shell_, window_, &focus_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ButtonsWindow::open() {
    if (!window_) {
        suppressClick_.fill(false);
    }
    if (!openSecondaryWindow(shell_, window_, kClassName, L"Clock buttons", kButtonsClientWidth,
                             kButtonsClientHeight, WS_CAPTION | WS_SYSMENU, this)) {
        return;
    }
    SetFocus(GetDlgItem(window_, IDC_BUTTONS_DISPLAY));
}

void ButtonsWindow::showDisplay(const std::u16string& text) {
    showDisplayIn(window_, IDC_BUTTONS_DISPLAY, text);
}
