#pragma once
// ProbeHelper: files probed in a helper process (korvella-probe.exe) instead of in this one.
// MediaInfo.dll probes do not run side by side within one process (its shared state and the
// heap serialise them), but helper processes do; and a file that makes the library crash or
// hang costs only the helper, which is then ended and started again for the next file.
#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/probe_answer.h"
#include "win/environment.h"
#include "win/handle.h"

namespace korvella::media {

// How long one file's probe may take before its helper is ended and the file counts as
// unreadable; KORVELLA_PROBE_LIMIT_MS (milliseconds) sets another limit.
constexpr DWORD kProbeLimitMs = 30000;
inline DWORD ProbeLimit() { return win::MillisecondsFromEnvironment("KORVELLA_PROBE_LIMIT_MS", kProbeLimitMs); }

class ProbeHelper {
public:
    // A started helper's process and this side's ends of its pipes.
    struct Running {
        win::UniqueHandle process, requests, answers;
    };
    // The helper process started, with its pipes; nothing when the program cannot be started.
    static std::optional<Running> Launch(const std::string& program);

    // `stop`: an event that, once set, ends every wait of Probe at once. `running`: a helper
    // started beforehand, to be used first (none when its handles are empty).
    ProbeHelper(std::string program, HANDLE stop, Running running = {});
    // Ends the helper, whatever it is doing.
    ~ProbeHelper();
    ProbeHelper(const ProbeHelper&) = delete;
    ProbeHelper& operator=(const ProbeHelper&) = delete;

    enum class Outcome {
        Answered,     // every file has its answer
        TooLong,      // the first file without an answer went beyond the limit: its helper has
                      // been ended
        Died,         // the helper ended (or went wrong) on the first file without an answer
        Stopped,      // the stop came: the helper has been ended
        Unavailable,  // the helper program cannot be started: the files without an answer are
                      // to be probed elsewhere
    };
    // Probes the files in order, in one exchange with the helper (fewer trips through the
    // pipes than one file at a time), and puts the answers it gets into `answers`, in the
    // files' order. The limit counts for each file: every answer restarts it. The helper is
    // started in the background by the first call, and again after a failed one; the call
    // waits for that start (or the stop). (Under Wine, starting a process can be held up for
    // as long as another thread of this process waits on a dead share.)
    Outcome Probe(const std::vector<std::string>& paths, std::vector<ProbeAnswer>& answers);

    enum class State { Ready, Stopped, Unavailable };
    // Waits until a helper runs (starting one when none does), or the stop comes; Unavailable
    // when the program cannot be started, from then on.
    State Ready();

private:
    enum class Read { Line, Ended, TooLong, Stopped };  // TooLong: beyond the limit
    // Shared by the helper and the thread that starts its process, which may outlive it.
    struct Starting {
        std::mutex lock;
        bool done = false, abandoned = false;
        std::optional<Running> running;
        win::UniqueHandle doneEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    };
    void StartInBackground();
    void End();
    bool Send(const std::string& request);
    Read ReadLine(std::string& line);

    const std::string program_;
    const HANDLE stop_;
    const DWORD limitMs_;
    std::shared_ptr<Starting> starting_;  // while a start runs or has not been taken up
    bool unavailable_ = false;            // the program cannot be started here
    Running running_;             // all empty while no helper runs
    win::UniqueHandle readDone_;  // the event of the overlapped reads of `running_.answers`
    OVERLAPPED read_{};
    char buffer_[4096];
    std::string received_;  // read but not yet taken as a line
};

}  // namespace korvella::media
