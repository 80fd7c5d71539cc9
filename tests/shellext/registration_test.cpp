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

// A string value, or "<missing>".
std::wstring Value(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t buffer[2048];
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) return L"<missing>";
    return buffer;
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
