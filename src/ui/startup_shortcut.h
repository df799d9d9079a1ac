// The shortcut in the user's Startup folder that starts this Quillomat.exe
// with Windows: made and read through the shell's own link object, so no
// registry key is written.
#pragma once

#include "ui/window_kit.h"

#include <string>

class StartupShortcut {
  public:
    enum class State {
        None,      // no Quillomat shortcut in the Startup folder
        Ours,      // it starts this executable
        Elsewhere, // it starts another (a moved or copied folder)
    };
    // The shortcut's file: Quillomat.lnk in the Startup folder; empty when
    // the shell gives no such folder.
    static std::wstring path();
    // What is there now; target gets the shortcut's executable.
    static State check(std::wstring& target);
    // Makes (or replaces) the shortcut to this executable, started in its
    // own folder; false when it cannot be written.
    static bool create();
    static bool remove();
    // This executable's full path.
    static std::wstring thisProgram();
};
