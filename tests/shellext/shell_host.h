#pragma once
// The shell's side of korvella.dll for the Windows tests: loads the module as the file manager
// does (LoadLibrary, DllGetClassObject), hands handlers a selection through the shell's own
// data objects, and answers the message boxes a command shows.
#include <windows.h>
#include <shlobj.h>

#include "win/com_ptr.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace korvella::test {

using win::ComPtr;

// korvella.dll as the file manager loads it.
class ShellExtension {
public:
    // The module of this build tree, loaded once for the test process's life.
    static ShellExtension& Get();
    // A module at another path (a copy of this tree's), unloaded again when this is destroyed;
    // release its handlers first.
    explicit ShellExtension(const std::wstring& path);
    ~ShellExtension();
    ShellExtension(const ShellExtension&) = delete;
    ShellExtension& operator=(const ShellExtension&) = delete;

    HMODULE module() const { return module_; }
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const { return getClassObject_(clsid, iid, out); }
    HRESULT CanUnloadNow() const { return canUnloadNow_(); }
    ComPtr<IClassFactory> Factory() const;
    // A new handler through the factory, as the shell creates one per right-click.
    ComPtr<IContextMenu> NewHandler() const;

private:
    HMODULE module_ = nullptr;
    HRESULT(__stdcall* getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(__stdcall* canUnloadNow_)() = nullptr;
};

const CLSID& HandlerClsid();

// The data object the shell itself passes for items of one folder (in the given order).
ComPtr<IDataObject> ShellDataObject(const std::wstring& folder, const std::vector<std::wstring>& names);

// A data object carrying exactly the given drop list, for what the shell's own cannot carry
// (paths longer than MAX_PATH). With no paths it offers no CF_HDROP at all.
ComPtr<IDataObject> DropListDataObject(const std::vector<std::wstring>& paths, bool offerDropList = true);

// Initialize through IShellExtInit on the handler.
HRESULT InitializeHandler(IContextMenu* handler, IDataObject* data);

// A fresh folder under %TEMP%, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring File(const std::wstring& name, const std::string& content = "") const;
    std::wstring Folder(const std::wstring& name) const;

private:
    std::wstring path_;
};

std::wstring CurrentDirectory();
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);

// Watches for one message box of this process with the given caption, notes its owner, its
// text and the process's current directory while it is shown, and closes it with OK. Stops
// watching when destroyed.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(std::wstring caption);
    ~MessageBoxAnswerer();

    bool seen() const { return seen_; }
    const std::wstring& text() const { return text_; }
    HWND owner() const { return owner_; }
    const std::wstring& directoryWhileShown() const { return directory_; }

private:
    std::wstring caption_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    std::wstring text_;
    std::wstring directory_;
    HWND owner_ = nullptr;
    std::thread watcher_;
};

}  // namespace korvella::test
