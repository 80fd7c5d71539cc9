#pragma once
// The program's settings key in the current user's registry, as end-to-end tests set it up
// before a start of korvella.exe and read it after the window has closed.
#include <windows.h>

#include <string>

namespace korvella::test {

constexpr char kSettingsKey[] = "Software\\Quorvane\\korvella\\Settings";
// The settings key, as the tests set it up before a start.
class Settings {
public:
    static void Remove() { RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey); }
    static void Set(const char* name, const std::string& text) {
        HKEY key = Open();
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
    }
    static void Set(const char* name, DWORD value) {
        HKEY key = Open();
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    static DWORD Number(const char* name) {
        DWORD value = 0xdeadbeef, size = sizeof value;
        RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
        return value;
    }
    // A text value, or empty when it is missing.
    static std::string Text(const char* name) {
        char value[4096] = "";
        DWORD size = sizeof value;
        RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, value, &size);
        return value;
    }
    static DWORD ValueCount() {
        HKEY key = nullptr;
        DWORD count = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(key);
        return count;
    }

private:
    static HKEY Open() {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        return key;
    }
};

}  // namespace korvella::test
