#pragma once
// What the batch passes to the encoder for one row and where the row's output goes.
// Portable: no Windows headers, built into the program and into the native tests.
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/config.h"

namespace korvella::window {

// The target of a row before any overwrite question: beside the source (same-folder mode) or in
// the output folder, named after the source with the output format's extension.
std::string TargetFile(const settings::config& c, std::string_view source);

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

// The encoder's option text for the format c.codec, writing into `target`:
//   MP3: -acodec libmp3lame -ab <kbit/s>k -ac <channels> -ar <rate> "<target>"
//   WAV: -vn -ac <channels> -ar <rate> "<target>"
// Indices outside their lists use the field's default.
std::string EncoderArguments(const settings::config& c, std::string_view target);

// What the media probe says of a source's first audio stream.
struct SourceAudio {
    std::string format;   // "MPEG Audio" for MP3
    std::string profile;  // "Layer 3" for MP3
    int32_t samplingRate = 0;  // Hz
    int32_t channels = 0;
    int32_t bitRate = 0;       // bit/s; 0 when unknown
};

// Whether the audio is copied into the target unchanged instead of re-encoded: `mp3copy` is on,
// the output is MP3, and the source's audio already is MPEG Audio Layer 3 at the chosen sample
// rate and channel count, with a known bit rate not above the chosen one.
bool CopyFits(const settings::config& c, const SourceAudio& audio);

// The option text that copies the audio unchanged: -vn -acodec copy "<target>"
std::string CopyArguments(std::string_view target);

// Whether two paths name the same file, as far as the text can tell: Windows compares names
// without regard to case and takes '/' for '\'.
bool SamePath(std::string_view a, std::string_view b);

}  // namespace korvella::window
