/*
 * Builds the error messages the stores share and implements MemoryKeyStore, which keeps each value
 * as a string or an int32_t under its name. A read of an absent name gives nullopt, and a read of
 * the other type throws ERegistryError, as a registry value of the wrong type does.
 */
#include "settings/key_store.h"

#include <algorithm>
#include <cctype>

namespace korvella::settings {

namespace {
// Example: InvalidDataType("jobs") gives: Invalid data type for 'jobs'.
std::string Quoted(const char* text, std::string_view name) {
    return std::string(text) + " '" + std::string(name) + "'";
}
}  // namespace

std::string InvalidDataType(std::string_view name) { return Quoted("Invalid data type for", name); }
std::string FailedToGet(std::string_view name) { return Quoted("Failed to get data for", name); }
std::string FailedToSet(std::string_view name) { return Quoted("Failed to set data for", name); }

// Compares lower-cased bytes, so two names that differ only in case are equivalent under this
// ordering.
bool MemoryKeyStore::LessNoCase::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

const MemoryKeyStore::Value* MemoryKeyStore::Find(std::string_view name) const {
    auto it = values_.find(std::string(name));
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<std::string> MemoryKeyStore::ReadText(std::string_view name) {
    const Value* v = Find(name);
    if (!v) return std::nullopt;
    if (auto* text = std::get_if<std::string>(v)) return *text;
    throw ERegistryError(InvalidDataType(name));
}

std::optional<int32_t> MemoryKeyStore::ReadInteger(std::string_view name) {
    const Value* v = Find(name);
    if (!v) return std::nullopt;
    if (auto* number = std::get_if<int32_t>(v)) return *number;
    throw ERegistryError(InvalidDataType(name));
}

void MemoryKeyStore::WriteText(std::string_view name, std::string_view value) {
    // insert_or_assign replaces a value of either type, so writing an integer over a text makes a
    // later ReadText throw InvalidDataType.
    values_.insert_or_assign(std::string(name), Value(std::string(value)));
}

void MemoryKeyStore::WriteInteger(std::string_view name, int32_t value) {
    values_.insert_or_assign(std::string(name), Value(value));
}

}  // namespace korvella::settings
