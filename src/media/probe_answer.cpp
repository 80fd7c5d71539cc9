/*
 * Writes a ProbeAnswer as one tab-separated line and reads such a line back. AnswerLine escapes
 * each text through AppendText and writes numbers in decimal; ParseAnswerLine splits on every tab,
 * checks the field count against the track count first, then undoes escapes with ReadText and
 * reads numbers with ReadNumber. Both sides take the tag texts in TagTexts' order, and one bad
 * field makes the whole line nothing.
 */
#include "media/probe_answer.h"

#include <array>
#include <charconv>
#include <vector>

namespace korvella::media {
namespace {

void AppendText(std::string& line, const std::string& text) {
    for (const char c : text) {
        // Escaping the backslash itself keeps a written "\t" apart from an escaped tab; an
        // unescaped tab would split the field.
        switch (c) {
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            case '\\': line += "\\\\"; break;
            default: line += c;
        }
    }
}

std::optional<std::string> ReadText(std::string_view field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // A backslash at the very end, or before anything other than t, n, r or a backslash, makes
        // the field invalid.
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case 't': text += '\t'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case '\\': text += '\\'; break;
            default: return std::nullopt;
        }
    }
    return text;
}

std::optional<int32_t> ReadNumber(std::string_view field) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field, base 10, in int32 range: "-1" reads, while "+1", " 1", "1.5" and "" give
    // nothing.
    if (error != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
    return value;
}

// A template so that one list serves the const tags of AnswerLine and the writable ones of
// ParseAnswerLine.
template <class Tags>
auto TagTexts(Tags& t) {
    return std::array{&t.title, &t.artist, &t.album, &t.albumArtist, &t.date, &t.genre, &t.track, &t.comment};
}

// The stream's fields, the tags' texts, the picture, the number of tracks; then each track's.
constexpr size_t kFixedFields = 8 + 8 + 1 + 1;
// Fixed fields: eight stream fields, eight tag texts, the picture (index 16) and the track count
// (index 17); each track then adds five texts, three numbers and the flag.
constexpr size_t kTrackFields = 9;

}  // namespace

std::string AnswerLine(const ProbeAnswer& a) {
    std::string line;
    AppendText(line, a.videoCodec);
    line += '\t';
    AppendText(line, a.audioCodec);
    // Duration sits between the codecs and audioFormat, as in ProbeAnswer's members, and is read
    // back as index 2.
    line += '\t' + std::to_string(a.duration) + '\t';
    AppendText(line, a.audioFormat);
    line += '\t';
    AppendText(line, a.audioProfile);
    line += '\t' + std::to_string(a.samplingRate) + '\t' + std::to_string(a.channels) + '\t' +
            std::to_string(a.bitRate);
    for (const std::string* text : TagTexts(a.tags)) {
        line += '\t';
        AppendText(line, *text);
    }
    line += '\t' + std::to_string(a.tags.picture) + '\t' + std::to_string(a.tracks.size());
    for (const AudioTrack& t : a.tracks) {
        for (const std::string* text : {&t.codec, &t.format, &t.profile, &t.language, &t.title}) {
            line += '\t';
            AppendText(line, *text);
        }
        line += '\t' + std::to_string(t.samplingRate) + '\t' + std::to_string(t.channels) + '\t' +
                std::to_string(t.bitRate) + '\t' + (t.isDefault ? "1" : "0");
    }
    line += '\n';
    return line;
}

std::optional<ProbeAnswer> ParseAnswerLine(std::string_view line) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        // Every tab ends a field, so empty texts keep their place, and a line ending in a tab has
        // an extra empty field that the count check rejects.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() < kFixedFields) return std::nullopt;
    const auto count = ReadNumber(fields[kFixedFields - 1]);
    // Example: a count of 2 needs exactly 18 + 9 * 2 = 36 fields; after this check every index
    // read below exists.
    if (!count || *count < 0 || *count > kMaxAudioTracks ||
        fields.size() != kFixedFields + kTrackFields * static_cast<size_t>(*count))
        return std::nullopt;
    const auto video = ReadText(fields[0]), audio = ReadText(fields[1]), format = ReadText(fields[3]),
               profile = ReadText(fields[4]);
    const auto duration = ReadNumber(fields[2]), rate = ReadNumber(fields[5]), channels = ReadNumber(fields[6]),
               bitRate = ReadNumber(fields[7]);
    if (!video || !audio || !format || !profile || !duration || !rate || !channels || !bitRate) return std::nullopt;
    // Built in ProbeAnswer's member order; tags start empty and are filled next, and tracks are
    // appended below.
    ProbeAnswer answer{*video, *audio, *duration, *format, *profile, *rate, *channels, *bitRate, {}};
    size_t next = 8;
    for (std::string* text : TagTexts(answer.tags)) {
        const auto read = ReadText(fields[next++]);
        if (!read) return std::nullopt;
        *text = *read;
    }
    const auto picture = ReadNumber(fields[next]);
    if (!picture) return std::nullopt;
    answer.tags.picture = *picture;
    for (size_t i = kFixedFields; i < fields.size(); i += kTrackFields) {
        AudioTrack track;
        std::string* texts[] = {&track.codec, &track.format, &track.profile, &track.language, &track.title};
        for (size_t k = 0; k < 5; ++k) {
            auto text = ReadText(fields[i + k]);
            if (!text) return std::nullopt;
            *texts[k] = std::move(*text);
        }
        const auto trackRate = ReadNumber(fields[i + 5]), trackChannels = ReadNumber(fields[i + 6]),
                   trackBitRate = ReadNumber(fields[i + 7]);
        // The flag must be exactly "0" or "1".
        if (!trackRate || !trackChannels || !trackBitRate || (fields[i + 8] != "0" && fields[i + 8] != "1"))
            return std::nullopt;
        track.samplingRate = *trackRate;
        track.channels = *trackChannels;
        track.bitRate = *trackBitRate;
        track.isDefault = fields[i + 8] == "1";
        answer.tracks.push_back(std::move(track));
    }
    return answer;
}

}  // namespace korvella::media
