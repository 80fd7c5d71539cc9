#include "shellext/registration.h"

#include "shellext/module.h"
#include "shellext/registration_entries.h"
#include "win/reg_key.h"
#include "win/text.h"

#include <stdexcept>
#include <string>

namespace korvella::shellext {
namespace {

using win::Utf8ToWide;
using win::WideToUtf8;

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
    const std::wstring module = ModuleFileName();
    if (module.empty()) throw std::runtime_error("Error creating system registry entry");
    std::string path = WideToUtf8(module);
    return path.find(' ') == std::string::npos ? path : WideToUtf8(ShortPathName(Utf8ToWide(path)));
}

void Write(const RegistryEntry& entry) {
    const HKEY root = entry.hive == Hive::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
    if (win::WriteTextValue(root, entry.key, entry.valueName, entry.data) != ERROR_SUCCESS)
        throw std::runtime_error("Error creating system registry entry");
}

// Whether either registry view still registers the class: the other build (32- or 64-bit)
// may be registered beside this one. Where there is only one view, both flags are ignored and
// the same view is asked twice.
bool RegisteredInAnyView() {
    const std::wstring server = Utf8ToWide(ServerKey());
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, server.c_str(), 0, KEY_QUERY_VALUE | view, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            return true;
        }
    }
    return false;
}

}  // namespace

void ApplyRegistration(bool doRegister) {
    if (doRegister) {
        // Every supported Windows is of the NT family, so the approval entry is always written.
        for (const RegistryEntry& entry : RegistrationEntries(ModuleRegistryPath())) Write(entry);
    } else {
        // A missing key is fine. The shared handler keys go last, and only when no build
        // is left that needs them.
        for (const std::string& key : ClassKeys()) RegDeleteKeyW(HKEY_CLASSES_ROOT, Utf8ToWide(key).c_str());
        if (RegisteredInAnyView()) return;
        for (const std::string& key : SharedHandlerKeys())
            RegDeleteKeyW(HKEY_CLASSES_ROOT, Utf8ToWide(key).c_str());
    }
}

}  // namespace korvella::shellext
