#pragma once
// The conversion job: runs the encoder hidden on a worker thread, follows its console output
// through a pipe and reports progress and the outcome as events on the GUI thread.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/encoder_protocol.h"
#include "win/gui_handoff.h"
#include "win/handle.h"

namespace korvella::engine {

class TPipeConvert;

// Status code carried by every progress notification.
constexpr uint8_t kConvertStatusProgress = 6;

// An encoder that writes nothing at all for this long (while the machine is awake) is taken as hung: it is ended and its job
// fails. Every ffmpeg prints its progress (a live recording without a duration too) several times
// a second, so only a stuck encoder stays this silent.
constexpr DWORD kEncoderSilenceLimitMs = 60000;
// The limit jobs take: kEncoderSilenceLimitMs, or, for the tests, the milliseconds in the
// environment variable KORVELLA_ENCODER_SILENCE_MS when it holds a positive number (internal;
// not a setting).
DWORD EncoderSilenceLimit();

using TConvertStatusEvent =
    std::function<void(TPipeConvert& sender, uint8_t status, int32_t min, int32_t max, int32_t position)>;
using TConvertFinishedEvent = std::function<void(TPipeConvert& sender, bool failed)>;
using TConvertErrorEvent = std::function<void(TPipeConvert& sender)>;

// One worker per converted file. It starts the encoder, reads its output in chunks of up to
// 1024 bytes, and hands progress and the outcome to the GUI thread, waiting each time until
// the GUI thread has handled them. The encoder runs in a job object that ends it when this
// program ends, however it ends.
class TConvertThread {
public:
    using Callback = std::function<void(TConvertThread&)>;

    TConvertThread(std::string inputFile, std::string encoderPath, std::string arguments,
                   const win::GuiHandoff& gui, Callback onProgress, Callback onCompletion);
    ~TConvertThread();  // waits for the thread
    TConvertThread(const TConvertThread&) = delete;
    TConvertThread& operator=(const TConvertThread&) = delete;

    void Start();
    // The stop request: the worker kills the encoder (exit code 0) at its next look.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Whether the worker really ended the encoder early on a stop request. A request that
    // arrives once the encoder has ended by itself kills nothing: its output is complete.
    bool Killed() const { return killed_; }
    // True once the run has ended completely (outcome delivered, process released).
    bool Finished() const { return finished_; }
    HANDLE Handle() const { return thread_.get(); }

    const std::string InputFile, EncoderPath, Arguments;
    DWORD SilenceLimitMs = kEncoderSilenceLimitMs;  // see kEncoderSilenceLimitMs; set before Start
    bool Failed = false;
    std::string FailureText;  // why it failed, in plain words (FailureReason); set with Failed
    int32_t Min = 0, Max = 0, Position = 0;
    double DurationTenths() const { return parser_.DurationTenths(); }
    // The encoder's output: its beginning (the inputs it names) and its end (what it printed on
    // finishing), at most a few tens of kilobytes whatever the run's length.
    std::string Output() const { return head_ + tail_; }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Execute();
    void Interpret(const char* chunk, int32_t size);

    const win::GuiHandoff& gui_;
    Callback onProgress_, onCompletion_;
    OutputParser parser_;
    std::string head_, tail_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> killed_{false};
    win::UniqueHandle thread_;
};

class TPipeConvert {
public:
    TPipeConvert();   // on the GUI thread
    ~TPipeConvert();  // stops a running job and waits for its worker
    TPipeConvert(const TPipeConvert&) = delete;
    TPipeConvert& operator=(const TPipeConvert&) = delete;

    // Starts a job on a new worker and returns at once. Start one only when none runs, or
    // from inside OnConvertFinished.
    void Convert(const std::string& inputFile, const std::string& encoderPath, const std::string& arguments);
    // Asks the running job to stop; it then ends with OnConvertFinished(failed = false).
    // Without a running job nothing happens.
    void Stop();
    // True while a job runs (from Convert until its completion is delivered).
    bool Busy() const { return thread_ != nullptr; }
    // Whether the job that delivered the last completion was stopped: its encoder was ended
    // early on a stop request (not merely asked to stop after it had finished).
    bool LastJobStopped() const { return lastJobStopped_; }
    // The encoder's output of the job that delivered the last completion (TConvertThread::Output).
    const std::string& LastOutput() const { return lastOutput_; }
    // Why the job that delivered the last completion failed, in plain words; empty when it did not.
    const std::string& LastFailure() const { return lastFailure_; }

    TConvertStatusEvent OnConvertStatus;
    TConvertFinishedEvent OnConvertFinished;
    TConvertErrorEvent OnConvertError;
    // Tag owned by the caller (the list row being converted); never read here.
    int32_t ItemIndex = 0;
    // How long the encoders of the jobs started from now on may stay silent before they are ended.
    DWORD SilenceLimitMs = EncoderSilenceLimit();

private:
    void DoProgress(TConvertThread& worker);
    void DoCompletion(TConvertThread& worker);
    void ReapFinishedWorkers();

    win::GuiHandoff gui_;
    std::vector<std::unique_ptr<TConvertThread>> workers_;
    TConvertThread* thread_ = nullptr;  // the running worker, not owned through this pointer
    bool lastJobStopped_ = false;
    std::string lastOutput_;
    std::string lastFailure_;
};

}  // namespace korvella::engine
