#pragma once
// TMediaInfoDll: one media file probed through MediaInfo.dll. The file is opened on
// construction and closed on destruction; the accessors answer about the general (container)
// stream, the first video stream and a chosen audio stream. Nothing here throws: what the
// library cannot answer is 0 or empty text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/probe_answer.h"

namespace korvella::media {

// One object of the library, used for file after file: a thread that probes many files keeps
// one instead of making and freeing one per file. One thread at a time may use it.
class MediaInfoHandle {
public:
    MediaInfoHandle();
    ~MediaInfoHandle();
    MediaInfoHandle(const MediaInfoHandle&) = delete;
    MediaInfoHandle& operator=(const MediaInfoHandle&) = delete;
    void* get() const { return handle_; }

private:
    void* handle_;
};

class TMediaInfoDll {
public:
    explicit TMediaInfoDll(const std::string& fileName);  // 8-bit (ANSI code page) path
    // The same through a library object the caller keeps; it must outlive this probe.
    TMediaInfoDll(const MediaInfoHandle& handle, const std::string& fileName);
    ~TMediaInfoDll();
    TMediaInfoDll(const TMediaInfoDll&) = delete;
    TMediaInfoDll& operator=(const TMediaInfoDll&) = delete;

    int32_t AudioBitRate(int stream) const;       // bit/s; measured where the library names none
    int32_t AudioChannels(int stream) const;
    std::wstring AudioCodec(int stream) const;
    std::wstring AudioFormat(int stream) const;   // "MPEG Audio" for MP3
    std::wstring AudioProfile(int stream) const;  // "Layer 3" for MP3; for PCM its byte order, "Big" or "Little"
    int32_t AudioSamplingRate(int stream) const;  // Hz
    int32_t AudioCount() const;                   // audio streams in the file
    std::wstring AudioLanguage(int stream) const;  // "English"; empty when unmarked
    std::wstring AudioTitle(int stream) const;
    bool AudioIsDefault(int stream) const;        // marked as the stream to play
    int32_t Duration() const;                     // milliseconds
    std::wstring Title() const;                   // the container's, else the video stream's
    std::wstring VideoCodec() const;
    double VideoBitRate() const;                  // bit/s
    std::wstring Copyright() const;
    std::wstring Genre() const;
    // The tags of the container, or where it keeps them there, of the audio stream's own.
    SourceTags Tags(int audioStream) const;

private:
    enum class Stream { General = 0, Video = 1, Audio = 2 };
    void Open(const std::string& fileName);
    // The library's answer as text, copied at once: the library reuses its buffer.
    std::string Get(Stream kind, int number, const char* parameter) const;
    int32_t Integer(Stream kind, int number, const char* parameter) const;
    std::wstring Text(Stream kind, int number, const char* parameter) const;
    std::wstring Codec(Stream kind, int number) const;
    bool HoldsOneAudioStreamOnly() const;

    std::unique_ptr<MediaInfoHandle> own_;  // when no handle was lent
    void* handle_;
};

// Every audio stream of the probed file (at most kMaxAudioTracks), in the file's order.
std::vector<AudioTrack> AudioTracks(const TMediaInfoDll& probe);

// Probes one file for the conversion list through a library object the caller keeps.
ProbeAnswer ProbeFile(const MediaInfoHandle& handle, const std::string& path);

}  // namespace korvella::media
