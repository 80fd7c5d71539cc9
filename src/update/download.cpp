/*
 * Downloads a file over WinINet on a separate transfer thread while the caller waits under its own
 * time limits. DownloadFile creates a Transfer that it shares with the thread through a
 * shared_ptr. The thread reads blocks into body under the mutex and stamps lastActivity around
 * each read. The caller waits on the finished and aborted events, and stops on silence longer than
 * timeoutMs, on the overall deadline or on an abort; it then marks the transfer abandoned and
 * copies what arrived. A result is complete only when the server sent a length and exactly that
 * many bytes arrived.
 */
#include "update/download.h"

#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace korvella::update {
namespace {

constexpr char kUserAgent[] = "Check updates";
constexpr DWORD kBlockSize = 1024;
// A version file is a few kilobytes; a longer answer is not one and is not kept.
constexpr size_t kMaxBody = 1 << 20;

// Shared by the waiting caller and the transfer thread; the last of the two frees it.
struct Transfer {
    std::string address;
    DWORD timeoutMs = 0;
    // Manual-reset, so once set it stays signalled for every later wait.
    win::UniqueHandle finished{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<DWORD> lastActivity{GetTickCount()};
    std::atomic<bool> abandoned{false};

    std::mutex mutex;  // guards what follows
    std::string body;
    bool readFailed = false;
    bool lengthKnown = false;
    DWORD contentLength = 0;
};

void RunTransfer(Transfer& t) {
    HINTERNET session = InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) {
        std::lock_guard lock(t.mutex);
        t.readFailed = true;
        return;
    }
    // One limit for connecting, sending and both kinds of receive.
    DWORD limit = t.timeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
        InternetSetOptionA(session, option, &limit, sizeof limit);

    HINTERNET request = InternetOpenUrlA(session, t.address.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!request) {
        std::lock_guard lock(t.mutex);
        t.readFailed = true;
    } else {
        DWORD length = 0;
        DWORD size = sizeof length;
        // Without a Content-Length header lengthKnown stays false and the download never counts as
        // complete.
        const bool known =
            HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr);
        {
            std::lock_guard lock(t.mutex);
            t.lengthKnown = known;
            t.contentLength = length;
        }
        char block[kBlockSize];
        while (!t.abandoned) {
            // Stamped on both sides of the blocking read: the caller's idle time counts from the
            // start of a read that hangs and restarts when it returns.
            t.lastActivity = GetTickCount();
            DWORD read = 0;
            const BOOL ok = InternetReadFile(request, block, kBlockSize, &read);
            t.lastActivity = GetTickCount();
            {
                std::lock_guard lock(t.mutex);
                if (!ok) {
                    t.readFailed = true;
                    break;
                }
                if (read == 0) break;
                // For example, 1,048,000 bytes kept plus a 1024-byte block exceeds 1,048,576, so
                // reading stops.
                if (t.body.size() + read > kMaxBody) {
                    t.lengthKnown = false;  // counts as failed: not a version file
                    break;
                }
                t.body.append(block, read);
            }
            // Gives up the rest of the time slice between blocks.
            Sleep(0);
        }
        InternetCloseHandle(request);
    }
    InternetCloseHandle(session);
}

DWORD WINAPI TransferThread(void* param) {
    // Takes ownership of the heap copy of the shared_ptr; freeing it on return drops the thread's
    // reference, so Transfer lives until both sides are done.
    std::unique_ptr<std::shared_ptr<Transfer>> owned(static_cast<std::shared_ptr<Transfer>*>(param));
    Transfer& t = **owned;
    RunTransfer(t);
    SetEvent(t.finished.get());
    return 0;
}

}  // namespace

VersionDownload::VersionDownload() : aborted_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

void VersionDownload::Abort() { SetEvent(aborted_.get()); }

int VersionDownload::DownloadFile(const std::string& address, std::string& buffer, DWORD timeoutMs,
                                  const std::function<void()>& onReadFailure, DWORD deadlineMs) {
    const DWORD start = GetTickCount();
    auto transfer = std::make_shared<Transfer>();
    transfer->address = address;
    transfer->timeoutMs = timeoutMs;
    // If an abort was already signalled, no thread is started and the failure path is taken.
    bool failed = WaitForSingleObject(aborted_.get(), 0) == WAIT_OBJECT_0;
    if (!failed) {
        // A heap copy of the shared_ptr passes through CreateThread's void*; the thread frees it,
        // or it is freed here if creation fails.
        auto* param = new std::shared_ptr<Transfer>(transfer);
        win::UniqueHandle thread(CreateThread(nullptr, 0, TransferThread, param, 0, nullptr));
        if (!thread) {
            delete param;
            failed = true;
        }
    }
    // Wait while data keeps coming, up to the deadline; silence for timeoutMs, the deadline or
    // an abort ends the wait.
    while (!failed) {
        const DWORD last = transfer->lastActivity;  // read before the clock, so never after it
        const DWORD now = GetTickCount();
        // Unsigned subtraction stays correct when GetTickCount wraps: last 0xFFFFFFF0 and now 0x10
        // give idle 0x20.
        const DWORD idle = now - last;
        const DWORD elapsed = now - start;
        if (idle >= timeoutMs || elapsed >= deadlineMs) {
            failed = true;
            break;
        }
        const HANDLE events[] = {transfer->finished.get(), aborted_.get()};
        // Waits until the nearer limit: timeoutMs 15000, idle 4000, deadline 60000 and elapsed
        // 50000 give min(11000, 10000) = 10000.
        const DWORD r = WaitForMultipleObjects(2, events, FALSE, std::min(timeoutMs - idle, deadlineMs - elapsed));
        if (r == WAIT_OBJECT_0) break;
        // Only the abort event, or a failed wait, reaches this.
        if (r != WAIT_TIMEOUT) failed = true;  // aborted
    }
    // The thread checks this flag only between blocks and may still be inside a read; its own
    // reference keeps Transfer alive.
    if (failed) transfer->abandoned = true;

    bool complete = false;
    {
        std::lock_guard lock(transfer->mutex);
        // Appends even after a failure, so partial data reaches the caller's buffer.
        buffer.append(transfer->body);
        failed = failed || transfer->readFailed;
        complete = transfer->lengthKnown && transfer->body.size() == transfer->contentLength;
    }
    // The callback runs only for a timeout, an abort or a read error; an ended but incomplete body
    // returns -1 without it.
    if (failed) {
        onReadFailure();
        return -1;
    }
    return complete ? 0 : -1;
}

}  // namespace korvella::update
