#pragma once
// The text of the file properties report: an HTML page (path banner, then framed boxes for the
// video stream, the audio stream and the metadata) and the same content as plain text for a
// window that has no HTML engine. Portable: no Windows headers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/probe_answer.h"

namespace korvella::media {

// The media probe's answers that the report shows. Texts are 8-bit, in the process's ANSI
// code page; bit rates are in bit/s as the probe gives them.
struct ReportValues {
    std::string videoCodec;
    double videoBitRate = 0;
    std::string audioCodec;
    int32_t audioSamplingRate = 0;
    int32_t audioChannels = 0;
    int32_t audioBitRate = 0;
    std::string title;
    std::string copyright;
    std::string genre;
    // The other tags the outputs get, each on a line of its own only when the file has it.
    std::string artist{}, album{}, albumArtist{}, date{}, track{}, comment{};
    // Every audio stream; a file with several gets a box for each instead of the one above.
    std::vector<AudioTrack> tracks;
};

// The HTML page for path. Lines inside the boxes are separated by a single CR; every inserted
// text is HTML-escaped so that a file name or tag is shown, never read as markup.
std::string buildreport(std::string_view path, const ReportValues& values);

// The same report as aligned plain text with CR LF line ends (for a read-only edit control).
std::string buildreporttext(std::string_view path, const ReportValues& values);

// "&", "<", ">" and "\"" replaced by their character references.
std::string HtmlEscape(std::string_view text);

// A bit rate in bit/s as whole kbit/s: rounded to the nearest, an exact half to the even
// neighbour; a value that is not a finite number within 64 bits gives 0.
int64_t Kilobits(double bitsPerSecond);

}  // namespace korvella::media
