#pragma once
// What the conversion worker passes to the encoder and how it reads what the encoder says.
// Portable: no Windows headers, built into the program and into the native tests.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvella::engine {

// The text between the first `start` marker and the first `end` marker after it, with leading
// and trailing blanks and control characters removed; empty when either marker is missing.
std::string ExtractBetween(std::string_view text, std::string_view start, std::string_view end);

// The pieces between separators, in order; the text after the last separator is the last piece
// (so "" gives one empty piece).
std::vector<std::string> SplitText(std::string_view text, char separator);

// Rounds to the nearest integer, an exact half to the even one. `value` must lie within the
// range of int64_t.
int64_t RoundHalfEven(double value);

// "<encoder>" -y -i "<input>" <arguments>
std::string EncoderCommandLine(std::string_view encoderPath, std::string_view inputFile,
                               std::string_view arguments);

// The encoder failed unless it exited with 0, or its last chunk of output says it only
// complained about a too small output buffer.
bool EncoderFailed(uint32_t exitCode, std::string_view lastChunk);

// Why the encoder failed, in plain words, read from the end of its console output: the common
// causes in words of their own ("the disk is full", "it has no sound", ...), otherwise the last
// line that says something (its progress lines and closing "Conversion failed!" aside); empty when
// the output says nothing.
std::string FailureReason(std::string_view output);

// Follows the encoder's console output, read in raw chunks, and turns it into progress.
//
// A chunk holding "Duration" sets the total duration ("Duration: HH:MM:SS.ff,"); any other
// chunk may carry the current time ("time=41.50 " in seconds or "time=00:00:41.50 ").
// A field cut in two by the chunking is read once its end has arrived. A missing or
// malformed duration, or a time before any duration, gives no progress and is no error.
class OutputParser {
public:
    // Longest unfinished field held back for the next chunk (ffmpeg's fields are at most
    // about 25 characters); a longer one is no real field and is read as it stands, so a
    // stream that never ends a field cannot grow memory.
    static constexpr size_t kMaxCarry = 64;

    // Interprets one chunk. Returns the progress position (see ProgressPosition) when the
    // chunk carries a positive time and a duration is known.
    std::optional<int32_t> ParseOutput(std::string_view chunk);

    // Total duration in tenths of a second; 0 until a duration has been read.
    double DurationTenths() const { return durationTenths_; }

    // Bytes of earlier chunks held back because a field in them has not ended yet.
    size_t CarriedBytes() const { return carry_.size(); }

private:
    double durationTenths_ = 0;
    std::string carry_;  // unfinished field or marker from the end of the previous chunk
};

// Position reported for an elapsed time (seconds) against a duration (tenths of a second):
// 10 x round-half-even(100 x seconds / durationTenths). Not limited to 100 percent, but kept
// within int32 as a multiple of 10; 0 when the quotient is not positive (or not a number).
int32_t ProgressPosition(double seconds, double durationTenths);

}  // namespace korvella::engine
