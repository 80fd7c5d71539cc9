// The context menu for one user: a portable folder's korvella.exe /REGISTER writes the
// extension's keys under the current user's classes only, the file manager then finds and
// loads the folder's own build of korvella.dll for an .flv file, and /UNREGISTER leaves the
// user's classes as they were. Serial: the keys are the user's and the machine's.
#include "shell_host.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <set>

namespace korvella::test {
namespace {

constexpr wchar_t kClsid[] = L"{9851930A-411E-4D40-94DD-23FA3A84E57D}";
constexpr wchar_t kUserClasses[] = L"Software\\Classes";
constexpr wchar_t kServerKey[] = L"CLSID\\{9851930A-411E-4D40-94DD-23FA3A84E57D}\\InprocServer32";

// Every key under root\path, in both registry views, with the values each holds.
void Collect(HKEY root, const std::wstring& path, REGSAM view, std::set<std::wstring>& keys) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return;
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD length = 512;
        if (RegEnumKeyExW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        BYTE data[4096];
        DWORD length = 512, size = sizeof data, type = 0;
        if (RegEnumValueW(opened, i, name, &length, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        keys.insert(path + L" : " + name + L" = " +
                    (type == REG_SZ ? std::wstring(reinterpret_cast<wchar_t*>(data), size / sizeof(wchar_t))
                                    : std::to_wstring(type)));
    }
    RegCloseKey(opened);
    keys.insert(path);
    for (const std::wstring& child : children) Collect(root, path + L"\\" + child, view, keys);
}
std::set<std::wstring> Snapshot(HKEY root, const std::wstring& path) {
    std::set<std::wstring> keys;
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) Collect(root, path, view, keys);
    return keys;
}
// The machine's entries of the extension, which a user's registration must not touch.
std::set<std::wstring> MachineEntries() {
    std::set<std::wstring> keys;
    for (const wchar_t* key : {L"Software\\Classes\\CLSID\\{9851930A-411E-4D40-94DD-23FA3A84E57D}",
                               L"Software\\Classes\\*\\shellex\\ContextMenuHandlers\\korvella",
                               L"Software\\Classes\\folder\\shellex\\ContextMenuHandlers\\korvella"}) {
        const std::set<std::wstring> found = Snapshot(HKEY_LOCAL_MACHINE, key);
        keys.insert(found.begin(), found.end());
    }
    return keys;
}

std::wstring UserValue(const std::wstring& key, REGSAM view) {
    wchar_t buffer[2048];
    DWORD bytes = sizeof buffer;
    HKEY opened = nullptr;
    const std::wstring path = std::wstring(kUserClasses) + L"\\" + key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
        return L"<missing>";
    const LONG status = RegGetValueW(opened, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, buffer, &bytes);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? buffer : L"<missing>";
}

// A class key's default value as Windows finds it under HKEY_CLASSES_ROOT: the user's own
// classes first, then the machine's.
std::wstring ClassesValue(const std::wstring& key) {
    const std::wstring user = UserValue(key, 0);
    if (user != L"<missing>") return user;
    wchar_t buffer[2048];
    DWORD bytes = sizeof buffer;
    const std::wstring path = std::wstring(kUserClasses) + L"\\" + key;
    return RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &bytes) ==
                   ERROR_SUCCESS
               ? buffer
               : L"<missing>";
}

// The machine type a DLL is built for, from its PE header.
WORD MachineOf(const std::wstring& dll) {
    HANDLE h = CreateFileW(dll.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    BYTE header[4096] = {};
    DWORD got = 0;
    ReadFile(h, header, sizeof header, &got, nullptr);
    CloseHandle(h);
    const LONG pe = *reinterpret_cast<LONG*>(header + 0x3C);
    if (pe < 0 || pe + 6 > static_cast<LONG>(got)) return 0;
    return *reinterpret_cast<WORD*>(header + pe + 4);
}

DWORD RunProgram(const std::wstring& exe, const wchar_t* arguments) {
    std::wstring line = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return static_cast<DWORD>(-1);
    DWORD code = static_cast<DWORD>(-2);
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// A portable folder: the program (with the library it needs to start), both builds of the extension and its settings file.
struct PortableFolder {
    TempFolder folder{L"korvella portable"};
    std::wstring exe, dll32, dll64;
    PortableFolder() {
        exe = folder.path() + L"\\korvella.exe";
        dll32 = folder.path() + L"\\korvella.dll";
        dll64 = folder.Folder(L"x64") + L"\\korvella.dll";
        CopyFileW(Wide(DistFile("korvella.exe")).c_str(), exe.c_str(), FALSE);
        CopyFileW(Wide(DistFile("MediaInfo.dll")).c_str(), (folder.path() + L"\\MediaInfo.dll").c_str(), FALSE);
        CopyFileW(Wide(DistFile("korvella.dll")).c_str(), dll32.c_str(), FALSE);
        CopyFileW(Wide(DistFile("x64\\korvella.dll")).c_str(), dll64.c_str(), FALSE);
        folder.File(L"korvella.ini", "[Settings]\r\n");
        folder.File(L"clip.flv");
    }
};

}  // namespace

TEST(UserRegistration, RegisterWritesOnlyTheUsersClassesAndTheFileManagerLoadsTheFoldersBuild) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        const PortableFolder portable;
        RunProgram(portable.exe, L"/UNREGISTER");  // nothing of an earlier run
        HKEY classes = nullptr;  // always there on Windows; a fresh Wine prefix may lack it
        RegCreateKeyExW(HKEY_CURRENT_USER, kUserClasses, 0, nullptr, 0, KEY_READ, nullptr, &classes, nullptr);
        RegCloseKey(classes);
        const std::set<std::wstring> userBefore = Snapshot(HKEY_CURRENT_USER, kUserClasses);
        const std::set<std::wstring> machineBefore = MachineEntries();

        ASSERT_EQ(RunProgram(portable.exe, L"/REGISTER"), 0u);
        EXPECT_EQ(MachineEntries(), machineBefore);
        const std::set<std::wstring> userAfter = Snapshot(HKEY_CURRENT_USER, kUserClasses);
        for (const std::wstring& key : userBefore) EXPECT_TRUE(userAfter.count(key)) << Utf8(key);
        for (const wchar_t* handler :
             {L"*\\shellex\\ContextMenuHandlers\\korvella", L"folder\\shellex\\ContextMenuHandlers\\korvella"})
            EXPECT_EQ(UserValue(handler, 0), kClsid);
        // The 64-bit file manager's view names the 64-bit build; the 32-bit view, where the system
        // keeps one apart, the 32-bit build.
        const std::wstring in64 = UserValue(kServerKey, KEY_WOW64_64KEY);
        EXPECT_EQ(in64, portable.dll64);
        EXPECT_EQ(MachineOf(in64), IMAGE_FILE_MACHINE_AMD64);
        const std::wstring in32 = UserValue(kServerKey, KEY_WOW64_32KEY);
        EXPECT_TRUE(in32 == portable.dll32 || in32 == in64) << Utf8(in32);

#ifdef _WIN64
        // As the file manager asks for a selected .flv file: the handler's class from the file
        // handler key, its server from the class key, looked up the way Windows merges the
        // user's classes over the machine's (Wine 8's HKEY_CLASSES_ROOT shows only the machine's).
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromString(ClassesValue(L"*\\shellex\\ContextMenuHandlers\\korvella").c_str(), &clsid), S_OK);
        const std::wstring server = ClassesValue(L"CLSID\\" + ClassesValue(L"*\\shellex\\ContextMenuHandlers\\korvella") +
                                                 L"\\InprocServer32");
        EXPECT_EQ(server, portable.dll64);
        {
            ShellExtension extension(server);
            ComPtr<IClassFactory> factory;
            ASSERT_EQ(extension.GetClassObject(clsid, IID_IClassFactory, factory.put_void()), S_OK);
            ComPtr<IContextMenu> handler;
            ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, handler.put_void()), S_OK);
            ASSERT_EQ(InitializeHandler(handler.get(), ShellDataObject(portable.folder.path(), {L"clip.flv"}).get()),
                      S_OK);
            const HMENU menu = CreatePopupMenu();
            ASSERT_TRUE(SUCCEEDED(handler->QueryContextMenu(menu, 0, 100, 200, 0)));
            char text[256] = "";
            GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, "Convert To MP3...");
            DestroyMenu(menu);
        }
#endif

        ASSERT_EQ(RunProgram(portable.exe, L"/UNREGISTER"), 0u);
        EXPECT_EQ(Snapshot(HKEY_CURRENT_USER, kUserClasses), userBefore);
        EXPECT_EQ(MachineEntries(), machineBefore);
    }
    CoUninitialize();
}

}  // namespace korvella::test
