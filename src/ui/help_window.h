// The help window: the manual as one read-only multi-line text a screen
// reader reads line by line, and Close.
#pragma once

#include "ui/shell.h"

class HelpWindow {
  public:
    static constexpr const wchar_t* kClassName = L"QuillomatHelp";

    explicit HelpWindow(Shell& shell) : shell_(shell) {}
    // Opens the window, or brings it forward.
    void open();
    HWND window() const { return window_; }

  private:
    friend LRESULT CALLBACK objectWindowProc<HelpWindow>(HWND, UINT, WPARAM, LPARAM);
    Shell& shell_;
    HWND window_ = nullptr;
    HWND focus_ = nullptr;
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
