#include "media/probe_pool.h"

#include <algorithm>
#include <optional>


namespace korvella::media {

namespace {
constexpr size_t kFilesPerExchange = 8;
constexpr size_t kRequestBytes = 4096;  // at most the requests pipe's buffer
}  // namespace

ProbePool::ProbePool(int threads, Answered answered, std::string helper)
    : limit_(static_cast<size_t>(std::max(1, threads))), answered_(std::move(answered)), helper_(std::move(helper)),
      stopped_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (helper_.empty()) return;
    for (size_t i = 0; i < limit_; ++i) {
        std::optional<ProbeHelper::Running> running = ProbeHelper::Launch(helper_);
        if (!running) break;  // the threads find out again, and probe here
        started_.push_back(std::move(*running));
    }
}

ProbePool::~ProbePool() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
        waiting_.clear();
    }
    SetEvent(stopped_.get());
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    for (const ProbeHelper::Running& unused : started_) TerminateProcess(unused.process.get(), 1);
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

void ProbePool::GiveBack(std::vector<Request> requests) {
    std::lock_guard<std::mutex> lock(lock_);
    if (stop_) return;
    waiting_.insert(waiting_.begin(), std::make_move_iterator(requests.begin()),
                    std::make_move_iterator(requests.end()));
}

void ProbePool::Work() {
    std::optional<ProbeHelper> helper;
    if (!helper_.empty()) {
        ProbeHelper::Running running;
        {
            const std::lock_guard<std::mutex> lock(lock_);
            if (!started_.empty()) {
                running = std::move(started_.back());
                started_.pop_back();
            }
        }
        helper.emplace(helper_, stopped_.get(), std::move(running));
    }
    std::optional<MediaInfoHandle> library;  // made once a file is probed here
    auto probeHere = [&](const std::string& path) {
        if (!library) library.emplace();
        return ProbeFile(*library, path);
    };
    std::vector<Request> batch;
    std::vector<std::string> paths;
    std::vector<ProbeAnswer> answers;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        --idle_;
        if (stop_) return;
        if (helper) {
            // While this thread's helper starts, the files wait in the queue, for it or another one.
            lock.unlock();
            const ProbeHelper::State state = helper->Ready();
            lock.lock();
            if (stop_ || state == ProbeHelper::State::Stopped) return;
            if (state == ProbeHelper::State::Unavailable) helper.reset();
            if (waiting_.empty()) continue;
        }
        // A few files at a time for a helper: each exchange with it costs trips through the pipes.
        // No more than this thread's share of the queue, so that the threads share the last files
        // of a list evenly and a file that stalls its helper holds up as few others as it can; and
        // few enough that the request fits the pipe at once (a helper that hangs then never holds
        // up the write).
        const size_t share = std::min(waiting_.size() / limit_, kFilesPerExchange);
        size_t take = 1, bytes = waiting_.front().path.size();
        while (helper && take < share &&
               (bytes += waiting_[take].path.size() + 1) < kRequestBytes)
            ++take;
        batch.assign(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.begin() + take));
        waiting_.erase(waiting_.begin(), waiting_.begin() + take);
        lock.unlock();

        answers.clear();
        if (helper) {
            paths.clear();
            for (const Request& r : batch) paths.push_back(r.path);
            switch (helper->Probe(paths, answers)) {
                case ProbeHelper::Outcome::Answered:
                    break;
                case ProbeHelper::Outcome::Stopped:
                    return;
                case ProbeHelper::Outcome::Unavailable:
                    helper.reset();  // the program cannot be started any more
                    break;
                case ProbeHelper::Outcome::TooLong:
                case ProbeHelper::Outcome::Died:
                    // The file it was on goes to a new helper once more: the helper may have died
                    // or stalled of itself. A file that two helpers died or stalled on reads as
                    // unreadable.
                    if (batch[answers.size()].retried)
                        answers.emplace_back();
                    else
                        batch[answers.size()].retried = true;
                    break;
            }
            if (helper && answers.size() < batch.size()) {
                // The files without an answer go back to the front of the queue.
                GiveBack(std::vector<Request>(std::make_move_iterator(batch.begin() + answers.size()),
                                              std::make_move_iterator(batch.end())));
                batch.resize(answers.size());
            }
        }
        // Probed here only when the probe program cannot be started at all. A program that starts
        // but dies is no reason: it cannot be told from a file that kills the library, and such
        // a file, probed here, takes this whole program down. So a file a helper died or stalled
        // on is never probed here.
        for (size_t i = answers.size(); i < batch.size(); ++i)
            answers.push_back(batch[i].retried ? ProbeAnswer{} : probeHere(batch[i].path));
        for (size_t i = 0; i < batch.size(); ++i) answered_(batch[i].ticket, std::move(answers[i]));
        lock.lock();
    }
}

}  // namespace korvella::media
