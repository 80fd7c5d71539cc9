#include "media/probe_answer.h"

#include <array>
#include <charconv>
#include <vector>

namespace korvella::media {
namespace {

void AppendText(std::string& line, const std::string& text) {
    for (const char c : text) {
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
    if (error != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
    return value;
}

template <class Tags>
auto TagTexts(Tags& t) {
    return std::array{&t.title, &t.artist, &t.album, &t.albumArtist, &t.date, &t.genre, &t.track, &t.comment};
}

constexpr size_t kFieldCount = 8 + 8 + 1;  // the stream's fields, the tags' texts, the picture

}  // namespace

std::string AnswerLine(const ProbeAnswer& a) {
    std::string line;
    AppendText(line, a.videoCodec);
    line += '\t';
    AppendText(line, a.audioCodec);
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
    line += '\t' + std::to_string(a.tags.picture) + '\n';
    return line;
}

std::optional<ProbeAnswer> ParseAnswerLine(std::string_view line) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() != kFieldCount) return std::nullopt;
    const auto video = ReadText(fields[0]), audio = ReadText(fields[1]), format = ReadText(fields[3]),
               profile = ReadText(fields[4]);
    const auto duration = ReadNumber(fields[2]), rate = ReadNumber(fields[5]), channels = ReadNumber(fields[6]),
               bitRate = ReadNumber(fields[7]);
    if (!video || !audio || !format || !profile || !duration || !rate || !channels || !bitRate) return std::nullopt;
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
    return answer;
}

}  // namespace korvella::media
