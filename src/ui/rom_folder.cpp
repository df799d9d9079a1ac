/*
 * Loads the ROM files at start-up: first from the places the host tries by itself, then from
 * folders the user picks. Each picked folder that fails joins the list of attempts, and the next
 * message box is built from that list. The loop ends only with a successful load or with Cancel in
 * the message box; cancelling the folder picker just brings the message back. COM has to be
 * initialised on the calling thread, or the picker cannot be created.
 */
#include "ui/rom_folder.h"

#include "host/clock_host.h"
#include "platform/folders.h"
#include "ui/window_kit.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace {

// The folder the user picks, starting in the program's own folder, or
// false when the picker was cancelled or could not give a file-system path.
bool pickFolder(const std::u16string& start, std::u16string& folder) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog)))) {
        return false;
    }
    bool picked = false;
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) {
        // Added to the options the dialog already has, so its defaults stay. FOS_FORCEFILESYSTEM
        // limits the choice to items with a real path, which SIGDN_FILESYSPATH below asks for.
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    }
    dialog->SetTitle(L"Choose the folder containing the VoxClock 3 ROM files");
    IShellItem* startItem = nullptr;
    // A start folder the shell cannot parse costs only the starting point; the dialog still opens.
    if (SUCCEEDED(SHCreateItemFromParsingName(wide(start), nullptr, IID_PPV_ARGS(&startItem)))) {
        dialog->SetFolder(startItem);
        startItem->Release();
    }
    if (SUCCEEDED(dialog->Show(nullptr))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                const std::wstring text(path);
                folder.assign(text.begin(), text.end());
                picked = true;
                // The shell allocated this string for the caller, who frees it once the characters
                // are copied.
                CoTaskMemFree(path);
            }
            item->Release();
        }
    }
    dialog->Release();
    return picked;
}

} // namespace

bool findAndLoadRoms(ClockHost& host) {
    const std::u16string exe = exeFolder();
    std::vector<ClockHost::RomFolderAttempt> attempts;
    if (host.loadRomsFromCandidates(exe, attempts)) {
        return true;
    }
    for (;;) {
        const std::u16string text = ClockHost::missingRomsMessage(attempts);
        if (MessageBoxW(nullptr, wide(text), L"Quillomat", MB_OKCANCEL | MB_ICONERROR) != IDOK) {
            return false;
        }
        std::u16string folder;
        if (!pickFolder(exe, folder)) {
            continue;
        }
        std::string reason;
        if (host.loadRoms(folder, reason)) {
            // Remembered only after a successful load, so a folder that failed is not stored from
            // here.
            host.rememberRomFolder(folder);
            return true;
        }
        attempts.push_back(ClockHost::RomFolderAttempt{folder, reason});
    }
}
