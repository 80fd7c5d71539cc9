#include "engine/encoder_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvella::engine {
namespace {

constexpr std::string_view kDurationWord = "Duration";
constexpr std::string_view kBufferComplaint = "output buffer too small";

// The two fields read from the output: the marker and the character that ends the value
// (which never occurs in the marker itself).
struct Field {
    std::string_view marker;
    char end;
    std::string_view End() const { return {&end, 1}; }
};
constexpr Field kDuration{"Duration:", ','};
constexpr Field kTime{"time=", ' '};

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
    return s;
}

// Whole text (blanks around it aside) is an unsigned integer; anything else, a sign
// included, is not a number.
std::optional<uint64_t> ToInteger(std::string_view s) {
    s = Trim(s);
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// An unsigned decimal number with "." as separator, whatever the locale.
std::optional<double> ToDecimal(std::string_view s) {
    s = Trim(s);
    if (s.empty() || s.front() == '-') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "41.50" (seconds) or "00:00:41.50" (hours, minutes, seconds). Anything else gives nothing,
// also the negative times ffmpeg prints before its first packet ("-577014:32:22.77").
std::optional<double> ToSeconds(std::string_view s) {
    const auto parts = SplitText(s, ':');
    if (parts.size() == 1) return ToDecimal(parts[0]);
    if (parts.size() != 3) return std::nullopt;
    const auto hours = ToInteger(parts[0]);
    const auto minutes = ToInteger(parts[1]);
    const auto seconds = ToDecimal(parts[2]);
    if (!hours || !minutes || !seconds) return std::nullopt;
    return static_cast<double>(*hours) * 3600 + static_cast<double>(*minutes) * 60 + *seconds;
}

// "HH:MM:SS.ff" -> tenths of a second from the whole seconds; nothing when malformed
// ("N/A", no fraction, not three fields). Sums in double: huge fields must not overflow.
std::optional<double> DurationToTenths(std::string_view value) {
    const size_t dot = value.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto parts = SplitText(value.substr(0, dot), ':');
    if (parts.size() != 3) return std::nullopt;
    const auto h = ToInteger(parts[0]), m = ToInteger(parts[1]), sec = ToInteger(parts[2]);
    if (!h || !m || !sec) return std::nullopt;
    return (static_cast<double>(*h) * 3600 + static_cast<double>(*m) * 60 +
            static_cast<double>(*sec)) * 10;
}

// The last marker of `field` in `text` that no end follows; npos when none is open. As the
// marker holds no end character, only markers after the last end can be open.
size_t OpenMarker(std::string_view text, const Field& field) {
    const size_t lastEnd = text.rfind(field.end);
    size_t open = std::string_view::npos;
    for (size_t at = text.find(field.marker, lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
         at != std::string_view::npos; at = text.find(field.marker, at + 1))
        open = at;
    return open;
}

// Where a trailing piece of `text` that may begin `marker` ("Dura", "ti") starts; npos if none.
size_t MarkerStart(std::string_view text, std::string_view marker) {
    if (text.empty() || marker.find(text.back()) == std::string_view::npos) return std::string_view::npos;
    for (size_t n = std::min(marker.size() - 1, text.size()); n > 0; --n) {
        if (text.ends_with(marker.substr(0, n))) return text.size() - n;
    }
    return std::string_view::npos;
}

// Where the unfinished field at the end of `text` starts, to be read with the next chunk;
// npos when nothing is pending. Only the last kMaxCarry bytes are searched: a longer pending
// piece is no field and is not kept.
size_t UnfinishedTail(std::string_view text) {
    const size_t window = text.size() - std::min(text.size(), OutputParser::kMaxCarry);
    const std::string_view recent = text.substr(window);
    size_t from = std::string_view::npos;
    for (const Field& field : {kDuration, kTime})
        from = std::min({from, OpenMarker(recent, field), MarkerStart(recent, field.marker)});
    return from == std::string_view::npos ? from : window + from;
}

}  // namespace

std::string ExtractBetween(std::string_view text, std::string_view start, std::string_view end) {
    const size_t s = text.find(start);
    if (s == std::string_view::npos) return {};
    const size_t from = s + start.size();
    const size_t e = text.find(end, from);
    if (e == std::string_view::npos) return {};
    return std::string(Trim(text.substr(from, e - from)));
}

std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(from));
            return pieces;
        }
        pieces.emplace_back(text.substr(from, at - from));
        from = at + 1;
    }
}

int64_t RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    int64_t result = static_cast<int64_t>(floor);
    if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0))) ++result;
    return result;
}

std::string EncoderCommandLine(std::string_view encoderPath, std::string_view inputFile,
                               std::string_view arguments) {
    std::string line;
    line.reserve(encoderPath.size() + inputFile.size() + arguments.size() + 16);
    line += '"';
    line += encoderPath;
    line += "\" -y -i \"";
    line += inputFile;
    line += "\" ";
    line += arguments;
    return line;
}

bool EncoderFailed(uint32_t exitCode, std::string_view lastChunk) {
    if (exitCode == 0) return false;
    return lastChunk.find(kBufferComplaint) == std::string_view::npos;
}

namespace {

// What the encoder says about the common failures, and what the user is told.
struct KnownFailure {
    std::string_view said;
    std::string_view meaning;
};
constexpr KnownFailure kKnownFailures[] = {
    {"No space left on device", "the disk is full"},
    {"being used by another process", "the file is in use by another program"},
    {"Device or resource busy", "the file is in use by another program"},
    {"Permission denied", "access denied"},
    {"does not contain any stream", "it has no sound"},
    {"matches no streams", "it has no sound"},
    {"not found for input stream", "its sound is in a codec this build cannot decode"},
    {"no decoder found", "its sound is in a codec this build cannot decode"},
    {"Invalid data found when processing input", "not a video or audio file, or damaged"},
    {"moov atom not found", "not a video or audio file, or damaged"},
    {"No such file or directory", "a file or folder it needs is missing"},
};

// Lines that say nothing about the failure itself.
bool SaysNothing(std::string_view line) {
    return line.empty() || line == "Conversion failed!" || line.starts_with("size=") ||
           line.find(" time=") != std::string_view::npos || line.starts_with("To ignore this");
}

std::string_view TrimmedLine(std::string_view line) {
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    return line;
}

}  // namespace

std::string FailureReason(std::string_view output) {
    for (const KnownFailure& known : kKnownFailures)
        if (output.find(known.said) != std::string_view::npos) return std::string(known.meaning);
    std::string_view last;
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = TrimmedLine(output.substr(start, end - start));
        if (!SaysNothing(line)) last = line;
        start = end + 1;
    }
    return std::string(last);
}

int32_t ProgressPosition(double seconds, double durationTenths) {
    // Steps of ten percent; the largest count whose position (10 x steps) still fits an int32.
    constexpr double kMaxSteps = INT32_MAX / 10;
    const double steps = 100.0 * seconds / durationTenths;
    if (!(steps > 0)) return 0;  // also 0/0
    return static_cast<int32_t>(10 * RoundHalfEven(std::min(steps, kMaxSteps)));
}

std::optional<int32_t> OutputParser::ParseOutput(std::string_view chunk) {
    // The field the previous chunk left unfinished goes in front of this one.
    std::string joined;
    std::string_view text = chunk;
    if (!carry_.empty()) {
        joined = std::move(carry_);
        joined.append(chunk);
        text = joined;
    }
    carry_.clear();

    const size_t tail = UnfinishedTail(text);
    if (tail != std::string_view::npos) {
        carry_.assign(text.substr(tail));
        text = text.substr(0, tail);
    }

    // As the encoder's own header lines go: a chunk with the duration carries no progress.
    if (text.find(kDurationWord) != std::string_view::npos) {
        if (auto tenths = DurationToTenths(ExtractBetween(text, kDuration.marker, kDuration.End())))
            durationTenths_ = *tenths;
        return std::nullopt;
    }

    const std::string value = ExtractBetween(text, kTime.marker, kTime.End());
    if (value.empty() || durationTenths_ <= 0) return std::nullopt;
    const auto seconds = ToSeconds(value);
    if (!seconds || *seconds <= 0) return std::nullopt;
    return ProgressPosition(*seconds, durationTenths_);
}

}  // namespace korvella::engine
