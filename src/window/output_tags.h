#pragma once
// The tags a row's output gets: the source's own, or where it has none, what its file name says;
// and the encoder options that write them. Portable: no Windows headers.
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
// own metadata (FLV's technical fields), no encoder name; MP3 gets ID3v2.3 and ID3v1. Empty when
// `tags` is off, so the command lines stay as they are without it. `extension` is the target's.
std::string TagOptions(const settings::config& c, const media::SourceTags& tags, std::string_view extension);

// `arguments` (which end with the quoted target) with `options` put in before the target.
std::string WithOptionsBeforeTarget(std::string_view arguments, std::string_view target, std::string_view options);

// One argument of a Windows command line, quoted so that the program's argument parser gives it
// back unchanged: quotes and the backslashes before them are escaped.
std::string QuotedArgument(std::string_view text);

}  // namespace korvella::window
