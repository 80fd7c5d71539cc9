#include "media/probe_pool.h"

#include <algorithm>
#include <optional>

#include "media/probe_helper.h"

namespace korvella::media {

ProbePool::ProbePool(int threads, Answered answered, std::string helper)
    : limit_(static_cast<size_t>(std::max(1, threads))), answered_(std::move(answered)), helper_(std::move(helper)),
      stopped_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

ProbePool::~ProbePool() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
        waiting_.clear();
    }
    SetEvent(stopped_.get());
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
    std::optional<ProbeHelper> helper;
    if (!helper_.empty()) helper.emplace(helper_, stopped_.get());
    std::optional<MediaInfoHandle> library;  // made once the helper turns out unavailable
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        --idle_;
        if (stop_) return;
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        ProbeAnswer answer;
        if (!helper || helper->Probe(request.path, answer) == ProbeHelper::Outcome::Unavailable) {
            helper.reset();
            if (!library) library.emplace();
            answer = ProbeFile(*library, request.path);
        }
        // A failed helper leaves the answer empty: the file reads as one the library cannot read.
        answered_(request.ticket, std::move(answer));
        lock.lock();
    }
}

}  // namespace korvella::media
