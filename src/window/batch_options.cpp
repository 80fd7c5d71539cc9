#include "window/batch_options.h"

#include <cctype>

#include "window/list_text.h"

namespace korvella::window {

namespace {

// A copy of the encoder fields, each index put back to its default when out of its list.
settings::config Checked(const settings::config& c) {
    settings::config checked = c;
    settings::FixIndices(checked);
    return checked;
}

}  // namespace

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
    const std::string folder = FolderPart(path);
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    return folder + (dot == std::string::npos ? name : name.substr(0, dot)) + "." + std::string(ext);
}

std::string TargetFile(const settings::config& c, std::string_view source) {
    const std::string ext(settings::outputexts[Checked(c).codec]);
    if (c.samefolder) return ReplaceExtension(source, ext);
    return ReplaceExtension(c.output + "\\" + FileNamePart(source), ext);
}

std::string PartialFile(std::string_view target) {
    const std::string folder = FolderPart(target);
    const std::string name = FileNamePart(target);
    const size_t dot = name.rfind('.');
    // The marker goes before the extension; a name without one gets it at the end.
    if (dot == std::string::npos) return folder + name + ".korvella-partial";
    return folder + name.substr(0, dot) + ".korvella-partial" + name.substr(dot);
}

std::string DialogFolder(const settings::config& c, std::string_view source) {
    return c.samefolder ? FolderPart(source) : c.output;
}

std::string EncoderArguments(const settings::config& c, std::string_view target) {
    const settings::config k = Checked(c);
    const std::string quoted = " \"" + std::string(target) + "\"";
    if (k.codec == 0)
        return "-acodec libmp3lame -ab " + std::string(settings::mp3bitrates[k.mp3bitrate]) + "k -ac " +
               std::to_string(k.mp3mode + 1) + " -ar " + std::string(settings::samplerates[k.mp3srate]) +
               quoted;
    return "-vn -ac " + std::to_string(k.wavmode + 1) + " -ar " +
           std::string(settings::samplerates[k.wavsrate]) + quoted;
}

bool CopyFits(const settings::config& c, const SourceAudio& audio) {
    const settings::config k = Checked(c);
    if (!k.mp3copy || k.codec != 0) return false;
    const int32_t rate = std::stoi(std::string(settings::samplerates[k.mp3srate]));
    const int32_t kbits = std::stoi(std::string(settings::mp3bitrates[k.mp3bitrate]));
    return audio.format == "MPEG Audio" && audio.profile == "Layer 3" && audio.samplingRate == rate &&
           audio.channels == k.mp3mode + 1 && audio.bitRate > 0 && audio.bitRate <= int64_t{kbits} * 1000;
}

std::string CopyArguments(std::string_view target) { return "-vn -acodec copy \"" + std::string(target) + "\""; }

bool SamePath(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto norm = [](char ch) {
            return ch == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        };
        if (norm(a[i]) != norm(b[i])) return false;
    }
    return true;
}

}  // namespace korvella::window
