/*
 * Reads and writes named texts and integers of one open registry key through the ANSI registry
 * calls. A missing value reads as nullopt, and every other failure throws ERegistryError. Each
 * read first asks QueryValue for the value's type and size and rejects a wrong type before it
 * fetches the data; text reads loop until the buffer is big enough. Writes create or replace the
 * value as REG_SZ or REG_DWORD.
 */
#include "settings/registry_store.h"

#include <vector>

namespace korvella::settings {

namespace {
// Type and size of a value; false when it does not exist.
bool QueryValue(HKEY key, const std::string& name, DWORD& type, DWORD& size) {
    // With a null data pointer the call only reports the type and the size in bytes, counting any
    // terminator the stored data has.
    LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return false;
    if (rc != ERROR_SUCCESS) throw ERegistryError(FailedToGet(name));
    return true;
}
}  // namespace

std::optional<std::string> RegistryKeyStore::ReadText(std::string_view valueName) {
    const std::string name(valueName);
    DWORD type = 0, size = 0;
    if (!QueryValue(key_, name, type, size)) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryError(InvalidDataType(name));
    std::vector<char> data;
    LONG rc;
    // Each pass offers one byte more than the last reported size; on ERROR_MORE_DATA the call puts
    // the size now needed into size, so the next pass grows the buffer to fit.
    do {  // the value may grow between the two queries
        data.resize(size + 1);
        size = static_cast<DWORD>(data.size());
        rc = RegQueryValueExA(key_, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
    } while (rc == ERROR_MORE_DATA);
    if (rc != ERROR_SUCCESS) throw ERegistryError(FailedToGet(name));
    // Checked again because the value can be replaced with one of another type between the two
    // queries.
    if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryError(InvalidDataType(name));
    // Stored data need not end in a terminator; the text ends at the first one.
    std::string text(data.data(), size);
    // With no terminator, find gives npos and all the data is kept; "ab\0" read as 3 bytes becomes
    // "ab".
    return text.substr(0, text.find('\0'));
}

std::optional<int32_t> RegistryKeyStore::ReadInteger(std::string_view valueName) {
    const std::string name(valueName);
    DWORD type = 0, size = 0;
    if (!QueryValue(key_, name, type, size)) return std::nullopt;
    if (type != REG_DWORD) throw ERegistryError(InvalidDataType(name));
    DWORD value = 0;
    size = sizeof value;
    LONG rc = RegQueryValueExA(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        throw ERegistryError(FailedToGet(name));
    // The bits are kept as they are: 0xFFFFFFFF comes back as -1, which WriteInteger stores the
    // same way.
    return static_cast<int32_t>(value);
}

void RegistryKeyStore::WriteText(std::string_view valueName, std::string_view value) {
    const std::string name(valueName), data(value);
    LONG rc = RegSetValueExA(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1));
    if (rc != ERROR_SUCCESS) throw ERegistryError(FailedToSet(name));
}

void RegistryKeyStore::WriteInteger(std::string_view valueName, int32_t value) {
    const std::string name(valueName);
    DWORD data = static_cast<DWORD>(value);
    LONG rc = RegSetValueExA(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                             sizeof data);
    if (rc != ERROR_SUCCESS) throw ERegistryError(FailedToSet(name));
}

}  // namespace korvella::settings
