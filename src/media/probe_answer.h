#pragma once
// ProbeAnswer: what the conversion list and the batch ask of a file, and its one-line text form,
// in which the probe program (korvella-probe.exe) hands answers back through a pipe.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/source_tags.h"

namespace korvella::media {

// One audio stream of a file.
struct AudioTrack {
    std::string codec;     // as the row names it: "AAC", "MPEG Audio", "DTS", ...
    std::string format, profile;  // as ProbeAnswer's audioFormat and audioProfile
    std::string language;  // "English"; empty when unmarked
    std::string title;     // "Commentary"; empty when untitled
    int32_t samplingRate = 0, channels = 0, bitRate = 0;  // Hz, count, bit/s
    bool isDefault = false;  // marked as the one to play
    bool operator==(const AudioTrack&) const = default;
};

// Its codecs and playing time for the row; its first audio stream for the decision to copy MP3
// audio unchanged; every audio stream, for the choice of the one converted. Texts are 8-bit, in
// the process's code page; what the library cannot answer is 0 or empty.
struct ProbeAnswer {
    std::string videoCodec, audioCodec;
    int32_t duration = 0;  // milliseconds
    std::string audioFormat, audioProfile;
    int32_t samplingRate = 0, channels = 0, bitRate = 0;  // Hz, count, bit/s
    SourceTags tags{};
    std::vector<AudioTrack> tracks;  // in the file's order
    bool operator==(const ProbeAnswer&) const = default;
};

// Most tracks an answer carries: a damaged file cannot make the list endless.
inline constexpr int32_t kMaxAudioTracks = 64;

// One line, ended by '\n': the fields in the order above (the tags' texts in theirs, then the
// picture's number), separated by tabs, the tracks as their number and then each track's nine
// fields (the flag as 0 or 1); a tab, line break or backslash inside a text is written as \t, \n,
// \r or \\.
std::string AnswerLine(const ProbeAnswer& answer);
// The answer of such a line (without its '\n'); nothing when the line is not one.
std::optional<ProbeAnswer> ParseAnswerLine(std::string_view line);

}  // namespace korvella::media
