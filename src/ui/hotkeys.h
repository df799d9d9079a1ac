// The global hotkeys: Speak time, Speak date / snooze, Stop alarm, the clock
// report and Show Quillomat from whatever program has the focus. Ctrl+Alt+Shift with a
// letter: the screen readers' own commands live on Insert and CapsLock
// (NVDA, JAWS, Narrator), Windows keeps the Windows key, and Ctrl+Alt
// alone is AltGr, which types characters on many European keyboards. With
// Shift too, AltGr still types on a few layouts (Ó on Polish, Þ Ð Ó Ä on
// US-International): such a key is left to the typing and the user told.
#pragma once

#include "ui/window_kit.h"

#include <array>
#include <string>
#include <vector>

enum class HotkeyAction { SpeakTime, SpeakDate, StopAlarm, Report, ShowWindow };

struct Hotkey {
    int id; // the WM_HOTKEY identifier
    UINT key;
    const char16_t* keyText;
    const char16_t* actionText;
    HotkeyAction action;
};

inline constexpr UINT kHotkeyModifiers = MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_NOREPEAT;
inline constexpr std::array<Hotkey, 5> kHotkeys{{
    {1, 'T', u"Ctrl+Alt+Shift+T", u"Speak time", HotkeyAction::SpeakTime},
    {2, 'D', u"Ctrl+Alt+Shift+D", u"Speak date / snooze", HotkeyAction::SpeakDate},
    {3, 'O', u"Ctrl+Alt+Shift+O", u"Stop alarm", HotkeyAction::StopAlarm},
    {4, 'Q', u"Ctrl+Alt+Shift+Q", u"Show Quillomat", HotkeyAction::ShowWindow},
    {5, 'R', u"Ctrl+Alt+Shift+R", u"Clock report", HotkeyAction::Report},
}};

// The hotkeys registered with one window.
class Hotkeys {
  public:
    // Registers every hotkey not yet registered; the message for each that
    // another program holds ("Ctrl+Alt+Shift+T is taken by another
    // program: Speak time has no global hotkey.") or that types a character
    // on the keyboard layout, the others still work.
    std::vector<std::u16string> registerAll(HWND window);
    void unregisterAll(HWND window);
    // Whether the action's hotkey works now.
    bool registered(HotkeyAction action) const;
    // The messages of the hotkeys asked for and not had, as last told.
    const std::vector<std::u16string>& notHad() const { return notHad_; }
    // The action of a WM_HOTKEY identifier, or false.
    static bool actionOf(WPARAM id, HotkeyAction& action);

  private:
    std::array<bool, kHotkeys.size()> registered_{};
    std::vector<std::u16string> notHad_;
};
