#pragma once
// The tags a media file carries about its content, as the probe reads them: 8-bit texts in the
// process's code page (UTF-8), empty where the file has none.
#include <string>

namespace korvella::media {

struct SourceTags {
    std::string title, artist, album, albumArtist, date, genre, track, comment;
    bool cover = false;  // the file holds a picture of its own (an attached cover)
    bool operator==(const SourceTags&) const = default;
};

}  // namespace korvella::media
