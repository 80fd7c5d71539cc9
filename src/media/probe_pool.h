#pragma once
// ProbePool: files probed on a few threads of their own, so that taking thousands of files into
// the list never waits for the probe. Each thread keeps one library object (MediaInfoHandle) for
// all the files it probes. Files are probed in the order they were added, unless one is hurried.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/MediaInfoDll.h"

namespace korvella::media {

// What the conversion list and the batch ask of a file: its codecs and playing time for the
// row; its first audio stream for the decision to copy MP3 audio unchanged. Texts are 8-bit, in
// the process's code page; what the library cannot answer is 0 or empty.
struct ProbeAnswer {
    std::string videoCodec, audioCodec;
    int32_t duration = 0;  // milliseconds
    std::string audioFormat, audioProfile;
    int32_t samplingRate = 0, channels = 0, bitRate = 0;  // Hz, count, bit/s
};

// Probes one file through a library object the caller keeps.
ProbeAnswer ProbeFile(const MediaInfoHandle& handle, const std::string& path);

class ProbePool {
public:
    // `answered` runs on a probing thread, once for every file probed, with the ticket the file
    // was added under. The threads start as files arrive, at most `threads` of them.
    using Answered = std::function<void(uint32_t ticket, ProbeAnswer answer)>;
    ProbePool(int threads, Answered answered);
    // Drops the files still waiting and waits for each thread to finish the file it probes.
    ~ProbePool();
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;

    void Add(uint32_t ticket, std::string path);
    // The file added under this ticket is probed next, if it still waits.
    void Hurry(uint32_t ticket);
    // Forgets every file still waiting (those being probed are answered as usual).
    void DropAll();

private:
    struct Request {
        uint32_t ticket;
        std::string path;
    };
    void Work();

    const size_t limit_;
    const Answered answered_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Request> waiting_;
    size_t idle_ = 0;  // threads waiting for a file
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace korvella::media
