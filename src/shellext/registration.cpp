#include "shellext/registration.h"

#include "shellext/module.h"
#include "shellext/registration_entries.h"
#include "win/text.h"

#include <stdexcept>
#include <string>

namespace korvella::shellext {
namespace {

using win::Utf8ToWide;
using win::WideToUtf8;

std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(ModuleInstance(), path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) throw std::runtime_error("Error creating system registry entry");
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut off: try again with room for a long path
    }
}

std::wstring ShortPathName(const std::wstring& path) {
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return path;  // no short names here: the long form is the only one
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), size);
    if (length == 0 || length >= size) return path;
    shortPath.resize(length);
    return shortPath;
}

// The shell reads InprocServer32 as a command-free path; a blank is avoided by the short form.
std::string ModuleRegistryPath() {
    std::string path = WideToUtf8(ModuleFileName());
    return path.find(' ') == std::string::npos ? path : WideToUtf8(ShortPathName(Utf8ToWide(path)));
}

void Write(const RegistryEntry& entry) {
    const HKEY root = entry.hive == Hive::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(root, Utf8ToWide(entry.key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const std::wstring data = Utf8ToWide(entry.data);
        status = RegSetValueExW(key, entry.valueName.empty() ? nullptr : Utf8ToWide(entry.valueName).c_str(), 0,
                                REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) throw std::runtime_error("Error creating system registry entry");
}

}  // namespace

void ApplyRegistration(bool doRegister) {
    if (doRegister) {
        // Every supported Windows is of the NT family, so the approval entry is always written.
        for (const RegistryEntry& entry : RegistrationEntries(ModuleRegistryPath())) Write(entry);
    } else {
        for (const std::string& key : UnregistrationKeys())
            RegDeleteKeyW(HKEY_CLASSES_ROOT, Utf8ToWide(key).c_str());  // a missing key is fine
    }
}

}  // namespace korvella::shellext
