// libFuzzer target: arbitrary media-library answers through TextBefore, ValueToInt and
// ValueToFloat. Besides crashes and sanitizer reports it checks what must hold for any answer.
#include "media/media_values.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace korvella::media;

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (std::string_view marker : {".", "/", " / "}) {
        std::string_view before = TextBefore(marker, text);
        Check(text.substr(0, before.size()) == before);  // a prefix of the text
        Check(before.find(marker) == std::string_view::npos);
    }

    // A number is a number whatever the fallback; the fallback is only for "no number".
    const int64_t i1 = ValueToInt(text, -1), i2 = ValueToInt(text, 7);
    Check(i1 == i2 || (i1 == -1 && i2 == 7));
    if (i1 == i2) Check(ValueToInt(std::to_string(i1), 0) == i1);  // and it reads back

    const double f1 = ValueToFloat(text, -1), f2 = ValueToFloat(text, 7);
    Check(std::isfinite(f1) && std::isfinite(f2));
    Check(f1 == f2 || (f1 == -1 && f2 == 7));
    return 0;
}
