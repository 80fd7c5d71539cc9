// libFuzzer target: arbitrary version texts through IsNewerVersion and IsWebAddress. Besides
// crashes and sanitizer reports it checks what must hold for any pair of versions.
#include "update/version_compare.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvella::update;

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The input holds both versions, split at the first newline.
    const size_t split = input.find('\n');
    const std::string_view remote = input.substr(0, split);
    const std::string_view current = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

    try {
        const bool newer = IsNewerVersion(remote, current);
        Check(!IsNewerVersion(remote, remote));  // never newer than itself
        if (newer) Check(!IsNewerVersion(current, remote));  // the order is strict
    } catch (const EVersionError&) {
        // Not four integer fields: the check ends without a message.
    }
    const bool web = IsWebAddress(input);
    if (web) Check(input.size() > 7 && (input[0] == 'h' || input[0] == 'H'));
    return 0;
}
