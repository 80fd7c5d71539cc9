/*
 * Registers the context-menu handler for the current user under
 * HKEY_CURRENT_USER\Software\Classes, and handles machine-wide registration by running regsvr32.
 * Builds pairs each registry view with the DLL build meant for it. RegisterForUser checks that
 * every build exists, writes the CLSID entries once per view, then writes the shared handler
 * entries once without a view flag. UnregisterForUser deletes the shared handler keys first and
 * then each view's class keys, pruning parents left empty. Every change ends with an
 * association-change notification so the shell reads the keys again.
 */
#include "shellext/user_registration.h"

#include "shellext/registration_entries.h"
#include "win/file_attributes.h"
#include "win/handle.h"
#include "win/reg_key.h"
#include "win/text.h"

#include <windows.h>
#include <shlobj.h>

#include <stdexcept>
#include <vector>

namespace korvella::shellext {
namespace {

using win::Utf8ToWide;

constexpr char kUserClasses[] = "Software\\Classes\\";

bool On64BitWindows() {
    BOOL wow64 = FALSE;
    // True only when this process runs under WOW64, a 32-bit process on 64-bit Windows; a failed
    // call counts as false.
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The registry views and the build each one names. On 32-bit Windows there is one view. The
// 64-bit view comes last: where the system keeps one class key for both (Wine), the 64-bit file
// manager's build is the one that stays named.
struct ViewBuild {
    REGSAM view;
    std::string dll;
};
std::vector<ViewBuild> Builds(const std::string& programFolder) {
    // View flag 0 means the process's own registry view.
    if (!On64BitWindows()) return {{0, programFolder + "korvella.dll"}};
    return {{KEY_WOW64_32KEY, programFolder + "korvella.dll"}, {KEY_WOW64_64KEY, programFolder + "x64\\korvella.dll"}};
}

bool KeyExists(HKEY root, const std::string& key, REGSAM view = 0) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, Utf8ToWide(key).c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

void Write(const std::string& key, const std::string& valueName, const std::string& data, REGSAM view) {
    // kUserClasses ends in a separator, so "CLSID\\{...}" becomes
    // "Software\\Classes\\CLSID\\{...}" by simple appending.
    if (win::WriteTextValue(HKEY_CURRENT_USER, kUserClasses + key, valueName, data, view) != ERROR_SUCCESS)
        throw std::runtime_error("Cannot write the registry key HKEY_CURRENT_USER\\" + std::string(kUserClasses) + key);
}

// Deletes the key, then each key above it that holds nothing any more, up to the user's classes.
void DeleteWithEmptyParents(std::string key, REGSAM view) {
    // The result is ignored because a missing key is fine; the parent walk still runs.
    RegDeleteKeyExW(HKEY_CURRENT_USER, Utf8ToWide(kUserClasses + key).c_str(), view, 0);
    // Climbs one component at a time: for "*\\shellex\\ContextMenuHandlers\\x" it checks
    // "*\\shellex\\ContextMenuHandlers", then "*\\shellex", then "*", stopping at the first that
    // holds anything.
    for (size_t cut = key.rfind('\\'); cut != std::string::npos; cut = key.rfind('\\')) {
        key.resize(cut);
        const std::wstring path = Utf8ToWide(kUserClasses + key);
        HKEY opened = nullptr;
        // A parent that cannot be opened is skipped and the walk goes on upward.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
            continue;
        // Both start at 1 so a failed query counts as non-empty and stops the walk without
        // deleting.
        DWORD subkeys = 1, values = 1;
        RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(opened);
        if (subkeys != 0 || values != 0) return;
        RegDeleteKeyExW(HKEY_CURRENT_USER, path.c_str(), view, 0);
    }
}

void TellTheShell() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace

void RegisterForUser(const std::string& programFolder) {
    const std::vector<ViewBuild> builds = Builds(programFolder);
    for (const ViewBuild& build : builds)
        if (!win::FileExists(build.dll)) throw std::runtime_error("The context-menu extension " + build.dll + " is missing");
    // The class keys per view first: the handler keys, which every view shares, name the class.
    for (const ViewBuild& build : builds)
        for (const RegistryEntry& entry : RegistrationEntries(build.dll))
            if (entry.hive == Hive::ClassesRoot && entry.key.rfind("CLSID\\", 0) == 0)
                Write(entry.key, entry.valueName, entry.data, build.view);
    // Handler values hold the class text, the same for every build, so the first build's list is
    // enough; view 0 writes the one shared copy.
    for (const RegistryEntry& entry : RegistrationEntries(builds.front().dll))
        if (entry.hive == Hive::ClassesRoot && entry.key.rfind("CLSID\\", 0) != 0)
            Write(entry.key, entry.valueName, entry.data, 0);
    TellTheShell();
}

void UnregisterForUser() {
    for (const std::string& key : SharedHandlerKeys()) DeleteWithEmptyParents(key, 0);
    const std::vector<REGSAM> views =
        On64BitWindows() ? std::vector<REGSAM>{KEY_WOW64_32KEY, KEY_WOW64_64KEY} : std::vector<REGSAM>{0};
    for (REGSAM view : views)
        for (const std::string& key : ClassKeys()) DeleteWithEmptyParents(key, view);
    TellTheShell();
}

// Only the first handler key is checked, as the marker of the whole registration.
bool RegisteredForUser() { return KeyExists(HKEY_CURRENT_USER, kUserClasses + SharedHandlerKeys().front()); }

bool RegisteredForMachine() {
    return KeyExists(HKEY_LOCAL_MACHINE, std::string("Software\\Classes\\") + SharedHandlerKeys().front());
}

bool CanChangeMachineRegistration() {
    HKEY opened = nullptr;
    // Succeeding with write rights on the machine's classes key means this user can register
    // machine-wide; the key is closed at once.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &opened) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

void ApplyMachineRegistration(const std::string& programFolder, bool doRegister) {
    wchar_t windows[MAX_PATH] = L"";
    GetWindowsDirectoryW(windows, MAX_PATH);
    // A 32-bit program on 64-bit Windows reaches the 64-bit system folder as "Sysnative".
    const std::wstring native = std::wstring(windows) + (On64BitWindows() ? L"\\Sysnative" : L"\\System32");
    const std::wstring wow = std::wstring(windows) + L"\\SysWOW64";
    for (const ViewBuild& build : Builds(programFolder)) {
        // A missing build is skipped silently here, whereas RegisterForUser throws.
        if (!win::FileExists(build.dll)) continue;
        // The 32-bit build goes to SysWOW64's regsvr32; on 32-bit Windows the view is 0, so
        // System32 is used.
        const std::wstring regsvr32 = (build.view == KEY_WOW64_32KEY ? wow : native) + L"\\regsvr32.exe";
        std::wstring line = L"\"" + regsvr32 + L"\" /s " + (doRegister ? L"" : L"/u ") + L"\"" +
                            Utf8ToWide(build.dll) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(regsvr32.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &process))
            throw std::runtime_error("Cannot start regsvr32 for " + build.dll);
        // Closes the process handle on every exit, including the throw below.
        win::UniqueHandle owner(process.hProcess);
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        // Starts at 1 so a failed GetExitCodeProcess counts as a failure.
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        if (code != 0) throw std::runtime_error("regsvr32 could not " + std::string(doRegister ? "register " : "unregister ") + build.dll);
    }
    TellTheShell();
}

}  // namespace korvella::shellext
