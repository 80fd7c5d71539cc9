#pragma once
// ProbePool: files probed on a few threads of their own, so that taking thousands of files into
// the list never waits for the probe. Each thread hands its files to a helper process of its own
// (ProbeHelper), so that the probes really run side by side, and a file that crashes or hangs the
// library costs only its helper; only where the helper program cannot be started at all does the
// thread probe in this process, through one library object (MediaInfoHandle) it keeps. Files are
// probed in the order they were added, unless one is hurried.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/MediaInfoDll.h"
#include "media/probe_answer.h"
#include "media/probe_helper.h"
#include "win/handle.h"

namespace korvella::media {

class ProbePool {
public:
    // `answered` runs on a probing thread, once for every file probed, with the ticket the file
    // was added under. The threads start as files arrive, at most `threads` of them.
    using Answered = std::function<void(uint32_t ticket, ProbeAnswer answer)>;
    // `helper`: the path of the probe program (korvella-probe.exe); empty probes in this process.
    // The helpers are started here, one per thread, before the pool has any file: starting a
    // process later can be held up under Wine while another thread waits on a dead share.
    ProbePool(int threads, Answered answered, std::string helper = {});
    // Drops the files still waiting and ends the probes running in helpers and the helpers'
    // starts; a thread probing in this process is waited for.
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
        bool retried = false;  // a helper has died or stalled on it once
    };
    void Work();
    // Puts files taken but not probed back in front of the queue, in their order.
    void GiveBack(std::vector<Request> requests);

    const size_t limit_;
    const Answered answered_;
    const std::string helper_;
    const win::UniqueHandle stopped_;  // set when the pool goes: helpers' waits end at once
    std::vector<ProbeHelper::Running> started_;  // helpers started and not yet taken by a thread
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Request> waiting_;
    size_t idle_ = 0;  // threads waiting for a file
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace korvella::media
