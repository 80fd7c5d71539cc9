#pragma once
// The settings KeyStore over one open registry key: texts as REG_SZ, integers as REG_DWORD.
#include "settings/key_store.h"
#include "win/reg_key.h"

namespace korvella::settings {

class RegistryKeyStore : public KeyStore {
public:
    explicit RegistryKeyStore(HKEY key) : key_(key) {}

    // Accepts REG_SZ and REG_EXPAND_SZ; an expandable text is taken as stored, unexpanded.
    std::optional<std::string> ReadText(std::string_view name) override;
    // Accepts REG_DWORD only.
    std::optional<int32_t> ReadInteger(std::string_view name) override;
    void WriteText(std::string_view name, std::string_view value) override;
    void WriteInteger(std::string_view name, int32_t value) override;

private:
    HKEY key_;  // not owned
};

}  // namespace korvella::settings
