#include "ui/hotkeys.h"

std::vector<std::u16string> Hotkeys::registerAll(HWND window) {
    std::vector<std::u16string> taken;
    for (std::size_t i = 0; i < kHotkeys.size(); ++i) {
        if (registered_[i]) {
            continue;
        }
        const Hotkey& hotkey = kHotkeys[i];
        registered_[i] = RegisterHotKey(window, hotkey.id, kHotkeyModifiers, hotkey.key) != FALSE;
        if (!registered_[i]) {
            taken.push_back(std::u16string(hotkey.keyText) + u" is taken by another program: " +
                            hotkey.actionText + u" has no global hotkey.");
        }
    }
    return taken;
}

void Hotkeys::unregisterAll(HWND window) {
    for (std::size_t i = 0; i < kHotkeys.size(); ++i) {
        if (registered_[i]) {
            UnregisterHotKey(window, kHotkeys[i].id);
            registered_[i] = false;
        }
    }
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
