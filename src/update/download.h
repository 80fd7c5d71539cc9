#pragma once
// DownloadFile: the body of one http response over WinInet, for the update worker.
//
// The blocking WinInet calls run on a transfer thread of their own, which the caller waits for
// with a limit: WinInet's own time-outs are not honoured everywhere (Wine ignores them for a
// server that accepts and never answers), and closing its handles does not end a blocked read.
// A transfer that stays silent for the limit, outlasts the deadline or is aborted is left behind:
// it ends by itself at its next read or when its connection does, touching only state it shares
// with nobody else.
#include <windows.h>

#include <functional>
#include <string>

#include "win/handle.h"

namespace korvella::update {

// Limit for a whole download, however steadily the data keeps coming: a server that trickles
// a byte now and then must not keep a check alive for hours.
inline constexpr DWORD kDownloadDeadlineMs = 60000;

class VersionDownload {
public:
    VersionDownload();

    // Fills buffer with the body of the response to address. Returns 0 when the body's length
    // equals the response's Content-Length, -1 otherwise (no Content-Length, a length mismatch,
    // a failed open or read, no data for timeoutMs, not done within deadlineMs, an abort).
    // onReadFailure is called when the address cannot be opened, a read fails or either limit
    // is reached.
    int DownloadFile(const std::string& address, std::string& buffer, DWORD timeoutMs,
                     const std::function<void()>& onReadFailure, DWORD deadlineMs = kDownloadDeadlineMs);

    // From any thread: a running download fails at once, and so does every later one.
    // Used when the owner goes away mid-check.
    void Abort();

private:
    win::UniqueHandle aborted_;  // manual-reset event
};

}  // namespace korvella::update
