#include "window/output_tags.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "window/list_text.h"

namespace korvella::window {
namespace {

// Separators between artist and title: hyphen, en dash and em dash (UTF-8), with blanks around.
constexpr std::array<std::string_view, 3> kNameBreaks = {" - ", " \xE2\x80\x93 ", " \xE2\x80\x94 "};

// A text longer than this is cut (at a character's start): eight tags stay far inside a command
// line's 32767 characters.
constexpr size_t kMaxTagBytes = 2000;

std::string Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

std::string Cut(std::string text) {
    if (text.size() <= kMaxTagBytes) return text;
    size_t end = kMaxTagBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
    text.resize(end);
    return text;
}

bool IsDigits(std::string_view text) {
    for (char ch : text)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    return !text.empty();
}

}  // namespace

NameTags TagsFromFileName(std::string_view source) {
    const std::string name = Trimmed(FileCaption(source));
    size_t best = std::string::npos, length = 0;
    for (std::string_view separator : kNameBreaks) {
        const size_t at = name.find(separator);
        if (at < best) best = at, length = separator.size();
    }
    if (best != std::string::npos) {
        std::string artist = Trimmed(std::string_view(name).substr(0, best));
        std::string title = Trimmed(std::string_view(name).substr(best + length));
        if (!artist.empty() && !title.empty()) return {std::move(artist), std::move(title)};
    }
    return {"", name};
}

media::SourceTags OutputTags(const settings::config& c, const std::optional<media::SourceTags>& probed,
                             std::string_view source) {
    media::SourceTags tags = probed.value_or(media::SourceTags{});
    if (c.nametags && Trimmed(tags.title).empty()) {
        NameTags named = TagsFromFileName(source);
        if (!named.artist.empty() && Trimmed(tags.artist).empty()) {
            tags.artist = std::move(named.artist);
            tags.title = std::move(named.title);
        } else if (!named.artist.empty() && Trimmed(tags.artist) == named.artist) {
            tags.title = std::move(named.title);  // the name's artist is the file's own
        } else {
            tags.title = FileCaption(source);  // the whole name: its first part is not known to be the artist
            tags.title = Trimmed(tags.title);
        }
    }
    return tags;
}

std::string TagDate(std::string_view date) {
    for (size_t i = 0; i + 4 <= date.size(); ++i) {
        if (!IsDigits(date.substr(i, 4)) || (i > 0 && std::isdigit(static_cast<unsigned char>(date[i - 1]))))
            continue;
        if (i + 4 < date.size() && std::isdigit(static_cast<unsigned char>(date[i + 4]))) continue;
        // A year of four digits; with "-MM-DD" after it, the whole day.
        if (i + 10 <= date.size() && date[i + 4] == '-' && date[i + 7] == '-' && IsDigits(date.substr(i + 5, 2)) &&
            IsDigits(date.substr(i + 8, 2)))
            return std::string(date.substr(i, 10));
        return std::string(date.substr(i, 4));
    }
    return "";
}

std::string QuotedArgument(std::string_view text) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char ch : text) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them: then each is doubled.
        quoted.append(ch == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += ch;
    }
    quoted.append(backslashes * 2, '\\');  // before the closing quote
    return quoted + "\"";
}

std::string TagOptions(const settings::config& c, const media::SourceTags& tags, std::string_view extension,
                       bool copied) {
    if (!c.tags) return "";
    // Only the tags named here: the source's metadata (FLV's rates and keyframe tables among
    // it) and the encoder's name stay out.
    std::string options = "-map_metadata -1 -fflags +bitexact ";
    const std::pair<const char*, std::string> fields[] = {
        {"title", tags.title},   {"artist", tags.artist},     {"album", tags.album},
        {"album_artist", tags.albumArtist}, {"date", TagDate(tags.date)}, {"genre", tags.genre},
        {"track", tags.track},   {"comment", tags.comment},
    };
    for (const auto& [key, value] : fields) {
        const std::string text = Cut(Trimmed(value));
        if (!text.empty()) options += "-metadata " + QuotedArgument(std::string(key) + "=" + text) + " ";
    }
    // ID3v2.3 in UTF-16, which the Windows file manager reads, and ID3v1 for old players. Copied
    // audio gets no ID3v1: a source cut off mid-frame (a recorded live stream) ends in a short
    // last frame, and players would read the tag after it as the rest of that frame's sound.
    if (extension == "mp3") options += copied ? "-id3v2_version 3 " : "-id3v2_version 3 -write_id3v1 1 ";
    return options;
}

std::string WithCover(const settings::config& c, const CoverSource& from, std::string_view extension,
                      std::string_view source, std::string_view arguments) {
    const bool holdsPictures = extension == "mp3" || extension == "m4a" || extension == "flac";
    const bool own = from.picture >= 0;
    if (!c.tags || !c.cover || !holdsPictures || (!own && !from.video)) return std::string(arguments);

    // The audio as before, but named, and no longer with every video left out. Only the options
    // before the quoted target are words to look at.
    const size_t quote = std::min(arguments.find('"'), arguments.size());
    std::string audio;
    for (size_t start = 0; start < quote;) {
        const size_t end = std::min(arguments.find(' ', start), quote);
        const std::string_view word = arguments.substr(start, end - start);
        if (!word.empty() && word != "-vn") audio += std::string(word) + " ";
        start = end + 1;
    }
    audio += std::string(arguments.substr(quote));
    if (audio.find("-map 0:a:0 ") == std::string::npos) audio = "-map 0:a:0 " + audio;

    std::string input, picture;
    if (own) {
        picture = "-map 0:v:" + std::to_string(from.picture) + " -c:v copy ";
    } else {
        const int64_t at = from.duration > 0 ? from.duration / 10 : 0;  // milliseconds
        std::string millis = std::to_string(at % 1000);
        millis.insert(0, 3 - millis.size(), '0');
        // A second reading of the source, started right at the frame: no decoding up to it.
        input = "-ss " + std::to_string(at / 1000) + "." + millis + " -i " + QuotedArgument(source) + " ";
        picture = "-map 1:v:0 -frames:v 1 -c:v mjpeg -q:v 3 "
                  "-vf \"scale=w='min(600,iw)':h='min(600,ih)':force_original_aspect_ratio=decrease\" ";
    }
    picture += "-disposition:v:0 attached_pic -metadata:s:v:0 \"comment=Cover (front)\" ";
    return input + picture + audio;
}

std::string WithOptionsBeforeTarget(std::string_view arguments, std::string_view target, std::string_view options) {
    const std::string quotedTarget = "\"" + std::string(target) + "\"";
    if (options.empty() || arguments.size() < quotedTarget.size() ||
        arguments.substr(arguments.size() - quotedTarget.size()) != quotedTarget)
        return std::string(arguments);
    return std::string(arguments.substr(0, arguments.size() - quotedTarget.size())) + std::string(options) +
           quotedTarget;
}

}  // namespace korvella::window
