// Registration through the system's own tool: regsvr32 (of the test's bitness) loads
// korvella.dll and calls its DllRegisterServer / DllUnregisterServer; the entries are then
// read back from the real registry. Serial: the keys are machine-wide.
#include "shell_host.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <map>

namespace korvella::test {
namespace {

constexpr wchar_t kClassKey[] = L"CLSID\\{9851930A-411E-4D40-94DD-23FA3A84E57D}";
constexpr wchar_t kServerKey[] = L"CLSID\\{9851930A-411E-4D40-94DD-23FA3A84E57D}\\InprocServer32";
constexpr wchar_t kFileHandlerKey[] = L"*\\shellex\\ContextMenuHandlers\\korvella";
constexpr wchar_t kFolderHandlerKey[] = L"folder\\shellex\\ContextMenuHandlers\\korvella";
constexpr wchar_t kApprovedKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr wchar_t kClsid[] = L"{9851930A-411E-4D40-94DD-23FA3A84E57D}";

DWORD RunRegsvr32(const std::wstring& arguments) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(system) + L"\\regsvr32.exe\" /s " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return static_cast<DWORD>(-1);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// A string value, or "<missing>"; view: KEY_WOW64_32KEY or KEY_WOW64_64KEY, 0 for this
// process's own registry view.
std::wstring Value(HKEY root, const wchar_t* key, const wchar_t* name, REGSAM view = 0) {
    wchar_t buffer[2048];
    DWORD bytes = sizeof buffer;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return L"<missing>";
    const LONG status = RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? buffer : L"<missing>";
}

bool KeyExists(const wchar_t* key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

std::map<std::wstring, std::wstring> Entries() {
    return {
        {L"class", Value(HKEY_CLASSES_ROOT, kClassKey, nullptr)},
        {L"server", Value(HKEY_CLASSES_ROOT, kServerKey, nullptr)},
        {L"threading", Value(HKEY_CLASSES_ROOT, kServerKey, L"ThreadingModel")},
        {L"file handler", Value(HKEY_CLASSES_ROOT, kFileHandlerKey, nullptr)},
        {L"folder handler", Value(HKEY_CLASSES_ROOT, kFolderHandlerKey, nullptr)},
        {L"approved", Value(HKEY_LOCAL_MACHINE, kApprovedKey, kClsid)},
    };
}

std::wstring LongPath(const std::wstring& path) {
    wchar_t buffer[4096];
    const DWORD length = GetLongPathNameW(path.c_str(), buffer, 4096);
    return length ? std::wstring(buffer, length) : path;
}

TEST(Registration, RegisterTwiceThenUnregister) {
    const std::wstring dll = Wide(TestTool("korvella.dll"));
    ASSERT_EQ(dll.find(L' '), std::wstring::npos) << "this case wants a module path without a blank";
    ASSERT_EQ(RunRegsvr32(L"\"" + dll + L"\""), 0u);
    const std::map<std::wstring, std::wstring> expected = {
        {L"class", L"Convert FLV Files To MP3..."},
        {L"server", dll},
        {L"threading", L"Apartment"},
        {L"file handler", kClsid},
        {L"folder handler", kClsid},
        {L"approved", L"Convert FLV Files To MP3..."},
    };
    const auto registered = Entries();
    EXPECT_EQ(registered.size(), expected.size());
    for (const auto& [name, value] : expected) {
        // The module path is as loaded; compare it without regard to letter case.
        if (name == L"server")
            EXPECT_EQ(_wcsicmp(registered.at(name).c_str(), value.c_str()), 0) << Utf8(registered.at(name));
        else
            EXPECT_EQ(registered.at(name), value) << Utf8(name);
    }

    ASSERT_EQ(RunRegsvr32(L"\"" + dll + L"\""), 0u);
    EXPECT_EQ(Entries(), registered);

    ASSERT_EQ(RunRegsvr32(L"/u \"" + dll + L"\""), 0u);
    for (const wchar_t* key : {kFileHandlerKey, kFolderHandlerKey, kServerKey, kClassKey})
        EXPECT_FALSE(KeyExists(key)) << Utf8(key);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kApprovedKey, kClsid), L"Convert FLV Files To MP3...");

    // Unregistering again finds nothing to delete and still succeeds.
    EXPECT_EQ(RunRegsvr32(L"/u \"" + dll + L"\""), 0u);
}

// The 32- and 64-bit builds, each registered in its own registry view: the class keys are
// apart, the handler keys under "*" and "folder" one shared copy. Unregistering either build,
// in either order, leaves the handler keys for the other until it goes too.
TEST(Registration, UnregisteringOneBuildKeepsTheHandlerKeysTheOtherNeeds) {
    const bool is64 = sizeof(void*) == 8;
    const std::wstring own = Wide(TestTool("korvella.dll"));
    // The other build, staged in the product folder (the 64-bit one in its x64 subfolder).
    const std::wstring other = Wide(DistFile(is64 ? "korvella.dll" : "x64\\korvella.dll"));
    ASSERT_NE(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES) << Utf8(other);
    const REGSAM ownView = is64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    const REGSAM otherView = is64 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

    const struct {
        const std::wstring* first;
        REGSAM firstView;
        const std::wstring* second;
        REGSAM secondView;
    } orders[] = {{&own, ownView, &other, otherView}, {&other, otherView, &own, ownView}};
    for (const auto& order : orders) {
        SCOPED_TRACE("first unregistered: " + Utf8(*order.first));
        // regsvr32 hands a module of the other bitness to its twin, as on Windows.
        ASSERT_EQ(RunRegsvr32(L"\"" + own + L"\""), 0u);
        ASSERT_EQ(RunRegsvr32(L"\"" + other + L"\""), 0u);
        EXPECT_EQ(_wcsicmp(Value(HKEY_CLASSES_ROOT, kServerKey, nullptr, ownView).c_str(), own.c_str()), 0);
        EXPECT_EQ(_wcsicmp(Value(HKEY_CLASSES_ROOT, kServerKey, nullptr, otherView).c_str(), other.c_str()), 0);

        ASSERT_EQ(RunRegsvr32(L"/u \"" + *order.first + L"\""), 0u);
        EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kServerKey, nullptr, order.firstView), L"<missing>");
        EXPECT_EQ(_wcsicmp(Value(HKEY_CLASSES_ROOT, kServerKey, nullptr, order.secondView).c_str(),
                           order.second->c_str()), 0);
        // Shared keys are read without a view flag: Wine sends a 64-bit process that asks for
        // the 32-bit view of "*" to a Wow6432Node copy that no registration writes.
        for (const wchar_t* key : {kFileHandlerKey, kFolderHandlerKey})
            EXPECT_EQ(Value(HKEY_CLASSES_ROOT, key, nullptr), kClsid) << Utf8(key);

        ASSERT_EQ(RunRegsvr32(L"/u \"" + *order.second + L"\""), 0u);
        for (const wchar_t* key : {kFileHandlerKey, kFolderHandlerKey})
            EXPECT_EQ(Value(HKEY_CLASSES_ROOT, key, nullptr), L"<missing>") << Utf8(key);
        for (const REGSAM view : {ownView, otherView})
            for (const wchar_t* key : {kServerKey, kClassKey})
                EXPECT_EQ(Value(HKEY_CLASSES_ROOT, key, nullptr, view), L"<missing>") << Utf8(key) << " " << view;
    }
}

TEST(Registration, AModulePathWithABlankIsRegisteredInItsShortForm) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        TempFolder folder(L"korvella shell extension");
        const std::wstring dll = folder.path() + L"\\korvella.dll";
        ASSERT_TRUE(CopyFileW(Wide(TestTool("korvella.dll")).c_str(), dll.c_str(), FALSE));
        ASSERT_EQ(RunRegsvr32(L"\"" + dll + L"\""), 0u);
        const std::wstring server = Value(HKEY_CLASSES_ROOT, kServerKey, nullptr);
        EXPECT_EQ(server.find(L' '), std::wstring::npos) << Utf8(server);
        EXPECT_EQ(_wcsicmp(LongPath(server).c_str(), dll.c_str()), 0) << Utf8(server);
        EXPECT_EQ(RunRegsvr32(L"/u \"" + dll + L"\""), 0u);
    }
    CoUninitialize();
}

}  // namespace
}  // namespace korvella::test
