/*
 * Finds, reads, writes and deletes one Quillomat.lnk in either of two shell folders. Checking,
 * creating and removing all start from path(), where an empty string means the folder could not be
 * had. Reading and writing go through a COM shell link and its IPersistFile side, so COM must be
 * initialised on the calling thread; otherwise check() reports Elsewhere for an existing file and
 * create() returns false.
 */
#include "ui/startup_shortcut.h"

#include "platform/folders.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Releases a COM interface when it goes.
template <typename T> class ComPointer {
  public:
    ComPointer() = default;
    // A copy would release the same interface twice.
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (pointer_) {
            pointer_->Release();
        }
    }
    T** out() { return &pointer_; }
    // To be passed only while the pointer is empty, since filling it again would lose the first
    // reference without a Release.
    void** outVoid() { return reinterpret_cast<void**>(&pointer_); }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

  private:
    T* pointer_ = nullptr;
};

// Compares text only, ignoring case: C:\Apps and c:\apps match, but a short 8.3 name and its long
// form don't.
bool samePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

std::wstring StartupShortcut::thisProgram() {
    return wide(exePath());
}

std::wstring StartupShortcut::path(Folder where) {
    PWSTR folder = nullptr;
    std::wstring result;
    const KNOWNFOLDERID& id = where == Folder::Startup ? FOLDERID_Startup : FOLDERID_Programs;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &folder))) {
        result = std::wstring(folder) + L"\\Quillomat.lnk";
    }
    // The shell's string is freed on failure too; a null pointer does no harm here.
    CoTaskMemFree(folder);
    return result;
}

StartupShortcut::State StartupShortcut::check(std::wstring& target, Folder where) {
    // Cleared first, so target stays empty for None and for a link that can't be read.
    target.clear();
    const std::wstring file = path(where);
    if (file.empty() || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return State::None;
    }
    ComPointer<IShellLinkW> link;
    ComPointer<IPersistFile> persist;
    wchar_t linked[MAX_PATH] = {};
    // The chain stops at the first failure, so link and persist are used only once they are
    // filled.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.outVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, persist.outVoid())) ||
        FAILED(persist->Load(file.c_str(), STGM_READ)) ||
        FAILED(link->GetPath(linked, MAX_PATH, nullptr, SLGP_RAWPATH))) {
        return State::Elsewhere; // a file of that name, but not one that starts us
    }
    target = linked;
    return samePath(target, thisProgram()) ? State::Ours : State::Elsewhere;
}

bool StartupShortcut::create(Folder where) {
    const std::wstring file = path(where);
    const std::wstring program = thisProgram();
    if (file.empty() || program.empty()) {
        return false;
    }
    ComPointer<IShellLinkW> link;
    ComPointer<IPersistFile> persist;
    // The link's properties are set before Save writes them out, and an existing file is replaced.
    return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, link.outVoid())) &&
           SUCCEEDED(link->SetPath(program.c_str())) &&
           SUCCEEDED(link->SetWorkingDirectory(wide(exeFolder()))) &&
           SUCCEEDED(link->SetDescription(L"Quillomat, the VoxClock 3 talking alarm clock")) &&
           SUCCEEDED(link->QueryInterface(IID_IPersistFile, persist.outVoid())) &&
           SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

bool StartupShortcut::remove(Folder where) {
    const std::wstring file = path(where);
    // A shortcut that is already gone counts as removed.
    return !file.empty() && (DeleteFileW(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
}
