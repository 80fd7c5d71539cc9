#include "update/version_compare.h"

#include <cstdint>
#include <limits>
#include <string>

namespace korvella::update {
namespace {

// One field as a signed 32-bit decimal integer: an optional sign, then digits only.
int32_t FieldValue(std::string_view field) {
    size_t i = 0;
    bool negative = false;
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
        negative = field[0] == '-';
        i = 1;
    }
    if (i == field.size()) throw EVersionError("'" + std::string(field) + "' is not a valid integer value");
    int64_t value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9') throw EVersionError("'" + std::string(field) + "' is not a valid integer value");
        value = value * 10 + (c - '0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            throw EVersionError("'" + std::string(field) + "' is not a valid integer value");
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EVersionError("'" + std::string(field) + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

// The weight of a version with at least four fields. Computed in 64 bits: in 32 bits a
// major number of 2148 or more wraps to a negative weight and a far newer release would
// read as older.
int64_t Weight(std::string_view version) {
    static constexpr int64_t kScale[4] = {1000000, 10000, 100, 1};
    int64_t weight = 0;
    size_t start = 0;
    for (int field = 0; field < 4; ++field) {
        if (start > version.size()) throw EVersionError("'" + std::string(version) + "' has fewer than four fields");
        const size_t dot = version.find('.', start);
        const size_t end = dot == std::string_view::npos ? version.size() : dot;
        weight += kScale[field] * FieldValue(version.substr(start, end - start));
        start = dot == std::string_view::npos ? version.size() + 1 : dot + 1;
    }
    return weight;
}

}  // namespace

bool IsNewerVersion(std::string_view remote, std::string_view current) {
    if (remote.find('.') == std::string_view::npos) return false;
    if (current.find('.') == std::string_view::npos) return false;
    const int64_t remoteWeight = Weight(remote);
    return Weight(current) < remoteWeight;
}

bool IsWebAddress(std::string_view address) {
    auto startsWith = [&](std::string_view prefix) {
        if (address.size() <= prefix.size()) return false;  // a host must follow
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = address[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    // Control characters never belong in an address handed to the shell.
    for (const char c : address)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace korvella::update
