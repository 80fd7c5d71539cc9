/*
 * Implements the shell context menu handler's COM methods. Initialize copies the dropped selection
 * into selectedPaths_. QueryContextMenu inserts entries chosen from the first path alone.
 * InvokeCommand starts the program with every path, from the first path's folder. The methods that
 * do real work run inside Guarded, so exceptions reach the shell as HRESULTs. Each object adds
 * itself to g_liveObjects from construction to destruction, and Release deletes it at a count of
 * zero.
 */
#include "shellext/ContextM.h"

#include "shellext/launch_command.h"
#include "shellext/menu_rules.h"
#include "shellext/module.h"
#include "shellext/program_start.h"
#include "win/text.h"

#include <oleauto.h>
#include <shellapi.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string_view>

namespace korvella::shellext {
namespace {

using win::Utf8ToWide;
using win::WideToUtf8;

// COM entry points never let an exception out into the shell.
template <class F>
HRESULT Guarded(F&& body) noexcept {
    // Any exception from body becomes an HRESULT: an allocation failure gives E_OUTOFMEMORY,
    // anything else gives E_UNEXPECTED.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Leaves a description for the caller's GetErrorInfo, as ISupportErrorInfo promises.
HRESULT Fail(HRESULT result, const char* description) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        // The temporary wide string lives until the end of this full expression, so its buffer
        // stays valid for the whole SetDescription call.
        create->SetDescription(const_cast<LPOLESTR>(Utf8ToWide(description).c_str()));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            // Failures of CreateErrorInfo or QueryInterface only skip the description, and result
            // is returned either way.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return result;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    // A missing or unreadable path gives INVALID_FILE_ATTRIBUTES and counts as not a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Copies text into the shell's buffer of cchMax characters, cut to fit with its zero.
template <class Char>
void CopyText(std::basic_string_view<Char> text, Char* out, UINT cchMax) {
    if (!out || cchMax == 0) return;
    // One slot is kept for the zero. With cchMax 5 and a 12-character text, 4 characters are
    // copied and out[4] becomes zero.
    const size_t length = std::min<size_t>(text.size(), cchMax - 1);
    std::copy_n(text.data(), length, out);
    out[length] = Char{};
}

}  // namespace

TContextMenu::TContextMenu() { ++g_liveObjects; }
TContextMenu::~TContextMenu() { --g_liveObjects; }

HRESULT TContextMenu::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // IUnknown is answered through the IShellExtInit base, so every IUnknown query yields the same
    // pointer, as COM identity needs.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellExtInit))
        *out = static_cast<IShellExtInit*>(this);
    else if (IsEqualIID(iid, IID_IContextMenu))
        *out = static_cast<IContextMenu*>(this);
    else if (IsEqualIID(iid, IID_ISupportErrorInfo))
        *out = static_cast<ISupportErrorInfo*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TContextMenu::AddRef() { return ++refs_; }

ULONG TContextMenu::Release() {
    const ULONG left = --refs_;
    // The decision rests on the atomic decrement's own result, so exactly one Release sees zero
    // and deletes.
    if (left == 0) delete this;
    return left;
}

HRESULT TContextMenu::InterfaceSupportsErrorInfo(REFIID iid) {
    void* probe = nullptr;
    // A supported interface gains a reference from the probe, and the Release below drops it
    // again. Any unsupported interface gives S_FALSE.
    if (FAILED(QueryInterface(iid, &probe))) return S_FALSE;
    Release();
    return S_OK;
}

HRESULT TContextMenu::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
    // A null data object is refused before any work. The selection is replaced only when
    // ReadSelection gets through every path.
    if (!data) return E_INVALIDARG;
    return Guarded([&] { return ReadSelection(data); });
}

HRESULT TContextMenu::ReadSelection(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    const HRESULT result = data->GetData(&format, &medium);
    if (FAILED(result)) return result;  // the previous selection stays

    struct MediumOwner {
        STGMEDIUM& medium;
        // Frees the medium on every exit from here on, including an exception thrown while
        // converting a path.
        ~MediumOwner() { ReleaseStgMedium(&medium); }
    } owner{medium};

    const HDROP drop = static_cast<HDROP>(medium.hGlobal);
    // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> paths;
    paths.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        // Each path is read at its full length, however long.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The buffer has room for the zero. The resize then trims to the count actually copied,
        // which leaves the zero out.
        std::wstring path(length + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
        paths.push_back(WideToUtf8(path));
    }
    // The new list replaces the old one only after every path was read, so an exception leaves the
    // previous selection whole.
    selectedPaths_ = std::move(paths);
    return result;
}

HRESULT TContextMenu::QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT, UINT flags) {
    return Guarded([&] {
        // Adding nothing is reported as success with code 0. The code 1 below reports that one
        // command offset, 0, is in use.
        const HRESULT none = MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
        if (!FlagsAllowEntries(flags) || selectedPaths_.empty()) return none;
        // Only the first selected item decides.
        const std::string& first = selectedPaths_.front();
        // The accepted types are built from the stored filetypes value each time a menu is built.
        const settings::FileTypes types(StoredSetting(kFileTypesValue));
        const auto entries = EntriesToInsert(IsAcceptedFile(first, types), IsFolder(first));
        if (entries.empty()) return none;
        // Every entry carries idCmdFirst, so either one reaches InvokeCommand as offset 0. Each
        // insertion at indexMenu goes above the one before.
        for (const char* text : entries) InsertMenuA(menu, indexMenu, MF_BYPOSITION | MF_STRING, idCmdFirst, text);
        // The bitmap goes only on the item now at indexMenu, which is the last one inserted.
        SetMenuItemBitmaps(menu, indexMenu, MF_BYPOSITION, MenuBitmap(), nullptr);
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1);
    });
}

HRESULT TContextMenu::GetCommandString(UINT_PTR idCmd, UINT type, UINT*, CHAR* name, UINT cchMax) {
    if (idCmd != 0) return E_INVALIDARG;
    return Guarded([&] {
        switch (type) {
        case GCS_HELPTEXTA:
            CopyText(std::string_view(kHelpText), name, cchMax);
            return S_OK;
        case GCS_HELPTEXTW:
            // For the W types, name is used as a wide buffer, and cchMax counts wide characters.
            CopyText(std::wstring_view(Utf8ToWide(kHelpText)), reinterpret_cast<wchar_t*>(name), cchMax);
            return S_OK;
        case GCS_VALIDATEA:
        case GCS_VALIDATEW:
            return S_OK;  // the command exists
        case GCS_VERBA:
        case GCS_VERBW:
        case GCS_VERBICONW:
            return E_NOTIMPL;  // the entry has no language-independent verb
        default:
            return E_INVALIDARG;
        }
    });
}

HRESULT TContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* info) {
    if (!info) return E_INVALIDARG;
    const auto verb = reinterpret_cast<uintptr_t>(info->lpVerb);
    // An lpVerb with any bit set above the low 16 is a pointer to a verb string. Smaller values
    // are command offsets.
    if (verb >> 16 != 0) return E_FAIL;  // a verb string: none is supported
    if (verb != 0) return E_INVALIDARG;  // the only command has offset 0
    return Guarded([&] { return StartProgram(*info); });
}

HRESULT TContextMenu::StartProgram(const CMINVOKECOMMANDINFO& info) {
    if (selectedPaths_.empty()) return E_FAIL;  // no selection was ever received
    // The program starts in the folder of the first item; the file manager's own current
    // directory is never changed.
    const std::string folder = FolderOf(selectedPaths_.front());
    // When the first path's folder is not a directory, an error description is left and nothing is
    // started.
    if (!IsFolder(folder)) return Fail(E_FAIL, kSetDirectoryErrorText);

    const std::string program = GetProgramPath();
    // An empty program path counts as a failed start, with no attempt made.
    const StartResult result =
        program.empty() ? StartResult::Failed : StartProgramLine(CommandLine(program, selectedPaths_), folder, info.nShow);
    if (result == StartResult::CommandLineTooLong)
        MessageBoxA(info.hwnd, kTooManyItemsText, kExecuteErrorCaption, MB_OK | MB_ICONERROR);
    else if (result == StartResult::Failed)
        MessageBoxA(info.hwnd, kExecuteErrorText, kExecuteErrorCaption, MB_OK | MB_ICONERROR);
    // Start problems are shown to the user in a message box owned by info.hwnd, and the call still
    // returns S_OK.
    return S_OK;
}

}  // namespace korvella::shellext
