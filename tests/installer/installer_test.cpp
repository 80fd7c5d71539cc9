// The installer end to end, in a Wine prefix of its own that nothing was installed into before
// (in_fresh_prefix.sh): silent install, what it places and registers, the installed program and
// context-menu entry at work, an install over the first, and a silent uninstall.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "../shellext/shell_host.h"
#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"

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

    // The installing user's context-menu entry finds the program before its first start.
    EXPECT_EQ(Settings::Text("path"), dir + "\\");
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
        EXPECT_EQ(Settings::Text("path"), dir + "\\");  // the program keeps what the installer wrote
    }

    {
        SCOPED_TRACE("the installed context-menu entry starts the installed program");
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

    // The uninstaller runs from a copy of itself and returns at once; its copy does the work.
    ASSERT_EQ(RunToEnd("\"" + dir + "\\uninstall.exe\" /S"), 0u);
    for (int i = 0; i < 600 && Exists(dir); ++i) Sleep(100);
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

// A running Korvella stops a silent install before it changes anything.
TEST(Installer, SilentInstallWhileTheProgramRunsFailsAndChangesNothing) {
    Program running;  // the build's own korvella.exe: any open Korvella window counts
    ASSERT_TRUE(running.Main());
    const std::string target = "C:\\Korvella while running";
    const bool listed = KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey);
    EXPECT_EQ(RunToEnd("\"" + SetupExe() + "\" /S /D=" + target), 2u);
    EXPECT_FALSE(Exists(target));
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), listed);
    CloseWindowOf(running);
}
