#include "ui/rom_folder.h"

#include "platform/folders.h"
#include "ui/ui_state.h"

#include <shobjidl.h>

#include <string>
#include <vector>

namespace {

// The folder the user picks, or false when the picker was cancelled or
// could not give a file-system path.
bool pickFolder(std::u16string& folder) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog)))) {
        return false;
    }
    bool picked = false;
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) {
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    }
    dialog->SetTitle(L"Choose the folder containing the VoxClock 3 ROM files");
    if (SUCCEEDED(dialog->Show(nullptr))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                const std::wstring text(path);
                folder.assign(text.begin(), text.end());
                picked = true;
                CoTaskMemFree(path);
            }
            item->Release();
        }
    }
    dialog->Release();
    return picked;
}

} // namespace

bool findAndLoadRoms() {
    std::string message;
    for (const std::u16string& folder : clockHost.romFolderCandidates(exeFolder())) {
        if (clockHost.loadRoms(folder, message)) {
            return true;
        }
    }
    for (;;) {
        std::u16string text = u"Quillomat could not load the VoxClock 3 ROM files.\n\n";
        for (unsigned char c : message) {
            text += static_cast<char16_t>(c);
        }
        text += u"\n\nThe files mp1343.u1, cm72010.u3, tms1100_common1_micro.pla and "
                u"tms1100_vclock3_output.pla are needed. Choose OK to pick the folder that "
                u"contains them, or Cancel to quit.";
        if (MessageBoxW(nullptr, wide(text), L"Quillomat", MB_OKCANCEL | MB_ICONERROR) != IDOK) {
            return false;
        }
        std::u16string folder;
        if (pickFolder(folder) && clockHost.loadRoms(folder, message)) {
            clockHost.rememberRomFolder(folder);
            return true;
        }
    }
}
