// The shortcut in the user's Startup folder that starts this Quillomat.exe
// with Windows: made and read through the shell's own link object, so no
// registry key is written.
#pragma once

#include "ui/window_kit.h"

#include <string>

// The Start menu's works alike, in the user's Start menu Programs folder.
class StartupShortcut {
  public:
    // Where the shortcut goes: the Startup folder or the Start menu's
    // Programs folder.
    enum class Folder { Startup, StartMenu };
    enum class State {
        None,      // no Quillomat shortcut in the Startup folder
        Ours,      // it starts this executable
        Elsewhere, // it starts another (a moved or copied folder)
    };
    // The shortcut's file: Quillomat.lnk in the Startup folder; empty when
    // the shell gives no such folder.
    static std::wstring path(Folder folder = Folder::Startup);
    // What is there now; target gets the shortcut's executable.
    static State check(std::wstring& target, Folder folder = Folder::Startup);
    // Makes (or replaces) the shortcut to this executable, started in its
    // own folder; false when it cannot be written.
    static bool create(Folder folder = Folder::Startup);
    static bool remove(Folder folder = Folder::Startup);
    // This executable's full path.
    static std::wstring thisProgram();
};
