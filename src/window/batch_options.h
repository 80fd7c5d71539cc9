#pragma once
// What the batch passes to the encoder for one row and where the row's output goes.
// Portable: no Windows headers, built into the program and into the native tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Opus, loudness off) or the format is Original audio. Such a row waits for its probe.
bool NeedsProbe(const settings::config& c);

// The target of a row before any overwrite question: beside the source (same-folder mode) or in
// the output folder, named after the source with the plan's extension. With `keeptree`, a source
// found by scanning the folder `root` goes under the output folder in the same relative place,
// starting with the root's own name: root "D:\Lectures", source "D:\Lectures\Week 1\intro.flv"
// gives "<output>\Lectures\Week 1\intro.mp3". A source added by itself has no root.
std::string TargetFile(const settings::config& c, std::string_view source,
                       const std::optional<SourceAudio>& audio = std::nullopt, std::string_view root = "");

// The scanned folder a file was found under: the longest of `folders` that holds `file`, or ""
// when none does. Names compare as Windows compares them.
std::string ScanRoot(const std::vector<std::string>& folders, std::string_view file);

// The name that keeps both files: "D:\Music\song.mp3" with n = 2 is "D:\Music\song (2).mp3".
std::string NumberedName(std::string_view target, int n);

// Loudness normalisation (EBU R128), in two passes: the first measures the source, the second
// applies one gain worked out from the measurement.
inline constexpr double kLoudnessTruePeak = -1.5;  // dBTP, the most the output may reach
// The integrated loudness target in LUFS for c's `loudness`, or nothing when it is off.
std::optional<int32_t> LoudnessTarget(const settings::config& c);
// The first pass's option text: the first audio stream measured (ebur128), nothing written.
std::string LoudnessMeasureArguments(const settings::config& c, int32_t track = 0);
// What the first pass measured.
struct LoudnessMeasure {
    double integrated = 0;  // LUFS
    double truePeak = 0;    // dBTP
    double range = 0;       // LU
    double threshold = 0;   // LUFS
};
// The measurement in the first pass's output (the filter's summary); nothing when it is not
// there or incomplete. Silence (the filter's floor of -70 LUFS) is not a measurement either.
std::optional<LoudnessMeasure> ParseLoudnessMeasure(std::string_view output);
// Whether the first pass measured silence.
bool MeasuredSilence(std::string_view output);
// The sample rate (Hz) of the input's first audio stream as the encoder's output names it
// ("Stream #0:1: Audio: mp3, 44100 Hz, stereo"); 0 when it names none.
int32_t InputSampleRate(std::string_view output);
// Whether one gain brings the measured audio to the target without passing the true-peak limit;
// otherwise the filter's dynamic mode is used.
bool LinearGainFits(int32_t target, const LoudnessMeasure& measure);
// The second pass's filter options, put before the format's options: one gain where
// LinearGainFits; otherwise the loudness filter's dynamic mode with the measured values, its
// output back at the format's rate (it works at 192 kHz), for a format that keeps the source's
// rate at `sourceRate` (48000 when unknown).
std::string LoudnessOptions(const settings::config& c, const LoudnessMeasure& measure, int32_t sourceRate);

// The encoder's option text for the row, writing into `target`. Re-encoding:
//   MP3:  -acodec libmp3lame -ab <kbit/s>k -ac <channels> -ar <rate> "<target>"
//   WAV:  -vn -ac <channels> -ar <rate> "<target>"
//   M4A:  -map 0:a:0 -vn -c:a aac -b:a <kbit/s>k -ac <channels> -ar <rate> -movflags +faststart -f ipod "<target>"
//   Opus: -map 0:a:0 -vn -c:a libopus -b:a <kbit/s>k -ac <channels> -ar 48000 -f opus "<target>"
//   FLAC: -map 0:a:0 -vn -c:a flac -compression_level <n> -sample_fmt s16|s32 [-ac <channels>] [-ar <rate>] -f flac "<target>"
// Copies name the stream and the container the same way with -c:a copy (MP3: CopyArguments).
// A source with several audio tracks has the chosen one named: -map 0:a:<track>, in front of the
// MP3 and WAV lines too. Indices outside their lists use the field's default.
// `filter` (LoudnessOptions) goes before a re-encoding's options.
std::string RowArguments(const settings::config& c, const std::optional<SourceAudio>& audio,
                         std::string_view target, std::string_view filter = "");

// What the row's Format column and its report line add about the route: "audio copied",
// "decoded to FLAC", or nothing for a plain encode.
std::string RouteNote(AudioRoute route);

// The Format column's text with the note of the row's latest run in place of any earlier one:
// "Sorenson Spark/AAC" and "audio copied" give "Sorenson Spark/AAC - audio copied".
std::string WithRouteNote(std::string_view format, std::string_view note);

// What the row's Details add when MP3 is encoded at a lower bit rate than chosen, because the
// chosen sample rate allows no more: "encoded at 160 kbit/s, the most 22050 Hz allows"; empty
// for other formats and for rates that go together.
std::string Mp3RateNote(const settings::config& c);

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
