#include "win/user_dialogs.h"

#include <cderr.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <stdexcept>

#include "win/com_ptr.h"
#include "win/file_attributes.h"
#include "win/text.h"

namespace korvella::win {

namespace {

// "description|pattern" as the dialogs take it: pieces ended by NUL, the list by a second NUL.
std::string DialogFilter(const std::string& filter) {
    std::string out = filter;
    for (char& c : out)
        if (c == '|') c = '\0';
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

// The picker's status line shows the path of the selected folder; it opens at the folder in lpData.
int CALLBACK PickerEvent(HWND picker, UINT msg, LPARAM lp, LPARAM data) {
    if (msg == BFFM_INITIALIZED && data) {
        SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, data);
    } else if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp), path);
        SendMessageA(picker, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

// The open dialog's buffer starts this large (characters) and grows with the selection.
constexpr size_t kOpenNamesStart = 1 << 20;

// Grows the open dialog's name buffer whenever the selection changes, as the dialog allows at
// that moment, so that a selection of any size fits (lCustData: the std::string buffer).
UINT_PTR CALLBACK OpenHook(HWND hook, UINT msg, WPARAM, LPARAM lp) {
    if (msg != WM_NOTIFY) return 0;
    auto* note = reinterpret_cast<OFNOTIFYA*>(lp);
    if (note->hdr.code != CDN_SELCHANGE) return 0;
    HWND dialog = GetParent(hook);
    // The NUL-separated names take no more room than their quoted list in the name field.
    const LRESULT names = SendMessageA(dialog, CDM_GETSPEC, 0, 0);
    const LRESULT folder = SendMessageA(dialog, CDM_GETFOLDERPATH, 0, 0);
    const size_t needed = static_cast<size_t>(std::max<LRESULT>(names, 0) + std::max<LRESULT>(folder, 0)) + 2;
    if (needed <= note->lpOFN->nMaxFile) return 0;
    auto* buffer = reinterpret_cast<std::string*>(note->lpOFN->lCustData);
    buffer->assign(needed * 2, '\0');
    note->lpOFN->lpstrFile = buffer->data();
    note->lpOFN->nMaxFile = static_cast<DWORD>(buffer->size());
    return 0;
}

}  // namespace

int Win32Dialogs::Message(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

std::vector<std::string> Win32Dialogs::OpenFiles(HWND owner, const std::string& filter, const std::string& folder) {
    const std::string filters = DialogFilter(filter);
    // Room for a long typed list of names; a larger selection in the dialog grows it (OpenHook).
    std::string buffer(kOpenNamesStart, '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filters.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_ENABLEHOOK;
    ofn.lpfnHook = OpenHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&buffer);
    if (!GetOpenFileNameA(&ofn)) {
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            throw std::runtime_error("Too many files were selected at once. Please add them in smaller groups.");
        return {};
    }

    // One name: the full path. Several: the folder, then each name, NUL-separated.
    std::vector<std::string> parts;
    for (const char* p = buffer.c_str(); *p; p += parts.back().size() + 1) parts.emplace_back(p);
    if (parts.size() <= 1) return parts;
    std::string folderPart = parts.front();
    if (folderPart.back() != '\\') folderPart += '\\';
    std::vector<std::string> names;
    for (size_t i = 1; i < parts.size(); ++i) names.push_back(folderPart + parts[i]);
    return names;
}

std::optional<std::string> Win32Dialogs::SaveFile(HWND owner, const std::string& filter,
                                                  const std::string& defaultExt, const std::string& folder) {
    const std::string filters = DialogFilter(filter);
    std::string buffer(MAX_PATH * 4, '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filters.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = defaultExt.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    if (!GetSaveFileNameA(&ofn)) return std::nullopt;
    return std::string(buffer.c_str());
}

void Win32Dialogs::ShowFolder(HWND owner, const std::string& folder) {
    ShellExecuteA(owner, "open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {

// The folder dialog of the file dialog family (a path box, New folder, the places bar); nothing
// when the system has none, false in `shown` then.
std::optional<std::string> PickWithFileDialog(HWND owner, const std::string& start, bool& shown) {
    shown = false;
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.put_void())))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    if (FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST)))
        return std::nullopt;
    dialog->SetOkButtonLabel(L"Select Folder");  // where the system does not name it so itself
    if (!start.empty()) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(AnsiToWide(start).c_str(), nullptr, IID_IShellItem,
                                                  folder.put_void())))
            dialog->SetFolder(folder.get());
    }
    shown = true;
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled
    ComPtr<IShellItem> chosen;
    wchar_t* path = nullptr;
    if (FAILED(dialog->GetResult(chosen.put())) || FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return std::nullopt;
    std::string result = WideToAnsi(path);
    CoTaskMemFree(path);
    return result;
}

}  // namespace

std::optional<std::string> Win32Dialogs::PickFolder(HWND owner, const std::string& startFolder) {
    // The shell's pickers need COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::string start = win::DirectoryExists(startFolder) ? startFolder : lastFolder_;
    bool shown = false;
    std::optional<std::string> picked = PickWithFileDialog(owner, start, shown);
    if (shown) {
        if (SUCCEEDED(com)) CoUninitialize();
        if (picked) lastFolder_ = *picked;
        return picked;
    }
    // The tree-only picker, where the folder dialog is missing.
    char display[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = PickerEvent;
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    std::optional<std::string> chosen;
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH] = "";
        if (SHGetPathFromIDListA(list, path)) chosen = path;
        CoTaskMemFree(list);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    if (chosen) lastFolder_ = *chosen;
    return chosen;
}

}  // namespace korvella::win
