// The Clock buttons window: every physical button of the clock. Enter or
// an access key on a push button gives a 300 ms press; Space or the left
// mouse button holds the clock button for exactly as long as it is held;
// the four Hold boxes keep the Set buttons down; the display field is
// spoken whenever the display changes.
#pragma once

#include "ui/secondary_layout.h"
#include "ui/shell.h"

#include <array>

class ButtonsWindow {
  public:
    static constexpr const wchar_t* kClassName = L"QuillomatButtons";

    explicit ButtonsWindow(Shell& shell) : shell_(shell) {}
    // Opens the window, or brings it forward.
    void open();
    HWND window() const { return window_; }
    void showDisplay(const std::u16string& text);

  private:
    friend LRESULT CALLBACK objectWindowProc<ButtonsWindow>(HWND, UINT, WPARAM, LPARAM);
    Shell& shell_;
    HWND window_ = nullptr;
    HWND focus_ = nullptr;
    // True: the next click notification of that button ends a hold and must
    // not press again.
    std::array<bool, kClockPushButtons.size()> suppressClick_{};

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK buttonSubclass(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR self);
    void buttonMessage(int row, UINT message, WPARAM wParam, LPARAM lParam);
    void createControls(HWND window);
    void onCommand(HWND window, int id, int code);
};
