#pragma once
// ProbeHelper: files probed in a helper process (korvella-probe.exe) instead of in this one.
// MediaInfo.dll probes do not run side by side within one process (its shared state and the
// heap serialise them), but helper processes do; and a file that makes the library crash or
// hang costs only the helper, which is then ended and started again for the next file.
#include <windows.h>

#include <string>
#include <vector>

#include "media/probe_answer.h"
#include "win/handle.h"

namespace korvella::media {

// How long one file's probe may take before its helper is ended and the file counts as
// unreadable; KORVELLA_PROBE_LIMIT_MS (milliseconds) sets another limit.
constexpr DWORD kProbeLimitMs = 30000;
DWORD ProbeLimit();

class ProbeHelper {
public:
    // `stop`: an event that, once set, ends every wait of Probe at once.
    ProbeHelper(std::string program, HANDLE stop);
    // Ends the helper, whatever it is doing.
    ~ProbeHelper();
    ProbeHelper(const ProbeHelper&) = delete;
    ProbeHelper& operator=(const ProbeHelper&) = delete;

    enum class Outcome {
        Answered,     // every file has its answer
        Failed,       // the helper crashed, exceeded the limit or was stopped on the first file
                      // without an answer
        Unavailable,  // the helper program cannot be started; no file has an answer
    };
    // Probes the files in order, in one exchange with the helper (fewer trips through the
    // pipes than one file at a time), and puts the answers it gets into `answers`, in the
    // files' order. The helper starts with the first call, and again after a failed one.
    Outcome Probe(const std::vector<std::string>& paths, std::vector<ProbeAnswer>& answers);

private:
    bool Start();
    void End();
    bool Send(const std::string& request);
    bool ReadLine(std::string& line);

    const std::string program_;
    const HANDLE stop_;
    const DWORD limitMs_;
    win::UniqueHandle process_, requests_, answers_;
    win::UniqueHandle readDone_;  // the event of the overlapped reads of `answers_`
    OVERLAPPED read_{};
    char buffer_[4096];
    std::string received_;  // read but not yet taken as a line
};

}  // namespace korvella::media
