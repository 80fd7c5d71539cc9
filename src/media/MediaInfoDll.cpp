#include "media/MediaInfoDll.h"

#include "media/media_values.h"
#include "win/text.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

// The library's 8-bit entry points, bound at load time through the import library made from
// MediaInfo.def.
extern "C" {
__declspec(dllimport) void* __stdcall MediaInfoA_New();
__declspec(dllimport) void __stdcall MediaInfoA_Delete(void* handle);
__declspec(dllimport) size_t __stdcall MediaInfoA_Open(void* handle, const char* file);
__declspec(dllimport) const char* __stdcall MediaInfoA_Option(void* handle, const char* option, const char* value);
__declspec(dllimport) const char* __stdcall MediaInfoA_Get(void* handle, int streamKind, size_t streamNumber,
                                                          const char* parameter, int infoKind, int searchKind);
__declspec(dllimport) void __stdcall MediaInfoA_Close(void* handle);
}

namespace korvella::media {

namespace {
constexpr int infoText = 1;      // the value as text
constexpr int searchByName = 0;  // the parameter is looked up by name

// The library's process-wide settings, and the answer text of a call without an object, are
// shared by every thread: those calls are made one at a time.
std::mutex& SharedCalls() {
    static std::mutex lock;
    return lock;
}
}  // namespace

MediaInfoHandle::MediaInfoHandle() {
    const std::lock_guard<std::mutex> lock(SharedCalls());
    handle_ = MediaInfoA_New();
}

MediaInfoHandle::~MediaInfoHandle() {
    if (handle_) MediaInfoA_Delete(handle_);
}

TMediaInfoDll::TMediaInfoDll(const std::string& fileName)
    : own_(std::make_unique<MediaInfoHandle>()), handle_(own_->get()) {
    Open(fileName);
}

TMediaInfoDll::TMediaInfoDll(const MediaInfoHandle& handle, const std::string& fileName) : handle_(handle.get()) {
    Open(fileName);
}

void TMediaInfoDll::Open(const std::string& fileName) {
    // A file that cannot be opened is not an error here: every question then answers empty.
    if (handle_) MediaInfoA_Open(handle_, fileName.c_str());
    const std::lock_guard<std::mutex> lock(SharedCalls());
    MediaInfoA_Option(nullptr, "Complete", "");
}

TMediaInfoDll::~TMediaInfoDll() {
    // The library's object itself goes with its owner (own_, or the caller's handle).
    if (handle_) MediaInfoA_Close(handle_);
}

std::string TMediaInfoDll::Get(Stream kind, int number, const char* parameter) const {
    if (!handle_ || number < 0) return {};
    const char* answer = MediaInfoA_Get(handle_, static_cast<int>(kind), static_cast<size_t>(number), parameter,
                                        infoText, searchByName);
    return answer ? std::string(answer) : std::string();
}

int32_t TMediaInfoDll::Integer(Stream kind, int number, const char* parameter) const {
    // Computed in 64 bits, handed on as the low 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(ValueToInt(Get(kind, number, parameter), 0)));
}

std::wstring TMediaInfoDll::Text(Stream kind, int number, const char* parameter) const {
    return win::AnsiToWide(Get(kind, number, parameter));
}

std::wstring TMediaInfoDll::Codec(Stream kind, int number) const {
    // Current libraries answer "Codec/String" with empty text; the name is under "Format".
    std::wstring codec = Text(kind, number, "Codec/String");
    return codec.empty() ? Text(kind, number, "Format") : codec;
}

int32_t TMediaInfoDll::AudioBitRate(int stream) const {
    const int32_t named = Integer(Stream::Audio, stream, "BitRate");
    if (named > 0) return named;
    // The library names no rate for some streams (Opus in Ogg or WebM): their size over their
    // duration, else, where the file holds that stream alone, the file's size over its duration.
    // The container's few bytes then count too, so the rate is never below the stream's own.
    const int64_t measured = BitRateOf(ValueToInt(Get(Stream::Audio, stream, "StreamSize"), 0),
                                       ValueToFloat(Get(Stream::Audio, stream, "Duration"), 0));
    if (measured > 0 || !HoldsOneAudioStreamOnly()) return static_cast<int32_t>(measured);
    return static_cast<int32_t>(BitRateOf(ValueToInt(Get(Stream::General, 0, "FileSize"), 0),
                                          ValueToFloat(Get(Stream::General, 0, "Duration"), 0)));
}
bool TMediaInfoDll::HoldsOneAudioStreamOnly() const {
    for (const char* other : {"VideoCount", "TextCount", "OtherCount", "ImageCount", "MenuCount"})
        if (ValueToInt(Get(Stream::General, 0, other), 0) != 0) return false;
    return ValueToInt(Get(Stream::General, 0, "AudioCount"), 0) == 1;
}
int32_t TMediaInfoDll::AudioChannels(int stream) const { return Integer(Stream::Audio, stream, "Channels"); }
std::wstring TMediaInfoDll::AudioCodec(int stream) const { return Codec(Stream::Audio, stream); }
std::wstring TMediaInfoDll::AudioFormat(int stream) const { return Text(Stream::Audio, stream, "Format"); }
std::wstring TMediaInfoDll::AudioProfile(int stream) const {
    // PCM has no profile; its byte order decides whether a WAV file can hold it as it is.
    if (AudioFormat(stream) == L"PCM") return Text(Stream::Audio, stream, "Format_Settings_Endianness");
    return Text(Stream::Audio, stream, "Format_Profile");
}
int32_t TMediaInfoDll::AudioSamplingRate(int stream) const {
    return Integer(Stream::Audio, stream, "SamplingRate");
}
int32_t TMediaInfoDll::AudioCount() const { return Integer(Stream::General, 0, "AudioCount"); }
std::wstring TMediaInfoDll::AudioLanguage(int stream) const { return Text(Stream::Audio, stream, "Language/String"); }
std::wstring TMediaInfoDll::AudioTitle(int stream) const { return Text(Stream::Audio, stream, "Title"); }
bool TMediaInfoDll::AudioIsDefault(int stream) const { return Text(Stream::Audio, stream, "Default") == L"Yes"; }
int32_t TMediaInfoDll::Duration() const { return Integer(Stream::General, 0, "Duration"); }

std::wstring TMediaInfoDll::Title() const {
    std::wstring title = Text(Stream::General, 0, "Title");
    return title.empty() ? Text(Stream::Video, 0, "Title") : title;
}

std::wstring TMediaInfoDll::VideoCodec() const { return Codec(Stream::Video, 0); }
double TMediaInfoDll::VideoBitRate() const { return ValueToFloat(Get(Stream::Video, 0, "BitRate"), 0); }
// Most containers' tags come under the library's own names; a Flash Video's metadata keeps them
// under the names the file gives them, lower case.
std::wstring TMediaInfoDll::Copyright() const {
    std::wstring copyright = Text(Stream::General, 0, "Copyright");
    return copyright.empty() ? Text(Stream::General, 0, "copyright") : copyright;
}
std::wstring TMediaInfoDll::Genre() const {
    std::wstring genre = Text(Stream::General, 0, "Genre");
    return genre.empty() ? Text(Stream::General, 0, "genre") : genre;
}

SourceTags TMediaInfoDll::Tags(int audioStream) const {
    // The first of the names that answers, from the container, else from the audio stream.
    auto first = [&](std::initializer_list<const char*> names) {
        for (Stream kind : {Stream::General, Stream::Audio}) {
            for (const char* name : names) {
                std::string text = Get(kind, kind == Stream::General ? 0 : audioStream, name);
                if (!text.empty()) return text;
            }
        }
        return std::string();
    };
    SourceTags tags;
    // The lower-case names are a Flash Video's onMetaData strings, which the library keeps as
    // they are; its technical fields are never asked for.
    tags.title = first({"Title", "Track", "title"});
    tags.artist = first({"Performer", "Artist", "artist", "author"});
    tags.album = first({"Album", "album"});
    tags.albumArtist = first({"Album/Performer"});
    tags.date = first({"Recorded_Date", "Released_Date", "Original/Released_Date", "date", "creationdate"});
    tags.genre = first({"Genre", "genre"});
    tags.track = first({"Track/Position"});
    tags.comment = first({"Comment", "Description", "comment", "description"});
    // The encoder numbers a cover among the video streams after the real ones, which are all
    // the library counts.
    if (Get(Stream::General, 0, "Cover") == "Yes") tags.picture = Integer(Stream::General, 0, "VideoCount");
    return tags;
}

std::vector<AudioTrack> AudioTracks(const TMediaInfoDll& probe) {
    std::vector<AudioTrack> tracks;
    const int32_t count = std::min(probe.AudioCount(), kMaxAudioTracks);
    for (int i = 0; i < count; ++i) {
        AudioTrack t;
        t.codec = win::WideToAnsi(probe.AudioCodec(i));
        t.format = win::WideToAnsi(probe.AudioFormat(i));
        t.profile = win::WideToAnsi(probe.AudioProfile(i));
        t.language = win::WideToAnsi(probe.AudioLanguage(i));
        t.title = win::WideToAnsi(probe.AudioTitle(i));
        t.samplingRate = probe.AudioSamplingRate(i);
        t.channels = probe.AudioChannels(i);
        t.bitRate = probe.AudioBitRate(i);
        t.isDefault = probe.AudioIsDefault(i);
        tracks.push_back(std::move(t));
    }
    return tracks;
}

ProbeAnswer ProbeFile(const MediaInfoHandle& handle, const std::string& path) {
    const TMediaInfoDll probe(handle, path);
    ProbeAnswer answer;
    answer.videoCodec = win::WideToAnsi(probe.VideoCodec());
    answer.audioCodec = win::WideToAnsi(probe.AudioCodec(0));
    answer.duration = probe.Duration();
    answer.audioFormat = win::WideToAnsi(probe.AudioFormat(0));
    answer.audioProfile = win::WideToAnsi(probe.AudioProfile(0));
    answer.samplingRate = probe.AudioSamplingRate(0);
    answer.channels = probe.AudioChannels(0);
    answer.bitRate = probe.AudioBitRate(0);
    answer.tags = probe.Tags(0);
    answer.tracks = AudioTracks(probe);
    return answer;
}

}  // namespace korvella::media
