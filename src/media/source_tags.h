#pragma once
// The tags a media file carries about its content, as the probe reads them: 8-bit texts in the
// process's code page (UTF-8), empty where the file has none.
#include <cstdint>
#include <string>

namespace korvella::media {

struct SourceTags {
    std::string title, artist, album, albumArtist, date, genre, track, comment;
    // The file's own cover picture: its number among the video streams as the encoder counts
    // them (after the real videos); -1 when it has none.
    int32_t picture = -1;
    bool operator==(const SourceTags&) const = default;
};

}  // namespace korvella::media
