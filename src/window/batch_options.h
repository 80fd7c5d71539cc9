#pragma once
// What the batch passes to the encoder for one row and where the row's output goes.
// Portable: no Windows headers, built into the program and into the native tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/config.h"

namespace korvella::window {

// The name a row's encoder writes before the row is done, beside the target and with its
// extension (the encoder picks its output format by it): "D:\\Music\\clip.mp3" is written as
// "D:\\Music\\clip.korvella-partial.mp3". Only a finished file is renamed onto the target, so a
// file under the target's name is always complete. Different targets never share one.
std::string PartialFile(std::string_view target);

// The folder the save dialog opens in when the user declines to overwrite.
std::string DialogFolder(const settings::config& c, std::string_view source);

// `path` with the extension of its file name (from the last dot on) replaced by "." + ext;
// a name without a dot gets it appended.
std::string ReplaceExtension(std::string_view path, std::string_view ext);

// What the media probe says of the source's audio stream the row converts.
struct SourceAudio {
    std::string format;   // the library's name: "MPEG Audio", "AAC", "Opus", "PCM", ...
    std::string profile;  // "Layer 3" for MP3; for PCM its byte order, "Big" or "Little"
    int32_t samplingRate = 0;  // Hz
    int32_t channels = 0;
    int32_t bitRate = 0;       // bit/s; 0 when unknown
    int32_t track = 0;         // which of the source's audio streams, from 0
    int32_t trackCount = 0;    // how many it has; 0 when unknown
};

// How a row's audio reaches its target.
enum class AudioRoute {
    Encode,        // encoded anew in the chosen format
    Copy,          // copied bit for bit: it already fits the chosen format, or Original audio
    DecodeToFlac,  // Original audio whose codec has no container of its own: decoded into FLAC
};

// What one row writes: decided from the settings and, where it matters (NeedsProbe), from what
// the probe says of the source's audio; `audio` is nothing when the probe has not answered.
struct RowPlan {
    AudioRoute route = AudioRoute::Encode;
    std::string extension;  // of the target, without the dot
    std::string filter;     // the save dialog's filter: "M4A files (*.m4a)|*.m4a"
    std::string muxer;      // the container named to the encoder with -f
};
RowPlan PlanRow(const settings::config& c, const std::optional<SourceAudio>& audio);

// Whether the plan depends on the source's audio: a copy is possible (`mp3copy` with MP3, M4A or
// Opus) or the format is Original audio. Such a row waits for its probe.
bool NeedsProbe(const settings::config& c);

// The target of a row before any overwrite question: beside the source (same-folder mode) or in
// the output folder, named after the source with the plan's extension.
std::string TargetFile(const settings::config& c, std::string_view source,
                       const std::optional<SourceAudio>& audio = std::nullopt);

// The encoder's option text for the row, writing into `target`. Re-encoding:
//   MP3:  -acodec libmp3lame -ab <kbit/s>k -ac <channels> -ar <rate> "<target>"
//   WAV:  -vn -ac <channels> -ar <rate> "<target>"
//   M4A:  -map 0:a:0 -vn -c:a aac -b:a <kbit/s>k -ac <channels> -ar <rate> -movflags +faststart -f ipod "<target>"
//   Opus: -map 0:a:0 -vn -c:a libopus -b:a <kbit/s>k -ac <channels> -ar 48000 -f opus "<target>"
//   FLAC: -map 0:a:0 -vn -c:a flac -compression_level <n> -sample_fmt s16|s32 [-ac <channels>] [-ar <rate>] -f flac "<target>"
// Copies name the stream and the container the same way with -c:a copy (MP3: CopyArguments).
// A source with several audio tracks has the chosen one named: -map 0:a:<track>, in front of the
// MP3 and WAV lines too. Indices outside their lists use the field's default.
std::string RowArguments(const settings::config& c, const std::optional<SourceAudio>& audio,
                         std::string_view target);

// What the row's Format column and its report line add about the route: "audio copied",
// "decoded to FLAC", or nothing for a plain encode.
std::string RouteNote(AudioRoute route);

// The Format column's text with the note of the row's latest run in place of any earlier one:
// "Sorenson Spark/AAC" and "audio copied" give "Sorenson Spark/AAC - audio copied".
std::string WithRouteNote(std::string_view format, std::string_view note);

// The option text of c's format when the audio is re-encoded (RowArguments without a copy), from
// audio track `track` of `trackCount` (0: unknown).
std::string EncoderArguments(const settings::config& c, std::string_view target, int32_t track = 0,
                             int32_t trackCount = 0);

// Whether the audio is copied into the target unchanged instead of re-encoded: `mp3copy` is on,
// the output is MP3, M4A or Opus, and the source's audio already is that codec (MPEG Audio
// Layer 3, AAC, Opus) at the chosen sample rate and channel count, with a known bit rate not
// above the chosen one.
bool CopyFits(const settings::config& c, const SourceAudio& audio);

// The option text that copies MP3 audio unchanged: -vn -acodec copy "<target>" (with several
// audio tracks, the chosen one's -map in front).
std::string CopyArguments(std::string_view target, int32_t track = 0, int32_t trackCount = 0);

// Whether two paths name the same file, as far as the text can tell: Windows compares names
// without regard to case and takes '/' for '\'.
bool SamePath(std::string_view a, std::string_view b);

}  // namespace korvella::window
