/*
 * Runs the probe program as a child process and trades lines with it: paths go down an anonymous
 * pipe, one per line, and answers return one per line on an overlapped pipe read with a time limit
 * and the stop event. Launch runs on a detached thread that hands its result over through a shared
 * Starting record, so Ready can wait for either the start or stop_. Probe makes sure a helper
 * runs, sends all requests at once, reads one answer per path, and ends the helper on any failure
 * so the next call starts afresh.
 */
#include "media/probe_helper.h"

#include <optional>
#include <thread>
#include <vector>

#include "engine/process.h"
#include "win/overlapped_pipe.h"

namespace korvella::media {
namespace {

using win::UniqueHandle;

}  // namespace

std::optional<ProbeHelper::Running> ProbeHelper::Launch(const std::string& program) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    PROCESS_INFORMATION started{};
    ProbeHelper::Running running;
    {
        // Held from the first inheritable handle until CreateProcessA returns, so no other start
        // that takes this lock comes in between.
        const std::lock_guard<std::mutex> lock(engine::ChildStartLock());
        // Requests: an anonymous pipe whose read end the helper inherits as its input.
        HANDLE childInput = nullptr, requests = nullptr;
        if (!CreatePipe(&childInput, &requests, &inheritable, 64 * 1024)) return std::nullopt;
        UniqueHandle childIn(childInput), parentOut(requests);
        // Answers: read overlapped, so that this end can be read with a time limit.
        win::OverlappedPipe answers = win::MakeOverlappedPipe(64 * 1024);
        // The requests end must not be inherited: a child holding a copy would never see its input
        // end when this process closes its own.
        if (!answers.writer || !SetHandleInformation(parentOut.get(), HANDLE_FLAG_INHERIT, 0)) return std::nullopt;
        UniqueHandle parentIn = std::move(answers.reader), childOut = std::move(answers.writer);

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn.get();
        startup.hStdOutput = childOut.get();
        startup.hStdError = childOut.get();
        std::string commandLine = "\"" + program + "\"";
        // CreateProcessA takes a writable command line, so the quoted name is copied into a
        // null-ended buffer.
        std::vector<char> writable(commandLine.begin(), commandLine.end());
        writable.push_back('\0');
        // Suspended, so that it is in the job object before it runs.
        if (!CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, TRUE,
                            CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started))
            return std::nullopt;
        running.requests = std::move(parentOut);
        running.answers = std::move(parentIn);
    }
    // The child's pipe ends closed with the block above, so the helper's exit ends reads on
    // answers.
    running.process.reset(started.hProcess);
    if (const HANDLE job = engine::KillOnCloseJob()) AssignProcessToJobObject(job, started.hProcess);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    return running;
}

ProbeHelper::ProbeHelper(std::string program, HANDLE stop, Running running)
    : program_(std::move(program)), stop_(stop), limitMs_(ProbeLimit()), running_(std::move(running)),
      readDone_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

ProbeHelper::~ProbeHelper() {
    End();
    // A start still running goes on without this object and ends what it starts.
    if (starting_) {
        const std::lock_guard<std::mutex> lock(starting_->lock);
        starting_->abandoned = true;
        if (starting_->running) TerminateProcess(starting_->running->process.get(), 1);
    }
}

void ProbeHelper::StartInBackground() {
    starting_ = std::make_shared<Starting>();
    // The thread captures copies of the record and the name, never this object, which may be gone
    // by the time Launch returns.
    std::thread([starting = starting_, program = program_] {
        std::optional<Running> running = Launch(program);
        const std::lock_guard<std::mutex> lock(starting->lock);
        if (starting->abandoned && running) TerminateProcess(running->process.get(), 1);
        starting->running = std::move(running);
        starting->done = true;
        SetEvent(starting->doneEvent.get());
    }).detach();
}

ProbeHelper::State ProbeHelper::Ready() {
    if (running_.process) return State::Ready;
    if (unavailable_) return State::Unavailable;
    if (!starting_) StartInBackground();
    const HANDLE waits[] = {starting_->doneEvent.get(), stop_};
    // Stop or a failed wait returns Stopped but keeps starting_, so the next call waits on the
    // same start.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return State::Stopped;
    const std::lock_guard<std::mutex> lock(starting_->lock);
    std::optional<Running> running = std::move(starting_->running);
    starting_.reset();
    if (!running) {
        unavailable_ = true;
        return State::Unavailable;
    }
    running_ = std::move(*running);
    return State::Ready;
}

void ProbeHelper::End() {
    if (running_.process) TerminateProcess(running_.process.get(), 1);
    if (running_.answers) {
        // A read still pending must be finished before its buffer may be used again.
        CancelIo(running_.answers.get());
        DWORD ignored;
        GetOverlappedResult(running_.answers.get(), &read_, &ignored, TRUE);
    }
    running_ = Running{};
    // Bytes left from the ended helper must not join the next helper's first line.
    received_.clear();
}

bool ProbeHelper::Send(const std::string& request) {
    DWORD written = 0;
    return WriteFile(running_.requests.get(), request.data(), static_cast<DWORD>(request.size()), &written, nullptr) &&
           written == request.size();
}

ProbeHelper::Read ProbeHelper::ReadLine(std::string& line) {
    const DWORD deadline = GetTickCount() + limitMs_;
    for (;;) {
        const size_t end = received_.find('\n');
        // Lines already received are handed out before any new read.
        if (end != std::string::npos) {
            line = received_.substr(0, end);
            received_.erase(0, end + 1);
            return Read::Line;
        }
        read_ = OVERLAPPED{};
        read_.hEvent = readDone_.get();
        ResetEvent(readDone_.get());
        DWORD count = 0;
        // ReadFile may also finish at once; count then holds the bytes and no wait is needed.
        if (!ReadFile(running_.answers.get(), buffer_, sizeof buffer_, &count, &read_)) {
            if (GetLastError() != ERROR_IO_PENDING) return Read::Ended;
            // Unsigned wrap: with a limit of 5000 ms started at tick 1000, the deadline is 6000;
            // at tick 7000 the difference wraps far above the limit, so the wait is 0 and ends as
            // TooLong.
            const DWORD left = static_cast<DWORD>(deadline - GetTickCount());
            const HANDLE waits[] = {readDone_.get(), stop_};
            const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, left > limitMs_ ? 0 : left);
            if (woken != WAIT_OBJECT_0) {
                // On timeout, stop or a failed wait, the read is cancelled and waited out, as
                // read_ and buffer_ stay in use until it ends.
                CancelIo(running_.answers.get());
                GetOverlappedResult(running_.answers.get(), &read_, &count, TRUE);
                return woken == WAIT_OBJECT_0 + 1 ? Read::Stopped : Read::TooLong;
            }
            if (!GetOverlappedResult(running_.answers.get(), &read_, &count, FALSE)) return Read::Ended;
        }
        if (count == 0) return Read::Ended;
        received_.append(buffer_, count);
    }
}

ProbeHelper::Outcome ProbeHelper::Probe(const std::vector<std::string>& paths, std::vector<ProbeAnswer>& answers) {
    answers.clear();
    std::string requests;
    for (const std::string& path : paths)
        // A name cannot hold a line break: one that does is asked as no name, which no file has.
        requests += (path.find_first_of("\r\n") == std::string::npos ? path : std::string()) + '\n';
    // A helper that ended after its last answer is started again (once in this call): the files go
    // to it once it runs.
    for (int attempt = 0;; ++attempt) {
        // Example: attempt 0 finds the helper exited, Send fails and End clears it; attempt 1
        // starts another, and a second failed Send gives Died.
        const State state = Ready();
        if (state == State::Unavailable) return Outcome::Unavailable;
        if (state == State::Stopped) return Outcome::Stopped;
        if (Send(requests)) break;
        End();
        if (attempt == 1) return Outcome::Died;
    }
    std::string line;
    // Answers pair with paths by position; on failure, answers keeps those already read.
    while (answers.size() < paths.size()) {
        const Read read = ReadLine(line);
        std::optional<ProbeAnswer> parsed;
        if (read == Read::Line) parsed = ParseAnswerLine(line);
        if (!parsed) {
            End();
            if (read == Read::Stopped) return Outcome::Stopped;
            if (read == Read::TooLong) return Outcome::TooLong;
            // A line that is no answer comes from a helper gone wrong: like one that has died.
            return Outcome::Died;
        }
        answers.push_back(std::move(*parsed));
    }
    return Outcome::Answered;
}

}  // namespace korvella::media
