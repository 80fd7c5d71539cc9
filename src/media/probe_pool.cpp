#include "media/probe_pool.h"

#include <algorithm>

#include "win/text.h"

namespace korvella::media {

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
    return answer;
}

ProbePool::ProbePool(int threads, Answered answered)
    : limit_(static_cast<size_t>(std::max(1, threads))), answered_(std::move(answered)) {}

ProbePool::~ProbePool() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ProbePool::Add(uint32_t ticket, std::string path) {
    std::lock_guard<std::mutex> lock(lock_);
    waiting_.push_back({ticket, std::move(path)});
    // Another thread only when every running one is busy.
    if (idle_ == 0 && threads_.size() < limit_)
        threads_.emplace_back([this] { Work(); });
    else
        wake_.notify_one();
}

void ProbePool::Hurry(uint32_t ticket) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found =
        std::find_if(waiting_.begin(), waiting_.end(), [&](const Request& r) { return r.ticket == ticket; });
    if (found == waiting_.end() || found == waiting_.begin()) return;
    Request request = std::move(*found);
    waiting_.erase(found);
    waiting_.push_front(std::move(request));
}

void ProbePool::DropAll() {
    std::lock_guard<std::mutex> lock(lock_);
    waiting_.clear();
}

void ProbePool::Work() {
    const MediaInfoHandle handle;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        --idle_;
        if (stop_) return;
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        answered_(request.ticket, ProbeFile(handle, request.path));
        lock.lock();
    }
}

}  // namespace korvella::media
