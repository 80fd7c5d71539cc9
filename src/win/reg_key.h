#pragma once
// Move-only owner of an open registry key (HKEY); closes it in its destructor. And the one way
// text values are written under a key that may not exist yet.
#include <windows.h>

#include <string>
#include <utility>

#include "win/text.h"

namespace korvella::win {

class UniqueKey {
public:
    UniqueKey() = default;
    explicit UniqueKey(HKEY key) : key_(key) {}
    UniqueKey(const UniqueKey&) = delete;
    UniqueKey& operator=(const UniqueKey&) = delete;
    UniqueKey(UniqueKey&& other) noexcept : key_(other.release()) {}
    UniqueKey& operator=(UniqueKey&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueKey() { reset(); }

    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }
    HKEY release() { return std::exchange(key_, nullptr); }
    void reset(HKEY key = nullptr) {
        if (key_) RegCloseKey(key_);
        key_ = key;
    }

private:
    HKEY key_ = nullptr;
};

// Creates `key` under `root` where it is missing and sets its value `name` (empty: the default
// value) to the UTF-8 text `data`, as REG_SZ. `access` adds a registry view (KEY_WOW64_*).
inline LONG WriteTextValue(HKEY root, const std::string& key, const std::string& name, const std::string& data,
                           REGSAM access = 0) {
    HKEY created = nullptr;
    LONG status = RegCreateKeyExW(root, Utf8ToWide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE | access, nullptr, &created, nullptr);
    if (status != ERROR_SUCCESS) return status;
    const UniqueKey owner(created);
    const std::wstring text = Utf8ToWide(data);
    return RegSetValueExW(created, name.empty() ? nullptr : Utf8ToWide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace korvella::win
