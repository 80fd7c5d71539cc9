#include "window/batch_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "window/list_text.h"

namespace korvella::window {

namespace {

// A copy of the encoder fields, each index put back to its default when out of its list.
settings::config Checked(const settings::config& c) {
    settings::config checked = c;
    settings::FixIndices(checked);
    return checked;
}

int32_t Number(std::string_view text) { return std::stoi(std::string(text)); }

// Each format's file: extension, save-dialog filter, and the container the encoder is told.
struct Container {
    std::string_view extension, filter, muxer;
};
constexpr Container kMp3File{"mp3", "MP3 files (*.mp3)|*.mp3", "mp3"};
constexpr Container kWavFile{"wav", "WAV files (*.wav)|*.wav", "wav"};
constexpr Container kM4aFile{"m4a", "M4A files (*.m4a)|*.m4a", "ipod"};
constexpr Container kOpusFile{"opus", "Opus files (*.opus)|*.opus", "opus"};
constexpr Container kFlacFile{"flac", "FLAC files (*.flac)|*.flac", "flac"};
constexpr Container kOggFile{"ogg", "Ogg Vorbis files (*.ogg)|*.ogg", "ogg"};
constexpr Container kAc3File{"ac3", "AC-3 files (*.ac3)|*.ac3", "ac3"};

Container FileOf(int32_t codec) {
    switch (codec) {
    case settings::kWav: return kWavFile;
    case settings::kM4a: return kM4aFile;
    case settings::kOpus: return kOpusFile;
    case settings::kFlac: return kFlacFile;
    default: return kMp3File;
    }
}

// The container made for the source's codec, for Original audio; nothing for a codec that has
// none (Nellymoser, Speex, ADPCM, WMA, ..., and big-endian PCM, which WAV cannot hold), which is
// decoded into FLAC instead.
std::optional<Container> OwnContainer(const SourceAudio& audio) {
    if (audio.format == "AAC") return kM4aFile;
    if (audio.format == "MPEG Audio" && audio.profile == "Layer 3") return kMp3File;
    if (audio.format == "Opus") return kOpusFile;
    if (audio.format == "Vorbis") return kOggFile;
    if (audio.format == "FLAC") return kFlacFile;
    if (audio.format == "PCM" && audio.profile != "Big") return kWavFile;  // WAV holds little-endian PCM only
    if (audio.format == "AC-3") return kAc3File;
    return std::nullopt;
}

RowPlan Plan(AudioRoute route, const Container& file) {
    return {route, std::string(file.extension), std::string(file.filter), std::string(file.muxer)};
}

// The chosen audio stream and nothing else, whatever else the source carries.
std::string OnlyAudio(int32_t track) { return "-map 0:a:" + std::to_string(track) + " -vn "; }

// The lines that leave the stream to the encoder's choice name it when there is a choice.
std::string TrackChoice(int32_t track, int32_t trackCount) {
    return trackCount > 1 ? "-map 0:a:" + std::to_string(track) + " " : "";
}

std::string Quoted(std::string_view target) { return "\"" + std::string(target) + "\""; }

// The container, with MP4's index at the front of the file so that players open it at once.
std::string ContainerOptions(std::string_view muxer) {
    return std::string(muxer == "ipod" ? "-movflags +faststart " : "") + "-f " + std::string(muxer) + " ";
}

}  // namespace

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
    const std::string folder = FolderPart(path);
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    return folder + (dot == std::string::npos ? name : name.substr(0, dot)) + "." + std::string(ext);
}

RowPlan PlanRow(const settings::config& c, const std::optional<SourceAudio>& audio) {
    const settings::config k = Checked(c);
    if (k.codec == settings::kOriginalAudio) {
        if (audio)
            if (const auto own = OwnContainer(*audio)) return Plan(AudioRoute::Copy, *own);
        return Plan(AudioRoute::DecodeToFlac, kFlacFile);
    }
    // Loudness changes the audio: nothing is copied then.
    const bool copy = audio && !LoudnessTarget(k) && CopyFits(k, *audio);
    return Plan(copy ? AudioRoute::Copy : AudioRoute::Encode, FileOf(k.codec));
}

bool NeedsProbe(const settings::config& c) {
    const settings::config k = Checked(c);
    if (k.codec == settings::kOriginalAudio) return true;
    return !LoudnessTarget(k) && k.mp3copy && (k.codec == settings::kMp3 || k.codec == settings::kM4a || k.codec == settings::kOpus);
}

std::string TargetFile(const settings::config& c, std::string_view source, const std::optional<SourceAudio>& audio,
                       std::string_view root) {
    const std::string ext = PlanRow(c, audio).extension;
    if (c.samefolder) return ReplaceExtension(source, ext);
    std::string folder = c.output + "\\";
    if (c.keeptree && !root.empty()) {
        std::string top(root);
        while (!top.empty() && (top.back() == '\\' || top.back() == '/')) top.pop_back();
        std::string name = FileNamePart(top);
        if (name.empty() || name.back() == ':') name = top.substr(0, top.find(':'));  // a drive: its letter
        const std::string within = FolderPart(source).substr(std::min(FolderPart(source).size(), top.size() + 1));
        if (!name.empty()) folder += name + "\\";
        for (const char ch : within) folder += ch == '/' ? '\\' : ch;
    }
    return ReplaceExtension(folder + FileNamePart(source), ext);
}

std::string ScanRoot(const std::vector<std::string>& folders, std::string_view file) {
    std::string best;
    for (const std::string& folder : folders) {
        std::string top = folder;
        while (!top.empty() && (top.back() == '\\' || top.back() == '/')) top.pop_back();
        if (file.size() <= top.size() + 1 || (file[top.size()] != '\\' && file[top.size()] != '/')) continue;
        if (!SamePath(file.substr(0, top.size()), top) || top.size() < best.size()) continue;
        best = top;
    }
    return best;
}

std::string NumberedName(std::string_view target, int n) {
    const std::string folder = FolderPart(target);
    const std::string name = FileNamePart(target);
    const size_t dot = name.rfind('.');
    const std::string number = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0) return folder + name + number;
    return folder + name.substr(0, dot) + number + name.substr(dot);
}

std::optional<int32_t> LoudnessTarget(const settings::config& c) {
    const settings::config k = Checked(c);
    if (k.loudness == 0) return std::nullopt;
    return settings::loudnesstargets[k.loudness];
}

namespace {

// The measuring filter gives silence an integrated loudness of -70 LUFS, its floor.
constexpr double kSilence = -70;

std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The filter with the target, for the dynamic mode.
std::string LoudnormTarget(int32_t target) {
    return "loudnorm=I=" + std::to_string(target) + ":TP=" + Decimal(kLoudnessTruePeak) + ":LRA=11";
}

// The number after `label` in the measuring filter's summary ("I:         -21.8 LUFS"), looked
// for from `from` on; nothing when it is missing or not finite.
std::optional<double> SummaryNumber(std::string_view text, std::string_view label, size_t& from) {
    const size_t at = text.find(label, from);
    if (at == std::string_view::npos) return std::nullopt;
    from = at + label.size();
    const std::string rest(text.substr(from, 24));
    char* end = nullptr;
    const double number = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str() || !std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace

std::string LoudnessMeasureArguments(const settings::config&, int32_t track) {
    // Integrated loudness, range and true peak of the row's audio track at the source's own rate;
    // the filter's line for every 100 ms stays out of the output.
    return OnlyAudio(track) + "-af ebur128=peak=true:framelog=verbose -f null -";
}

std::optional<LoudnessMeasure> ParseLoudnessMeasure(std::string_view output) {
    // The summary the filter prints when its input ends; the last one, should there be several.
    size_t at = output.rfind("Summary:");
    if (at == std::string_view::npos) return std::nullopt;
    LoudnessMeasure m;
    const auto i = SummaryNumber(output, "I:", at), thresh = SummaryNumber(output, "Threshold:", at),
               lra = SummaryNumber(output, "LRA:", at), tp = SummaryNumber(output, "Peak:", at);
    if (!i || !thresh || !lra || !tp) return std::nullopt;
    if (*i <= kSilence) return std::nullopt;  // silence: no gain brings it to a level
    return LoudnessMeasure{*i, *tp, *lra, *thresh};
}

bool MeasuredSilence(std::string_view output) {
    size_t at = output.rfind("Summary:");
    if (at == std::string_view::npos) return false;
    const auto i = SummaryNumber(output, "I:", at);
    return i && *i <= kSilence;
}

int32_t InputSampleRate(std::string_view output) {
    const size_t input = output.find("Input #0");
    if (input == std::string_view::npos) return 0;
    const size_t audio = output.find("Audio: ", input);
    const size_t line = output.find('\n', audio);
    if (audio == std::string_view::npos) return 0;
    const std::string_view stream = output.substr(audio, line == std::string_view::npos ? line : line - audio);
    const size_t hz = stream.find(" Hz");
    if (hz == std::string_view::npos) return 0;
    size_t start = hz;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(stream[start - 1]))) --start;
    if (start == hz || hz - start > 7) return 0;
    return Number(stream.substr(start, hz - start));
}

bool LinearGainFits(int32_t target, const LoudnessMeasure& measure) {
    return measure.truePeak + (target - measure.integrated) <= kLoudnessTruePeak;
}

std::string LoudnessOptions(const settings::config& c, const LoudnessMeasure& m, int32_t sourceRate) {
    const settings::config k = Checked(c);
    const int32_t target = LoudnessTarget(k).value_or(-16);
    // One gain for the whole file, at the source's rate: what the loudness filter's linear mode
    // does, without its detour through 192 kHz.
    if (LinearGainFits(target, m)) return "-af volume=" + Decimal(target - m.integrated) + "dB ";
    // Otherwise the filter's dynamic mode, told what was measured, keeps the peaks under the limit.
    std::string filter = "-af " + LoudnormTarget(target) +
                         ":measured_I=" + Decimal(std::clamp(m.integrated, -99.0, -0.01)) +
                         ":measured_TP=" + Decimal(std::clamp(m.truePeak, -99.0, 99.0)) +
                         ":measured_LRA=" + Decimal(std::clamp(m.range, 0.0, 99.0)) +
                         ":measured_thresh=" + Decimal(std::clamp(m.threshold, -99.0, 0.0)) + ":linear=false ";
    // It works at 192 kHz: every format but FLAC names its rate; FLAC keeps the source's unless
    // one is chosen.
    if (k.codec == settings::kFlac && k.flacsrate == 0)
        filter += "-ar " + std::to_string(sourceRate > 0 ? sourceRate : 48000) + " ";
    return filter;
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

std::string EncoderArguments(const settings::config& c, std::string_view target, int32_t track,
                             int32_t trackCount) {
    const settings::config k = Checked(c);
    const std::string kFirstAudio = OnlyAudio(track);
    switch (k.codec) {
    case settings::kMp3:
        return TrackChoice(track, trackCount) + "-acodec libmp3lame -ab " + std::string(settings::mp3bitrates[k.mp3bitrate]) + "k -ac " +
               std::to_string(k.mp3mode + 1) + " -ar " + std::string(settings::samplerates[k.mp3srate]) + " " +
               Quoted(target);
    case settings::kWav:
        return TrackChoice(track, trackCount) + "-vn -ac " + std::to_string(k.wavmode + 1) + " -ar " +
               std::string(settings::samplerates[k.wavsrate]) + " " + Quoted(target);
    case settings::kM4a:
        return std::string(kFirstAudio) + "-c:a aac -b:a " + std::string(settings::m4abitrates[k.m4abitrate]) +
               "k -ac " + std::to_string(k.m4amode + 1) + " -ar " + std::string(settings::samplerates[k.m4asrate]) +
               " " + ContainerOptions(kM4aFile.muxer) + Quoted(target);
    case settings::kOpus:  // Opus always runs at 48 kHz
        return std::string(kFirstAudio) + "-c:a libopus -b:a " +
               std::string(settings::opusbitrates[k.opusbitrate]) + "k -ac " + std::to_string(k.opusmode + 1) +
               " -ar 48000 " + ContainerOptions(kOpusFile.muxer) + Quoted(target);
    default: {  // FLAC; rate and channels as the source's unless chosen
        std::string args = std::string(kFirstAudio) + "-c:a flac -compression_level " + std::to_string(k.flaclevel) +
                           " -sample_fmt " + (k.flacbits == 1 ? "s32" : "s16") + " ";
        if (k.flacmode > 0) args += "-ac " + std::to_string(k.flacmode) + " ";
        if (k.flacsrate > 0) args += "-ar " + std::string(settings::flacsrates[k.flacsrate]) + " ";
        return args + ContainerOptions(kFlacFile.muxer) + Quoted(target);
    }
    }
}

std::string RowArguments(const settings::config& c, const std::optional<SourceAudio>& audio,
                         std::string_view target, std::string_view filter) {
    const RowPlan plan = PlanRow(c, audio);
    const int32_t track = audio ? audio->track : 0, trackCount = audio ? audio->trackCount : 0;
    if (plan.route == AudioRoute::Copy) {
        if (Checked(c).codec == settings::kMp3) return CopyArguments(target, track, trackCount);
        return OnlyAudio(track) + "-c:a copy " + ContainerOptions(plan.muxer) + Quoted(target);
    }
    // Whatever the decoder gives, the encoder's nearest sample format: nothing decoded is lost.
    if (plan.route == AudioRoute::DecodeToFlac)
        return OnlyAudio(track) + "-c:a flac " + ContainerOptions(kFlacFile.muxer) + Quoted(target);
    return std::string(filter) + EncoderArguments(c, target, track, trackCount);
}

std::string RouteNote(AudioRoute route) {
    switch (route) {
    case AudioRoute::Copy: return "audio copied";
    case AudioRoute::DecodeToFlac: return "decoded to FLAC";
    default: return "";
    }
}

std::string Mp3RateNote(const settings::config& c) {
    const settings::config k = Checked(c);
    if (k.codec != settings::kMp3) return "";
    const int32_t rate = std::stoi(std::string(settings::samplerates[static_cast<size_t>(k.mp3srate)]));
    const int32_t chosen = std::stoi(std::string(settings::mp3bitrates[static_cast<size_t>(k.mp3bitrate)]));
    const int32_t most = settings::Mp3MaxBitRate(rate);
    if (chosen <= most) return "";
    return "encoded at " + std::to_string(most) + " kbit/s, the most " + std::to_string(rate) + " Hz allows";
}

std::string WithRouteNote(std::string_view format, std::string_view note) {
    for (const AudioRoute route : {AudioRoute::Copy, AudioRoute::DecodeToFlac}) {
        const std::string earlier = " - " + RouteNote(route);
        if (format.size() >= earlier.size() && format.substr(format.size() - earlier.size()) == earlier) {
            format.remove_suffix(earlier.size());
            break;
        }
    }
    return std::string(format) + (note.empty() ? "" : " - " + std::string(note));
}

bool CopyFits(const settings::config& c, const SourceAudio& audio) {
    const settings::config k = Checked(c);
    if (!k.mp3copy || audio.bitRate <= 0) return false;
    struct Wanted {
        bool codec;
        int32_t rate, channels, kbits;
    } wanted{};
    switch (k.codec) {
    case settings::kMp3:
        wanted = {audio.format == "MPEG Audio" && audio.profile == "Layer 3", Number(settings::samplerates[k.mp3srate]),
                  k.mp3mode + 1, Number(settings::mp3bitrates[k.mp3bitrate])};
        break;
    case settings::kM4a:
        wanted = {audio.format == "AAC", Number(settings::samplerates[k.m4asrate]), k.m4amode + 1,
                  Number(settings::m4abitrates[k.m4abitrate])};
        break;
    case settings::kOpus:
        wanted = {audio.format == "Opus", 48000, k.opusmode + 1, Number(settings::opusbitrates[k.opusbitrate])};
        break;
    default: return false;
    }
    return wanted.codec && audio.samplingRate == wanted.rate && audio.channels == wanted.channels &&
           audio.bitRate <= int64_t{wanted.kbits} * 1000;
}

std::string CopyArguments(std::string_view target, int32_t track, int32_t trackCount) {
    return TrackChoice(track, trackCount) + "-vn -acodec copy " + Quoted(target);
}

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
