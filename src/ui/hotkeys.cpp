#include "ui/hotkeys.h"

#include "host/messages.h"

namespace {

// What the key types with Ctrl+Alt+Shift held on the user's keyboard
// layout: on one with AltGr (Ctrl+Alt), a character such as Ó on Polish
// or Þ on US-International; empty when it types nothing.
std::u16string typedWithAltGrShift(UINT key) {
    HKL layout = GetKeyboardLayout(0);
    BYTE state[256] = {};
    for (int held : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LCONTROL, VK_RMENU}) {
        state[held] = 0x80;
    }
    wchar_t typed[8] = {};
    constexpr UINT kKeepKeyboardState = 0x4;
    const int count = ToUnicodeEx(key, MapVirtualKeyExW(key, MAPVK_VK_TO_VSC, layout), state, typed,
                                  8, kKeepKeyboardState, layout);
    if (count == 0 || (count > 0 && typed[0] < 0x20)) {
        return {};
    }
    return std::u16string(1, static_cast<char16_t>(typed[0]));
}

} // namespace

std::vector<std::u16string> Hotkeys::registerAll(HWND window) {
    std::vector<std::u16string> taken;
    for (std::size_t i = 0; i < kHotkeys.size(); ++i) {
        if (registered_[i]) {
            continue;
        }
        const Hotkey& hotkey = kHotkeys[i];
        // A hotkey would take the character away from the user's typing.
        const std::u16string typed = typedWithAltGrShift(hotkey.key);
        if (!typed.empty()) {
            taken.push_back(Messages::hotkeyTypes(hotkey.keyText, typed, hotkey.actionText));
            continue;
        }
        registered_[i] = RegisterHotKey(window, hotkey.id, kHotkeyModifiers, hotkey.key) != FALSE;
        if (!registered_[i]) {
            taken.push_back(Messages::hotkeyTaken(hotkey.keyText, hotkey.actionText));
        }
    }
    notHad_ = taken;
    return taken;
}

bool Hotkeys::registered(HotkeyAction action) const {
    for (std::size_t i = 0; i < kHotkeys.size(); ++i) {
        if (kHotkeys[i].action == action) {
            return registered_[i];
        }
    }
    return false;
}

void Hotkeys::unregisterAll(HWND window) {
    for (std::size_t i = 0; i < kHotkeys.size(); ++i) {
        if (registered_[i]) {
            UnregisterHotKey(window, kHotkeys[i].id);
            registered_[i] = false;
        }
    }
    notHad_.clear();
}

bool Hotkeys::actionOf(WPARAM id, HotkeyAction& action) {
    for (const Hotkey& hotkey : kHotkeys) {
        if (static_cast<WPARAM>(hotkey.id) == id) {
            action = hotkey.action;
            return true;
        }
    }
    return false;
}
