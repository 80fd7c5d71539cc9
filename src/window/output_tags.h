#pragma once
// The tags a row's output gets: the source's own, or where it has none, what its file name says;
// and the encoder options that write them. Portable: no Windows headers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/source_tags.h"
#include "settings/config.h"

namespace korvella::window {

// Artist and title as a file name gives them: "Daft Band - Night Drive.flv" (with " - ", " – " or
// " — " between) gives both; a name without such a break gives only a title, the whole name.
struct NameTags {
    std::string artist, title;
};
NameTags TagsFromFileName(std::string_view source);

// The tags for the output of `source`: the probe's (nothing when it has not answered), with a
// title, and an artist where the source has none either, from the file name when `nametags` is on.
media::SourceTags OutputTags(const settings::config& c, const std::optional<media::SourceTags>& probed,
                             std::string_view source);

// The date in the form the containers keep: "2024-05-01" or "2024" from what a file holds
// ("UTC 2024-05-01 10:00:00", "Wed May 01 10:00:00 2024"); empty where no year can be read.
std::string TagDate(std::string_view date);

// The encoder options, before the target, that write `tags` and nothing else: none of the source's
// own metadata (FLV's technical fields), no encoder name; MP3 gets ID3v2.3, and ID3v1 unless its audio is
// `copied` (a cut-off last frame would take the tag for sound). Empty when
// `tags` is off, so the command lines stay as they are without it. `extension` is the target's.
std::string TagOptions(const settings::config& c, const media::SourceTags& tags, std::string_view extension,
                       bool copied = false);

// What a cover can be taken from, as the probe answered for the source.
struct CoverSource {
    bool video = false;    // the source has a video stream
    int32_t duration = 0;  // milliseconds
    int32_t picture = -1;  // its own picture's number among the video streams; -1: none
};

// The row's encoder options (before any tag options go in) with a front cover added, when `tags`
// and `cover` are on and the target's format holds pictures (MP3, M4A, FLAC): the source's own
// picture, copied, or else one frame from 10 % into its video, scaled to at most 600x600 and
// written as JPEG. A source with neither, or another format, leaves the options as they are.
std::string WithCover(const settings::config& c, const CoverSource& from, std::string_view extension,
                      std::string_view source, std::string_view arguments);

// `arguments` (which end with the quoted target) with `options` put in before the target.
std::string WithOptionsBeforeTarget(std::string_view arguments, std::string_view target, std::string_view options);

// One argument of a Windows command line, quoted so that the program's argument parser gives it
// back unchanged: quotes and the backslashes before them are escaped.
std::string QuotedArgument(std::string_view text);

}  // namespace korvella::window
