// The large display: the clock's display text alone, in a font that fills
// the window, in the system's window colours (a high-contrast theme
// applies). Its title, and so its accessible name, is the text first and
// then the program's name, so a screen reader and a magnifier both follow
// it and Alt+Tab says whose it is. It remembers its place.
#pragma once

#include "ui/shell.h"

#include <string>

class LargeDisplayWindow {
  public:
    static constexpr const wchar_t* kClassName = L"QuillomatLargeDisplay";

    explicit LargeDisplayWindow(Shell& shell) : shell_(shell) {}
    ~LargeDisplayWindow();
    LargeDisplayWindow(const LargeDisplayWindow&) = delete;
    LargeDisplayWindow& operator=(const LargeDisplayWindow&) = delete;
    // Opens the window where it was last, or brings it forward.
    void open();
    HWND window() const { return window_; }
    void showDisplay(const std::u16string& text);

  private:
    friend LRESULT CALLBACK objectWindowProc<LargeDisplayWindow>(HWND, UINT, WPARAM, LPARAM);
    Shell& shell_;
    HWND window_ = nullptr;
    std::u16string text_;
    HFONT font_ = nullptr;
    SIZE fontFor_{}; // the client size the font was made for
    size_t fontLength_ = 0;

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    // The largest font in which the text fits the client area.
    void fitFont(HDC dc, const RECT& client);
    void dropFont();
    void rememberPlace();
    void placeAsRemembered();
};
