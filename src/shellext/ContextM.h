#pragma once
// The context menu handler: the shell hands it the selection (IShellExtInit), it adds its
// entry (IContextMenu::QueryContextMenu) and starts korvella.exe with the selected paths when
// the entry is picked (IContextMenu::InvokeCommand).
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <vector>

namespace korvella::shellext {

class TContextMenu final : public IShellExtInit, public IContextMenu, public ISupportErrorInfo {
public:
    // A new handler with a reference count of one.
    TContextMenu();
    TContextMenu(const TContextMenu&) = delete;
    TContextMenu& operator=(const TContextMenu&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IShellExtInit
    HRESULT STDMETHODCALLTYPE Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progId) override;

    // IContextMenu
    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                               UINT flags) override;
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved, CHAR* name,
                                               UINT cchMax) override;

    // ISupportErrorInfo
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

private:
    ~TContextMenu();  // only Release destroys

    HRESULT ReadSelection(IDataObject* data);
    HRESULT StartProgram(const CMINVOKECOMMANDINFO& info);

    std::atomic<ULONG> refs_{1};
    // The paths this handler's own Initialize received (UTF-8), in the shell's order. Each
    // handler keeps its own, so two shell threads never see each other's selection.
    std::vector<std::string> selectedPaths_;
};

}  // namespace korvella::shellext
