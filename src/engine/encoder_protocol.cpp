#include "engine/encoder_protocol.h"

#include <charconv>
#include <cmath>

namespace korvella::engine {
namespace {

constexpr std::string_view kDurationWord = "Duration";
constexpr std::string_view kDurationMarker = "Duration:";
constexpr std::string_view kTimeMarker = "time=";
constexpr std::string_view kBufferComplaint = "output buffer too small";
// A field longer than this without its end is not a field; drop it rather than grow.
constexpr size_t kMaxCarry = 256;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
    return s;
}

// Whole text is a non-negative integer; anything else is not a number.
std::optional<long long> ToInteger(std::string_view s) {
    s = Trim(s);
    long long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// A decimal number with "." as separator, whatever the locale.
std::optional<double> ToDecimal(std::string_view s) {
    s = Trim(s);
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "41.50" (seconds) or "00:00:41.50" / "-00:00:01.02" (hours, minutes, seconds).
std::optional<double> ToSeconds(std::string_view s) {
    const auto parts = SplitText(s, ':');
    if (parts.size() == 1) return ToDecimal(parts[0]);
    if (parts.size() != 3) return std::nullopt;
    bool negative = !parts[0].empty() && parts[0][0] == '-';
    auto hours = ToInteger(negative ? std::string_view(parts[0]).substr(1) : parts[0]);
    auto minutes = ToInteger(parts[1]);
    auto seconds = ToDecimal(parts[2]);
    if (!hours || !minutes || !seconds) return std::nullopt;
    double total = static_cast<double>(*hours) * 3600 + static_cast<double>(*minutes) * 60 + *seconds;
    return negative ? -total : total;
}

// "HH:MM:SS.ff" -> tenths of a second from the whole seconds; nullopt when malformed.
std::optional<double> DurationToTenths(std::string_view value) {
    const size_t dot = value.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto parts = SplitText(Trim(value.substr(0, dot)), ':');
    if (parts.size() != 3) return std::nullopt;
    auto h = ToInteger(parts[0]), m = ToInteger(parts[1]), sec = ToInteger(parts[2]);
    if (!h || !m || !sec) return std::nullopt;
    return static_cast<double>((*h * 3600 + *m * 60 + *sec) * 10);
}

// Where an unfinished field starts: the marker whose end has not arrived yet, or a
// trailing piece that may be the start of a marker. npos when nothing is unfinished.
size_t UnfinishedTail(std::string_view text) {
    size_t from = std::string_view::npos;
    auto consider = [&](std::string_view marker, std::string_view end) {
        size_t at = text.rfind(marker);
        if (at != std::string_view::npos &&
            text.find(end, at + marker.size()) == std::string_view::npos)
            from = std::min(from, at);
    };
    consider(kDurationMarker, ",");
    consider(kTimeMarker, " ");
    if (from != std::string_view::npos) return from;
    for (std::string_view marker : {kDurationMarker, kTimeMarker}) {
        for (size_t n = std::min(marker.size() - 1, text.size()); n > 0; --n) {
            if (text.substr(text.size() - n) == marker.substr(0, n)) {
                from = std::min(from, text.size() - n);
                break;
            }
        }
    }
    return from;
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

int32_t ProgressPosition(double seconds, double durationTenths) {
    const double percent = 100.0 * seconds / durationTenths;
    // Times far beyond the duration would overflow; no real encoder gets there.
    if (percent > 200'000'000.0) return INT32_MAX;
    return static_cast<int32_t>(10 * RoundHalfEven(percent));
}

std::optional<int32_t> OutputParser::ParseOutput(std::string_view chunk) {
    std::string text = std::move(carry_);
    carry_.clear();
    text.append(chunk);

    const size_t tail = UnfinishedTail(text);
    if (tail != std::string::npos && text.size() - tail <= kMaxCarry) {
        carry_ = text.substr(tail);
        text.resize(tail);
    }

    if (text.find(kDurationWord) != std::string::npos) {
        if (auto tenths = DurationToTenths(ExtractBetween(text, kDurationMarker, ",")))
            durationTenths_ = *tenths;
        return std::nullopt;
    }

    const std::string value = ExtractBetween(text, kTimeMarker, " ");
    if (value.empty()) return std::nullopt;
    const auto seconds = ToSeconds(value);
    if (!seconds || *seconds <= 0 || durationTenths_ <= 0) return std::nullopt;
    return ProgressPosition(*seconds, durationTenths_);
}

}  // namespace korvella::engine
