/*
 * Hosts korvella.dll for the Windows tests the way the file manager would. ShellExtension loads
 * the module and resolves its two exports, and each handler comes from a fresh class factory for
 * HandlerClsid. A test then gives the handler a selection through InitializeHandler. The selection
 * is either a data object built by the shell for real items of one folder or a hand-made DropList
 * carrying a raw CF_HDROP. TempFolder supplies throwaway files and folders for those selections.
 * MessageBoxAnswerer runs its own thread that finds a message box of this process by caption,
 * records what it showed and answers OK.
 */
#include "shell_host.h"

#include "shellext/registration_entries.h"
#include "support/test_paths.h"
#include "win/text.h"

#include <shellapi.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace korvella::test {

ShellExtension& ShellExtension::Get() {
    // The shared instance is created with new and never deleted here, so its destructor and
    // FreeLibrary never run for it. If the constructor throws, the static stays uninitialized and
    // the next call tries again.
    static ShellExtension& extension = *new ShellExtension(Wide(TestTool("korvella.dll")));
    return extension;
}

ShellExtension::ShellExtension(const std::wstring& path) {
    module_ = LoadLibraryW(path.c_str());
    if (!module_) throw std::runtime_error("korvella.dll does not load: " + Utf8(path));
    getClassObject_ = reinterpret_cast<decltype(getClassObject_)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    canUnloadNow_ = reinterpret_cast<decltype(canUnloadNow_)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    // Both exports must resolve, otherwise construction fails and the object is not usable.
    if (!getClassObject_ || !canUnloadNow_) throw std::runtime_error("korvella.dll lacks its exports");
}

ShellExtension::~ShellExtension() { FreeLibrary(module_); }

ComPtr<IClassFactory> ShellExtension::Factory() const {
    ComPtr<IClassFactory> factory;
    if (FAILED(GetClassObject(HandlerClsid(), IID_IClassFactory, factory.put_void())))
        throw std::runtime_error("no class factory");
    return factory;
}

ComPtr<IContextMenu> ShellExtension::NewHandler() const {
    ComPtr<IContextMenu> handler;
    // A new factory is fetched on every call; the temporary factory reference ends with this
    // statement while the handler keeps its own.
    if (FAILED(Factory()->CreateInstance(nullptr, IID_IContextMenu, handler.put_void())))
        throw std::runtime_error("no handler");
    return handler;
}

const CLSID& HandlerClsid() {
    // The identifier is parsed once from the same text the registration code writes, so the tests
    // and the registry cannot disagree on it.
    static const CLSID clsid = [] {
        CLSID id{};
        CLSIDFromString(Wide(shellext::GuidText(shellext::kHandlerClsid)).c_str(), &id);
        return id;
    }();
    return clsid;
}

ComPtr<IDataObject> ShellDataObject(const std::wstring& folder, const std::vector<std::wstring>& names) {
    ComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(desktop.put());
    PIDLIST_ABSOLUTE folderId = nullptr;
    // The folder is parsed to an absolute item ID from the desktop and then bound to its own
    // IShellFolder. Names in the selection are parsed relative to that folder, so each must be a
    // direct child of it.
    if (FAILED(SHParseDisplayName(folder.c_str(), nullptr, &folderId, 0, nullptr)))
        throw std::runtime_error("folder unknown to the shell");
    ComPtr<IShellFolder> shellFolder;
    const HRESULT bound = desktop->BindToObject(folderId, nullptr, IID_IShellFolder, shellFolder.put_void());
    // The absolute ID is only needed for binding, so it is freed before checking whether binding
    // worked.
    CoTaskMemFree(folderId);
    if (FAILED(bound)) throw std::runtime_error("folder does not bind");

    std::vector<PITEMID_CHILD> items;
    for (const std::wstring& name : names) {
        PIDLIST_RELATIVE item = nullptr;
        std::wstring text = name;
        if (FAILED(shellFolder->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &item, nullptr)))
            throw std::runtime_error("item unknown to the shell");
        items.push_back(reinterpret_cast<PITEMID_CHILD>(item));
    }
    ComPtr<IDataObject> data;
    const HRESULT made = shellFolder->GetUIObjectOf(nullptr, static_cast<UINT>(items.size()),
                                                    const_cast<PCUITEMID_CHILD_ARRAY>(items.data()),
                                                    IID_IDataObject, nullptr, data.put_void());
    // The child IDs are freed right after GetUIObjectOf, whether it succeeded or not.
    for (PITEMID_CHILD item : items) CoTaskMemFree(item);
    if (FAILED(made)) throw std::runtime_error("no data object");
    return data;
}

namespace {

// Serves one CF_HDROP list in the layout the shell uses (DROPFILES, then UTF-16 names).
class DropList final : public IDataObject {
public:
    DropList(std::vector<std::wstring> paths, bool offer) : paths_(std::move(paths)), offer_(offer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        // Only CF_HDROP in an HGLOBAL is served, and only when offer_ is set. The size is one
        // terminator for the whole list plus each path with its own NUL. For example, "D:\a" and
        // "b" give 1 + 5 + 2 = 8 wide characters after the DROPFILES header.
        if (!offer_ || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
        size_t chars = 1;
        for (const auto& p : paths_) chars += p.size() + 1;
        // GHND zero-fills the block, which supplies the list's final terminator and the header
        // fields left unset below.
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        auto* names = reinterpret_cast<wchar_t*>(header + 1);
        for (const auto& p : paths_) {
            std::memcpy(names, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
            names += p.size() + 1;
        }
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object, the receiver owns the HGLOBAL and frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // Unlike GetData, the medium type is not checked here.
        return offer_ && format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // ptd is cleared before failing so a caller never reads an uninitialized pointer.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // The count starts at 1, so the creator holds the first reference; Release deletes the object
    // when the count reaches zero.
    std::atomic<ULONG> refs_{1};
    std::vector<std::wstring> paths_;
    bool offer_;
};

// Removal is depth-first: files are deleted, subfolders are emptied recursively, then the folder
// itself is removed. Failures are ignored, so a path that is missing or still in use is left as it
// is.
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // Skipping these entries keeps the recursion from re-entering the same folder or
            // climbing into its parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

ComPtr<IDataObject> DropListDataObject(const std::vector<std::wstring>& paths, bool offerDropList) {
    return ComPtr<IDataObject>(new DropList(paths, offerDropList));
}

HRESULT InitializeHandler(IContextMenu* handler, IDataObject* data) {
    ComPtr<IShellExtInit> init;
    const HRESULT asked = handler->QueryInterface(IID_IShellExtInit, init.put_void());
    if (FAILED(asked)) return asked;
    return init->Initialize(nullptr, data, nullptr);
}

TempFolder::TempFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends with a backslash. For a name "korvella portable" and process 4242, this
    // gives "<temp>\korvella portable.4242".
    path_ = std::wstring(temp) + name + L"." + std::to_wstring(GetCurrentProcessId());
    // A leftover from an earlier process with the same id is cleared first. If it cannot be
    // removed, CreateDirectoryW fails and the constructor throws.
    RemoveTree(path_);
    if (!CreateDirectoryW(path_.c_str(), nullptr)) throw std::runtime_error("no temp folder");
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::wstring TempFolder::File(const std::wstring& name, const std::string& content) const {
    const std::wstring file = path_ + L"\\" + name;
    // CREATE_ALWAYS replaces an existing file of that name.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create test file");
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
    return file;
}

std::wstring TempFolder::Folder(const std::wstring& name) const {
    const std::wstring folder = path_ + L"\\" + name;
    // Creation fails, and this throws, if the folder already exists.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) throw std::runtime_error("cannot create test folder");
    return folder;
}

std::wstring CurrentDirectory() {
    wchar_t buffer[4096];
    // GetCurrentDirectoryW returns the length without the terminator, which sizes the string.
    return std::wstring(buffer, GetCurrentDirectoryW(4096, buffer));
}

std::string Utf8(const std::wstring& text) { return win::WideToUtf8(text); }
std::wstring Wide(const std::string& text) { return win::Utf8ToWide(text); }

namespace {

// Carries the wanted caption into EnumWindows and the matching window back out through the LPARAM.
struct BoxSearch {
    const std::wstring* caption;
    HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t title[256] = {}, cls[64] = {};
    GetClassNameW(window, cls, 64);
    // "#32770" is the dialog class used by message boxes; dialogs of other processes are skipped.
    if (pid != GetCurrentProcessId() || std::wstring(cls) != L"#32770") return TRUE;
    // Not GetWindowTextW: for a window of this process it sends WM_GETTEXT to the window's
    // thread, which may be the test's, waiting for this watcher to end.
    InternalGetWindowText(window, title, 256);
    if (*search->caption == title) {
        search->found = window;
        // Returning FALSE stops the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

// The message is the longest static text of the box (the other static holds its icon).
BOOL CALLBACK LongestStatic(HWND child, LPARAM param) {
    wchar_t cls[64] = {}, text[1024] = {};
    GetClassNameW(child, cls, 64);
    GetWindowTextW(child, text, 1024);
    auto* best = reinterpret_cast<std::wstring*>(param);
    // The class is compared without case, and only a longer text replaces the one kept so far.
    if (_wcsicmp(cls, L"Static") == 0 && wcslen(text) > best->size()) *best = text;
    return TRUE;
}

}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer(std::wstring caption) : caption_(std::move(caption)) {
    watcher_ = std::thread([this] {
        // Polls every 20 ms until one box has been answered or the destructor asks the thread to
        // stop.
        while (!stop_ && !seen_) {
            BoxSearch search{&caption_, nullptr};
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
            std::wstring longest;
            // A box is read once it is shown: before that its texts may not be filled in yet.
            if (search.found && IsWindowVisible(search.found))
                EnumChildWindows(search.found, LongestStatic, reinterpret_cast<LPARAM>(&longest));
            if (!longest.empty()) {
                text_ = longest;
                owner_ = GetWindow(search.found, GW_OWNER);
                directory_ = CurrentDirectory();
                // text_, owner_ and directory_ are written before the atomic seen_ is set. A
                // reader that sees seen() true therefore also sees those values.
                seen_ = true;
                // Posting rather than sending keeps the watcher from waiting on the box's thread;
                // IDOK closes the box.
                PostMessageW(search.found, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    });
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    // The thread uses this object's members, so it is joined before they are destroyed. If no box
    // ever appeared, stop_ ends the loop within one 20 ms pass.
    stop_ = true;
    watcher_.join();
}

}  // namespace korvella::test
