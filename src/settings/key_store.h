#pragma once
// The typed key-value store the settings record is loaded from and saved to.
// Portable: the registry is one implementation (registry_store.h), MemoryKeyStore another.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace korvella::settings {

// A value that could not be read or written; the message names the value.
class ERegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The three messages, with the value name in place of %s.
std::string InvalidDataType(std::string_view name);  // "Invalid data type for '%s'"
std::string FailedToGet(std::string_view name);      // "Failed to get data for '%s'"
std::string FailedToSet(std::string_view name);      // "Failed to set data for '%s'"

class KeyStore {
public:
    virtual ~KeyStore() = default;
    // nullopt when the value is absent. Throw ERegistryError when the value exists with another
    // type (InvalidDataType) or its data cannot be read (FailedToGet).
    virtual std::optional<std::string> ReadText(std::string_view name) = 0;
    virtual std::optional<int32_t> ReadInteger(std::string_view name) = 0;
    // Create or replace the value with this type; throw ERegistryError (FailedToSet) on failure.
    virtual void WriteText(std::string_view name, std::string_view value) = 0;
    virtual void WriteInteger(std::string_view name, int32_t value) = 0;
};

// A store held in memory. Names compare without regard to case, as registry value names do.
class MemoryKeyStore : public KeyStore {
public:
    using Value = std::variant<std::string, int32_t>;

    std::optional<std::string> ReadText(std::string_view name) override;
    std::optional<int32_t> ReadInteger(std::string_view name) override;
    void WriteText(std::string_view name, std::string_view value) override;
    void WriteInteger(std::string_view name, int32_t value) override;

    // What is stored under name, if anything.
    const Value* Find(std::string_view name) const;
    size_t Size() const { return values_.size(); }

private:
    struct LessNoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, Value, LessNoCase> values_;
};

}  // namespace korvella::settings
