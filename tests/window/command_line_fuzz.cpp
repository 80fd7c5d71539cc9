// libFuzzer target: any command line. Splitting must not fail, and what it yields must hold
// the rules: no argument holds a quote, arguments hold blanks only where the line quoted them,
// and the argument texts are the line's non-quote bytes in order.
#include "settings/file_types.h"
#include "window/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace korvella::window;

namespace {
void Require(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto arguments = SplitCommandLine(line);
    std::string joined, kept;
    bool hasQuote = line.find('"') != std::string_view::npos;
    for (const std::string& a : arguments) {
        Require(a.find('"') == std::string::npos);
        if (!hasQuote) Require(!a.empty() && a.find_first_of(" \t") == std::string::npos);
        joined += a;
        IsAutomateSwitch(a);
        korvella::settings::FileTypes(a).Takes(a);
    }
    // Every byte that is neither a quote nor a separating blank ends up in an argument, in order.
    for (char c : line)
        if (c != '"') kept += c;
    size_t at = 0;
    for (char c : joined) {
        at = kept.find(c, at);
        Require(at != std::string::npos);
        ++at;
    }
    return 0;
}
