#pragma once
// Turning the media library's text answers into numbers.
// Portable: no Windows headers, built into the program and into the native tests.
#include <cstdint>
#include <string_view>

namespace korvella::media {

// The part of text before the first occurrence of marker; empty when marker does not occur.
std::string_view TextBefore(std::string_view marker, std::string_view text);

// The whole number at the start of an answer such as "44100", "83450.5" or "22050 / 44100":
// the part before any "." and then before any "/", without surrounding blanks and control
// characters, read as a signed decimal 64-bit integer. Anything else gives fallback.
int64_t ValueToInt(std::string_view text, int64_t fallback);

// The number at the start of an answer such as "409600.5" or "1.5 / 2": the part before any
// "/", without surrounding blanks and control characters, read as a decimal number with "."
// as the separator whatever the locale. Anything else (or a value out of range) gives fallback.
double ValueToFloat(std::string_view text, double fallback);

// The bit rate of so many bytes over so many milliseconds, in bit/s; 0 when either is not
// positive or the rate is beyond 32 bits.
int64_t BitRateOf(int64_t bytes, double milliseconds);

}  // namespace korvella::media
