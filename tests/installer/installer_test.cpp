// The installer end to end, in a Wine prefix of its own that nothing was installed into before
// (in_fresh_prefix.sh): silent install, what it places and registers, the installed program and
// context-menu entry at work, an install over the first, and a silent uninstall; then installs
// and uninstalls while the file manager holds the extension (dll_holder.exe), the restart that
// follows (the queued file operations carried out as Windows does at boot), what counts as a
// running Korvella, and a registration that fails.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../shellext/shell_host.h"
#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "win/handle.h"

using namespace korvella::test;

namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvella";
constexpr char kProgramKey[] = "Software\\Quorvane\\korvella";

std::string KnownFolder(int csidl) {
    char path[MAX_PATH] = "";
    EXPECT_EQ(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    return path;
}

// Where a 32-bit program installs: Program Files, or Program Files (x86) on 64-bit Windows.
std::string InstallFolder() { return KnownFolder(CSIDL_PROGRAM_FILES) + "\\Korvella"; }

bool Is64BitWindows() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Runs a command line to its end; its exit code, or nothing when it did not end in time.
std::optional<DWORD> RunToEnd(std::string commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return std::nullopt;
    std::optional<DWORD> code;
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) {
        DWORD c = 0;
        GetExitCodeProcess(pi.hProcess, &c);
        code = c;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

std::string SetupExe() { return DistFile(KORVELLA_SETUP_NAME); }

bool KeyExists(HKEY root, const std::string& key, REGSAM view = 0) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

std::optional<std::string> Text(HKEY root, const std::string& key, const char* value, REGSAM view = 0) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return std::nullopt;
    char data[2048];
    DWORD size = sizeof data;
    const LSTATUS status = RegGetValueA(opened, nullptr, value, RRF_RT_REG_SZ, nullptr, data, &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::string(data);
}

std::optional<DWORD> Number(HKEY root, const std::string& key, const char* value) {
    DWORD data = 0, size = sizeof data;
    if (RegGetValueA(root, key.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

std::string LongName(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    return length && length < sizeof buffer ? std::string(buffer, length) : path;
}

std::string ClassKey() {
    wchar_t text[64];
    StringFromGUID2(HandlerClsid(), text, 64);
    return "CLSID\\" + Utf8(text);
}

// The shell extension's registration as one bitness of the file manager sees it: the file its
// class loads, or nothing.
std::optional<std::string> RegisteredDll(REGSAM view) {
    auto dll = Text(HKEY_CLASSES_ROOT, ClassKey() + "\\InprocServer32", nullptr, view);
    if (dll) dll = LongName(*dll);
    return dll;
}

// The installer's log in the install folder (UTF-16 with a byte-order mark), as UTF-8.
std::string InstallLog(const std::string& dir) {
    std::ifstream in(dir + "\\install.log", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xff\xfe") != 0) return {};
    return Utf8(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2));
}

// A process that holds a DLL as the file manager holds the extension, until this goes away.
class HeldDll {
public:
    explicit HeldDll(const std::string& dll) {
        static int count = 0;
        const std::string event = "korvella-held-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
        ready_.reset(CreateEventA(nullptr, TRUE, FALSE, event.c_str()));
        std::string line = "\"" + TestTool("dll_holder.exe") + "\" \"" + dll + "\" " + event;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
        CloseHandle(pi.hThread);
        process_.reset(pi.hProcess);
        const HANDLE either[] = {ready_.get(), process_.get()};
        held_ = WaitForMultipleObjects(2, either, FALSE, 60000) == WAIT_OBJECT_0;
    }
    ~HeldDll() {
        if (!process_) return;
        TerminateProcess(process_.get(), 0);
        WaitForSingleObject(process_.get(), 60000);
    }
    bool held() const { return held_; }

private:
    korvella::win::UniqueHandle ready_, process_;
    bool held_ = false;
};

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The file operations queued for the next restart: each file, and where it goes (empty: deleted).
std::vector<std::pair<std::wstring, std::wstring>> PendingRenames() {
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                     nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return {};
    std::wstring data(bytes / sizeof(wchar_t) + 2, L'\0');
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                     nullptr, data.data(), &bytes) != ERROR_SUCCESS)
        return {};
    std::vector<std::wstring> names;
    for (size_t at = 0; at < data.size() && data[at];) {
        const size_t end = data.find(L'\0', at);
        names.push_back(data.substr(at, end - at));
        at = end + 1;
        // A deletion's empty target ends in a second zero that is not the list's end.
        if (names.size() % 2 == 1 && at < data.size() && data[at] == 0) {
            names.push_back(L"");
            ++at;
        }
    }
    auto plain = [](std::wstring name) { return name.rfind(L"\\??\\", 0) == 0 ? name.substr(4) : name; };
    std::vector<std::pair<std::wstring, std::wstring>> renames;
    for (size_t i = 0; i + 1 < names.size(); i += 2)
        renames.emplace_back(plain(names[i]), names[i + 1].empty() ? L"" : plain(names[i + 1]));
    return renames;
}

// What Windows does with the queue at its next start: moves or deletes each file (a folder only
// when it is empty), in order, then forgets the queue.
void Restart() {
    for (const auto& [from, to] : PendingRenames()) {
        if (!to.empty())
            MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
        else if (!DeleteFileW(from.c_str()))
            RemoveDirectoryW(from.c_str());
    }
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations");
}

// Files queued for deletion at the restart must be copies renamed aside (name.N.old) or folders:
// a queued korvella.dll would delete whatever is installed under that name by then.
void ExpectOnlyRenamedCopiesQueued() {
    for (const auto& [from, to] : PendingRenames()) {
        const std::string name = Utf8(from);
        SCOPED_TRACE(name);
        EXPECT_TRUE(to.empty());
        const DWORD attributes = GetFileAttributesW(from.c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_TRUE(folder || (name.size() > 4 && name.compare(name.size() - 4, 4, ".old") == 0 &&
                               name.find("korvella.dll.") != std::string::npos));
    }
}

// The DLLs the file manager holds: the 32-bit one, and the 64-bit one on 64-bit Windows.
std::vector<std::unique_ptr<HeldDll>> HoldExtension(const std::string& dir) {
    std::vector<std::unique_ptr<HeldDll>> held;
    held.push_back(std::make_unique<HeldDll>(dir + "\\korvella.dll"));
    if (Is64BitWindows()) held.push_back(std::make_unique<HeldDll>(dir + "\\x64\\korvella.dll"));
    for (const auto& one : held) EXPECT_TRUE(one->held());
    return held;
}

void ExpectInstalled(const std::string& dir) {
    for (const char* file : {"korvella.exe", "korvella-probe.exe", "ffmpeg.exe", "MediaInfo.dll", "korvella.chm", "korvella.dll",
                             "THIRD-PARTY-NOTICES.txt", "uninstall.exe"})
        EXPECT_TRUE(Exists(dir + "\\" + file)) << file;
    EXPECT_EQ(Exists(dir + "\\x64\\korvella.dll"), Is64BitWindows());
    EXPECT_TRUE(Exists(KnownFolder(CSIDL_COMMON_PROGRAMS) + "\\Korvella.lnk"));

    const HKEY hklm = HKEY_LOCAL_MACHINE;
    EXPECT_EQ(Text(hklm, kUninstallKey, "DisplayName"), "Korvella");
    EXPECT_EQ(Text(hklm, kUninstallKey, "DisplayVersion"), KORVELLA_VERSION_TEXT);
    EXPECT_EQ(Text(hklm, kUninstallKey, "Publisher"), "Quorvane");
    EXPECT_EQ(Text(hklm, kUninstallKey, "InstallLocation"), dir);
    EXPECT_EQ(Text(hklm, kUninstallKey, "DisplayIcon"), dir + "\\korvella.exe,0");
    EXPECT_EQ(Text(hklm, kUninstallKey, "UninstallString"), "\"" + dir + "\\uninstall.exe\"");
    EXPECT_EQ(Text(hklm, kUninstallKey, "QuietUninstallString"), "\"" + dir + "\\uninstall.exe\" /S");
    EXPECT_EQ(Number(hklm, kUninstallKey, "NoModify"), 1u);
    EXPECT_EQ(Number(hklm, kUninstallKey, "NoRepair"), 1u);
    EXPECT_GT(Number(hklm, kUninstallKey, "EstimatedSize").value_or(0), 10000u);  // KiB

    EXPECT_NE(InstallLog(dir).find("The context-menu entry is registered (32-bit)."), std::string::npos)
        << InstallLog(dir);
    EXPECT_EQ(RegisteredDll(KEY_WOW64_32KEY), dir + "\\korvella.dll");
    if (Is64BitWindows()) {
        EXPECT_EQ(RegisteredDll(KEY_WOW64_64KEY), dir + "\\x64\\korvella.dll");
    }
}

void CloseWindowOf(Program& program) {
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

}  // namespace

TEST(Installer, InstallsSilentlyWorksUpgradesInPlaceAndUninstallsLeavingOnlyTheSettings) {
    const std::string dir = InstallFolder();
    ASSERT_FALSE(Exists(dir)) << "the prefix is not fresh";
    Settings::Remove();

    ASSERT_EQ(RunToEnd("\"" + SetupExe() + "\" /S"), 0u);
    {
        SCOPED_TRACE("first install");
        ExpectInstalled(dir);
    }

    {
        SCOPED_TRACE("the installed program converts a clip without a click");
        const std::string out = EmptyFolder("installer\\out");
        Settings::Set("output", out);
        Settings::Set("askoverwrite", 0);
        const std::string exe = dir + "\\korvella.exe";
        std::string command = "\"" + exe + "\" /AUTOMATE \"" + TestData("clip20.flv") + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        Program program(Program::Started{}, exe);
        ASSERT_TRUE(program.Main());
        EXPECT_TRUE(Wait([&] { return program.Rows() == 1 && program.Cell(0, 4) == "Done!"; })) << program.Cell(0, 4);
        EXPECT_TRUE(Exists(out + "\\clip20.mp3"));
        CloseWindowOf(program);
    }

    {
        SCOPED_TRACE("the installed context-menu entry starts the installed program");
        // The program beside the extension counts, not a stored folder it has left.
        Settings::Set("path", "C:\\Korvella that moved away\\");
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        {
            // Created through the registration, as the file manager does: the installed DLL.
            ComPtr<IContextMenu> handler;
            ASSERT_EQ(CoCreateInstance(HandlerClsid(), nullptr, CLSCTX_INPROC_SERVER, IID_IContextMenu,
                                       handler.put_void()),
                      S_OK);
            const std::string clips = EmptyFolder("installer\\clips");
            ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), (clips + "\\song.flv").c_str(), FALSE));
            ComPtr<IDataObject> data = ShellDataObject(Wide(clips), {L"song.flv"});
            ASSERT_EQ(InitializeHandler(handler.get(), data.get()), S_OK);
            HMENU menu = CreatePopupMenu();
            EXPECT_EQ(handler->QueryContextMenu(menu, 0, 1, 0x7fff, CMF_NORMAL), 1);
            CMINVOKECOMMANDINFO info{};
            info.cbSize = sizeof info;
            info.nShow = SW_SHOWNORMAL;
            EXPECT_EQ(handler->InvokeCommand(&info), S_OK);
            DestroyMenu(menu);

            Program program(Program::Started{}, dir + "\\korvella.exe");
            ASSERT_TRUE(program.Main());
            EXPECT_TRUE(Wait([&] { return program.Rows() == 1; }));
            EXPECT_EQ(program.Cell(0, 0), "song");
            CloseWindowOf(program);
        }
        CoUninitialize();
    }

    ASSERT_EQ(RunToEnd("\"" + SetupExe() + "\" /S"), 0u);
    {
        SCOPED_TRACE("install over the first");
        ExpectInstalled(dir);
    }

    // The uninstaller runs from a copy of itself and returns at once; its copy does the work, and
    // removes the folder before the Start menu entry and the uninstall key: wait for its last step.
    ASSERT_EQ(RunToEnd("\"" + dir + "\\uninstall.exe\" /S"), 0u);
    Wait([&] { return !Exists(dir) && !KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey); });
    {
        SCOPED_TRACE("silent uninstall");
        EXPECT_FALSE(Exists(dir));
        EXPECT_FALSE(Exists(KnownFolder(CSIDL_COMMON_PROGRAMS) + "\\Korvella.lnk"));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(), view));
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\korvella", view));
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers\\korvella", view));
        }
        // Silent: the settings stay, for a later install.
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kProgramKey));
        EXPECT_EQ(Settings::Text("output"), TestData("installer\\out"));
    }
}

// The installer's pages up to the finish page and through it: what the finish page offers.
struct FinishPage {
    bool reached = false;
    bool offersRestart = false;
    bool offersRun = false;
};

BOOL CALLBACK AddText(HWND child, LPARAM all) {
    char text[256] = "";
    GetWindowTextA(child, text, sizeof text);
    for (const char* c = text; *c; ++c)
        if (*c != '&') *reinterpret_cast<std::string*>(all) += *c;
    *reinterpret_cast<std::string*>(all) += '\n';
    return TRUE;
}

// Every text of a window's descendants, without the accelerator marks.
std::string Texts(HWND window) {
    std::string texts;
    EnumChildWindows(window, AddText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// The installer's wizard window: a visible top-level window of the process with a Next button.
BOOL CALLBACK FindWizard(HWND top, LPARAM param) {
    auto& [id, found] = *reinterpret_cast<std::pair<DWORD, HWND>*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(top, &owner);
    if (owner == id && IsWindowVisible(top) && GetDlgItem(top, IDOK)) found = top;
    return found ? FALSE : TRUE;
}

// Clicks Next on every page, and Finish on the finish page with its "Run" box as it is.
FinishPage InstallThroughThePages() {
    FinishPage finish;
    std::string line = "\"" + SetupExe() + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return finish;
    korvella::win::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    HWND window = nullptr;
    Wait([&] {
        std::pair<DWORD, HWND> search{pi.dwProcessId, nullptr};
        EnumWindows(FindWizard, reinterpret_cast<LPARAM>(&search));
        window = search.second;
        return window != nullptr;
    });
    HWND page = nullptr;
    for (int step = 0; window && step < 10 && !finish.reached; ++step) {
        // The next page is up, and done with its work (the files page enables Next at its end).
        EXPECT_TRUE(Wait([&] {
            HWND now = FindWindowExA(window, nullptr, "#32770", nullptr);
            HWND next = GetDlgItem(window, IDOK);
            return now && now != page && next && IsWindowEnabled(next);
        }, 180000)) << Texts(window);
        page = FindWindowExA(window, nullptr, "#32770", nullptr);
        char next[64] = "";
        GetDlgItemTextA(window, IDOK, next, sizeof next);
        if (std::string(next) == "&Finish") {
            finish.reached = true;
            // The page fills in its choices once it is shown: a restart's, or the "Run" box.
            std::string texts;
            Wait([&] {
                texts = Texts(window);
                return texts.find("Reboot now") != std::string::npos || texts.find("Run Korvella") != std::string::npos;
            });
            finish.offersRestart = texts.find("Reboot now") != std::string::npos;
            finish.offersRun = texts.find("Run Korvella") != std::string::npos;
        }
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
    }
    EXPECT_EQ(WaitForSingleObject(process.get(), 120000), WAIT_OBJECT_0);
    return finish;
}

// An install over an install while the file manager holds the extension, twice before a restart
// (the file manager then holds the renamed DLL and the one the first upgrade placed): both
// succeed, the finish page offers to start Korvella, not a restart, and after the restart the
// extension is still installed. The finish page's "Run" starts the installed program.
TEST(Installer, UpgradesWhileTheExtensionIsHeldSucceedAndNeedNoRestart) {
    const std::string dir = InstallFolder();
    Restart();
    ASSERT_EQ(RunToEnd("\"" + SetupExe() + "\" /S"), 0u);
    auto held = HoldExtension(dir);
    ASSERT_EQ(RunToEnd("\"" + SetupExe() + "\" /S"), 0u);
    {
        SCOPED_TRACE("first upgrade");
        ExpectInstalled(dir);
        ExpectOnlyRenamedCopiesQueued();
    }
    for (auto& one : HoldExtension(dir)) held.push_back(std::move(one));  // the file manager loads the new one

    const FinishPage finish = InstallThroughThePages();
    {
        SCOPED_TRACE("second upgrade, through the pages");
        EXPECT_TRUE(finish.reached);
        EXPECT_FALSE(finish.offersRestart);
        EXPECT_TRUE(finish.offersRun);
        ExpectInstalled(dir);
        ExpectOnlyRenamedCopiesQueued();
        Program started(Program::Started{}, dir + "\\korvella.exe");
        ASSERT_TRUE(started.Main()) << "Run on the finish page started nothing";
        CloseWindowOf(started);
    }
    held.clear();
    Restart();
    SCOPED_TRACE("after the restart");
    ExpectInstalled(dir);
}

// An uninstall while the file manager holds the extension, then an install before the restart
// (a "reinstall"): the restart must not take the new install's DLLs. Run in place (_?=), the
// uninstaller returns when it is done, with its own exit code.
TEST(Installer, AReinstallBeforeTheRestartKeepsItsExtensionAfterTheRestart) {
    const std::string dir = InstallFolder();
    Restart();
    ASSERT_EQ(RunToEnd("\"" + SetupExe() + "\" /S"), 0u);
    {
        auto held = HoldExtension(dir);
        ASSERT_EQ(RunToEnd("\"" + dir + "\\uninstall.exe\" /S _?=" + dir), 0u);
        {
            SCOPED_TRACE("uninstalled while held");
            EXPECT_FALSE(Exists(dir + "\\korvella.exe"));
            EXPECT_FALSE(Exists(dir + "\\korvella.dll"));
            EXPECT_FALSE(Exists(dir + "\\install.log"));
            EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
            EXPECT_FALSE(PendingRenames().empty());
            ExpectOnlyRenamedCopiesQueued();
        }
        ASSERT_EQ(RunToEnd("\"" + SetupExe() + "\" /S"), 0u);
        SCOPED_TRACE("installed again");
        ExpectInstalled(dir);
        ExpectOnlyRenamedCopiesQueued();
    }
    Restart();
    SCOPED_TRACE("after the restart");
    ExpectInstalled(dir);
}

// Only korvella.exe itself stops a silent install (exit code 2, nothing changed): a window of
// another program that has the main window's class name does not.
TEST(Installer, OnlyARunningKorvellaStopsASilentInstall) {
    const std::string target = "C:\\Korvella beside another";
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA unrelatedClass{};
    unrelatedClass.lpfnWndProc = DefWindowProcA;
    unrelatedClass.hInstance = instance;
    unrelatedClass.lpszClassName = "Tmainform";
    ASSERT_TRUE(RegisterClassA(&unrelatedClass));
    for (const bool korvella : {false, true}) {
        SCOPED_TRACE(korvella ? "korvella.exe runs" : "another program's Tmainform window is open");
        const bool listed = KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey);
        std::optional<Program> running;
        HWND unrelated = nullptr;
        if (korvella) {
            running.emplace();  // the build's own korvella.exe
            ASSERT_TRUE(running->Main());
        } else {
            unrelated = CreateWindowA("Tmainform", "Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                      nullptr, nullptr, instance, nullptr);
            ASSERT_TRUE(unrelated);
        }
        EXPECT_EQ(RunToEnd("\"" + SetupExe() + "\" /S /D=" + target), korvella ? 2u : 0u);
        EXPECT_EQ(Exists(target + "\\korvella.exe"), !korvella);
        if (running) CloseWindowOf(*running);
        if (unrelated) DestroyWindow(unrelated);
        if (korvella) {
            EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), listed);
        } else {
            EXPECT_EQ(RunToEnd("\"" + target + "\\uninstall.exe\" /S _?=" + target), 0u);
            EXPECT_FALSE(Exists(target + "\\korvella.exe"));
            DeleteFileA((target + "\\uninstall.exe").c_str());
            RemoveDirectoryA(target.c_str());
        }
    }
    UnregisterClassA("Tmainform", instance);
}

// A registration that fails (here: the class key is volatile, so the lasting InprocServer32 key
// cannot be made below it) ends a silent install with exit code 3, and the log says which.
TEST(Installer, AFailedRegistrationEndsWithItsOwnCodeAndIsLogged) {
    const std::string dir = InstallFolder();
    HKEY classes = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &classes), ERROR_SUCCESS);
    const std::string classKey = ClassKey().substr(6);  // below CLSID
    RegDeleteTreeA(classes, classKey.c_str());
    HKEY blocker = nullptr;
    ASSERT_EQ(RegCreateKeyExA(classes, classKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &blocker, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(blocker);

    EXPECT_EQ(RunToEnd("\"" + SetupExe() + "\" /S"), 3u);
    EXPECT_TRUE(Exists(dir + "\\korvella.exe"));
    const std::string log = InstallLog(dir);
    EXPECT_NE(log.find("The context-menu entry could not be registered (32-bit)"), std::string::npos) << log;
    EXPECT_EQ(log.find("The context-menu entry is registered (32-bit)"), std::string::npos) << log;

    RegDeleteTreeA(classes, classKey.c_str());
    RegCloseKey(classes);
    EXPECT_EQ(RunToEnd("\"" + SetupExe() + "\" /S"), 0u);
    ExpectInstalled(dir);
}
