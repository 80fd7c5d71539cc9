/*
 * Turns the media library's text answers into numbers: each reader narrows the text with CutAt,
 * trims it, drops one leading "+", and hands the rest to std::from_chars, which must use all of
 * it; anything else gives the caller's fallback.
 */
#include "media/media_values.h"

#include <charconv>
#include <cmath>

namespace korvella::media {

namespace {
std::string_view Trimmed(std::string_view text) {
    // The cast keeps 8-bit bytes above 127 from counting as blanks; only spaces and control
    // characters are stripped.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// from_chars takes no leading "+"; a number may still carry one.
std::string_view WithoutPlus(std::string_view text) {
    // "+5" becomes "5"; "+", "+-5" and "++5" stay as they are and then fail to parse.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

// The text before marker when it occurs, otherwise the text unchanged.
std::string_view CutAt(std::string_view marker, std::string_view text) {
    return text.find(marker) == std::string_view::npos ? text : TextBefore(marker, text);
}
}  // namespace

std::string_view TextBefore(std::string_view marker, std::string_view text) {
    size_t at = text.find(marker);
    return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

int64_t ValueToInt(std::string_view text, int64_t fallback) {
    // Cutting at "." comes before "/": "1/2.5" gives "1/2", then "1".
    text = WithoutPlus(Trimmed(CutAt("/", CutAt(".", text))));
    if (text.empty()) return fallback;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

double ValueToFloat(std::string_view text, double fallback) {
    text = WithoutPlus(Trimmed(CutAt("/", text)));
    if (text.empty()) return fallback;
    double value = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan"; these give fallback too.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return fallback;
    return value;
}

int64_t BitRateOf(int64_t bytes, double milliseconds) {
    if (bytes <= 0 || !(milliseconds > 0)) return 0;
    // 1,000,000 bytes over 8000 ms: 1e6 * 8000 / 8000 = 1,000,000 bit/s.
    const double rate = std::round(static_cast<double>(bytes) * 8000.0 / milliseconds);
    return rate <= INT32_MAX ? static_cast<int64_t>(rate) : 0;
}

}  // namespace korvella::media
