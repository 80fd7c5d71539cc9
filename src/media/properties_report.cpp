/*
 * Turns one file's ReportValues into the file properties report, either as an HTML page for the
 * browser or as plain text for the read-only view. Both builders walk the same parts in the same
 * order: the path, a video box, one audio box or one per track from AudioBoxes, and a metadata box
 * whose extra tags come from MoreTags. In the HTML form every value passes through HtmlEscape, and
 * lines inside a box are split by a lone carriage return within a pre block. The text form uses
 * CRLF and no escaping, and both turn bit rates into whole kilobits through Kilobits.
 */
#include "media/properties_report.h"

#include <cfenv>
#include <cmath>
#include <utility>
#include <vector>

namespace korvella::media {

namespace {
// The boxes centre their content (align="center"); the preformatted lines are kept left-aligned
// in a block of their own width, centred as a whole, so the values stay under each other.
constexpr std::string_view pageStart =
    "<html><style>body  { FONT: 76% tahoma,verdana,sans-serif;}#logo {MARGIN: 0px 0px 0px 0px; PADDING: 10px; "
    "BORDER: #dde 4px solid; BACKGROUND: #eee; COLOR: #555; TEXT-ALIGN: center}legend {COLOR: #0099CC; "
    "TEXT-ALIGN: center; FONT: 76% tahoma,verdana,sans-serif; FONT-WEIGHT: bold;}fieldset{MARGIN: 0px 0px 0px "
    "0px; PADDING: 0px 0px 0px 0px; BORDER: #dde 4px solid;}pre {DISPLAY: inline-block; TEXT-ALIGN: left;}"
    "</style><body><p id=logo>";
// Each box opens a fieldset and, after its legend, a pre block; boxEnd closes both.
constexpr std::string_view boxStart = "<fieldset align=\"center\">";
constexpr std::string_view boxEnd = "</pre></fieldset>";
// HTML parsing reads a lone CR as a line break, so it splits the lines inside a pre block.
constexpr char CR = '\r';

// Labels of the boxes: stream labels are 20 characters, metadata labels 12, so the values
// line up under each other in the preformatted text.
constexpr std::string_view formatLabel = "  Format:           ";
constexpr std::string_view bitrateLabel = "  Bitrate:          ";
constexpr std::string_view sampleRateLabel = "  Sample Rate:      ";
constexpr std::string_view channelsLabel = "  Channels:         ";
constexpr std::string_view languageLabel = "  Language:         ";
constexpr std::string_view trackTitleLabel = "  Title:            ";
constexpr std::string_view titleLabel = "  Title:    ";
constexpr std::string_view copyrightLabel = "  Copyright:";
constexpr std::string_view genreLabel = "  Genre:    ";
constexpr std::string_view kbps = " kbps";

// The tags after the three above, with labels as wide as theirs: only those the file has.
std::vector<std::pair<std::string_view, const std::string*>> MoreTags(const ReportValues& v) {
    // The pointers point into v, so the result is valid only while v lives; both builders use it
    // at once.
    std::vector<std::pair<std::string_view, const std::string*>> shown;
    for (const auto& tag : {std::pair<std::string_view, const std::string*>{"  Artist:   ", &v.artist},
                            {"  Album:    ", &v.album},
                            {"  Album by: ", &v.albumArtist},
                            {"  Date:     ", &v.date},
                            {"  Track:    ", &v.track},
                            {"  Comment:  ", &v.comment}})
        if (!tag.second->empty()) shown.push_back(tag);
    return shown;
}

std::string Number(int64_t n) { return std::to_string(n); }

// The audio boxes' headings and lines: one stream as always, or each of several with its
// number, language, title and whether it is the default.
struct AudioBox {
    std::string heading;
    std::vector<std::pair<std::string_view, std::string>> lines;
};

std::vector<AudioBox> AudioBoxes(const ReportValues& v) {
    // Zero or one track: a single box built from the first stream's fields in ReportValues, with
    // no language or title lines.
    if (v.tracks.size() < 2)
        return {{"Audio Stream:",
                 {{formatLabel, v.audioCodec},
                  {sampleRateLabel, Number(v.audioSamplingRate)},
                  {channelsLabel, Number(v.audioChannels)},
                  {bitrateLabel, Number(Kilobits(v.audioBitRate)) + std::string(kbps)}}}};
    std::vector<AudioBox> boxes;
    for (size_t i = 0; i < v.tracks.size(); ++i) {
        const AudioTrack& t = v.tracks[i];
        // For example, the second of three tracks, when it is the default one, is headed "Audio
        // Stream 2 of 3 (default):".
        boxes.push_back({"Audio Stream " + Number(static_cast<int64_t>(i + 1)) + " of " +
                             Number(static_cast<int64_t>(v.tracks.size())) + (t.isDefault ? " (default):" : ":"),
                         {{formatLabel, t.codec},
                          {languageLabel, t.language},
                          {trackTitleLabel, t.title},
                          {sampleRateLabel, Number(t.samplingRate)},
                          {channelsLabel, Number(t.channels)},
                          {bitrateLabel, Number(Kilobits(t.bitRate)) + std::string(kbps)}}});
    }
    return boxes;
}
}  // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    // The input size is only a lower bound, since each escaped character grows to four to six
    // bytes.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

int64_t Kilobits(double bitsPerSecond) {
    // Kilobits here are units of 1000 bits, not 1024: 128000 bits per second becomes 128.
    const double kilobits = bitsPerSecond / 1000;
    // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
    if (!std::isfinite(kilobits) || std::fabs(kilobits) >= 9223372036854775808.0) return 0;
    // The current rounding mode is saved and put back, so callers keep theirs. Ties go to even:
    // 128500 gives 128.5 and then 128, while 129500 gives 130.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);  // ties to even
    const double rounded = std::nearbyint(kilobits);
    std::fesetround(mode);
    return static_cast<int64_t>(rounded);
}

std::string buildreport(std::string_view path, const ReportValues& v) {
    std::string r;
    r += pageStart;
    // The path heads the page in the logo paragraph, escaped so that a path containing & or <
    // shows as written.
    r += HtmlEscape(path);
    r += "</p>";

    r += boxStart;
    r += "<legend>Video Stream:</legend><pre>";
    r += formatLabel; r += HtmlEscape(v.videoCodec); r += CR;
    // The last line of a box gets no break after it, so no box ends with an empty line.
    r += bitrateLabel; r += Number(Kilobits(v.videoBitRate)); r += kbps;
    r += boxEnd;

    for (const AudioBox& box : AudioBoxes(v)) {
        r += boxStart;
        r += "<legend>" + HtmlEscape(box.heading) + "</legend><pre>";
        for (size_t i = 0; i < box.lines.size(); ++i) {
            // The break goes before every line but the first.
            if (i > 0) r += CR;
            r += box.lines[i].first;
            r += HtmlEscape(box.lines[i].second);
        }
        r += boxEnd;
    }

    r += boxStart;
    r += "<legend>Metadata</legend><pre>";
    r += titleLabel; r += HtmlEscape(v.title); r += CR;
    r += copyrightLabel; r += HtmlEscape(v.copyright); r += CR;
    r += genreLabel; r += HtmlEscape(v.genre);
    for (const auto& [label, text] : MoreTags(v)) {
        r += CR; r += label; r += HtmlEscape(*text);
    }
    r += boxEnd;

    r += "</body></html>";
    return r;
}

std::string buildreporttext(std::string_view path, const ReportValues& v) {
    // A multiline EDIT control breaks lines only at CRLF, hence the two characters here.
    constexpr std::string_view nl = "\r\n";
    std::string r;
    // A blank line follows the path and every box, and nothing is escaped, since the EDIT control
    // shows characters as they are.
    r += path; r += nl; r += nl;
    r += "Video Stream:"; r += nl;
    r += formatLabel; r += v.videoCodec; r += nl;
    r += bitrateLabel; r += Number(Kilobits(v.videoBitRate)); r += kbps; r += nl; r += nl;
    for (const AudioBox& box : AudioBoxes(v)) {
        r += box.heading; r += nl;
        for (const auto& [label, value] : box.lines) {
            r += label; r += value; r += nl;
        }
        r += nl;
    }
    r += "Metadata"; r += nl;
    r += titleLabel; r += v.title; r += nl;
    r += copyrightLabel; r += v.copyright; r += nl;
    r += genreLabel; r += v.genre; r += nl;
    for (const auto& [label, text] : MoreTags(v)) {
        r += label; r += *text; r += nl;
    }
    return r;
}

}  // namespace korvella::media
