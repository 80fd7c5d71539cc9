// libFuzzer target: arbitrary encoder output, cut into chunks the way pipe reads cut it, fed
// to OutputParser; the text helpers get the same bytes.
//
// Input: byte 0 steers the cutting, the rest is the encoder's output. Chunk sizes come from a
// small generator seeded by byte 0 and run from 1 to a maximum that byte 0 also picks
// (1, 34, 67, ... 1024, the worker's read size), so cuts fall anywhere, inside markers too.
#include "engine/encoder_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace korvella::engine;

namespace {

// Like assert, but also in release builds; libFuzzer reports the abort with the input.
void Check(bool ok) {
    if (!ok) std::abort();
}

class ChunkSizes {
public:
    explicit ChunkSizes(uint8_t control) : state_(control), max_(1 + (control % 32) * 33u) {}
    size_t Next() {
        state_ = state_ * 1103515245u + 12345u;
        return 1 + (state_ >> 16) % max_;
    }

private:
    uint32_t state_;
    uint32_t max_;
};

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

void CheckExtract(std::string_view text, std::string_view start, std::string_view end) {
    const std::string value = ExtractBetween(text, start, end);
    if (value.empty()) return;
    Check(!IsBlankOrControl(value.front()) && !IsBlankOrControl(value.back()));
    Check(text.find(value) != std::string_view::npos);
}

void CheckSplit(std::string_view text, char separator) {
    const auto pieces = SplitText(text, separator);
    Check(pieces.size() == static_cast<size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    std::string joined = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) joined += separator + pieces[i];
    Check(joined == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    const std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);

    OutputParser parser;
    ChunkSizes sizes(control);
    for (size_t at = 0; at < output.size();) {
        const size_t n = std::min(sizes.Next(), output.size() - at);
        const auto position = parser.ParseOutput(output.substr(at, n));
        at += n;
        const double duration = parser.DurationTenths();
        Check(std::isfinite(duration) && duration >= 0);
        Check(!position || (duration > 0 && *position >= 0 && *position % 10 == 0));
        Check(parser.CarriedBytes() <= OutputParser::kMaxCarry);
    }

    CheckExtract(output, "Duration:", ",");
    CheckExtract(output, "time=", " ");
    // Markers cut from the input itself: empty, overlapping, repeated or absent.
    const std::string_view back = output.substr(output.size() / 2);
    CheckExtract(output, output.substr(0, control % 8), back.substr(0, control / 32));
    CheckSplit(output, ':');
    CheckSplit(output, static_cast<char>(control));
    // The failure reason is one line of the output at most, whatever the output.
    const std::string reason = FailureReason(output);
    Check(reason.size() <= output.size() + 64 && reason.find_first_of("\r\n") == std::string::npos);
    return 0;
}
