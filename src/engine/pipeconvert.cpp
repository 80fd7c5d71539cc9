#include "engine/pipeconvert.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/process.h"
#include "win/environment.h"
#include "win/handle.h"

namespace korvella::engine {
namespace {

constexpr int32_t kChunkSize = 1024;
// How long the worker waits for the encoder's next output before it looks at the stop request
// again. Short, so that a stop is quick even while the encoder prints nothing.
constexpr DWORD kPollMs = 10;
// Pause between the encoder's end and the final drain of its output.
constexpr DWORD kDrainPauseMs = 100;
// How much of the encoder's output a job keeps, from its beginning and from its end.
constexpr size_t kKeptHead = 16 * 1024, kKeptTail = 16 * 1024;

// Milliseconds the machine has been awake: unlike GetTickCount it stands still while the machine
// sleeps or hibernates, so a laptop that slept mid-batch does not find its encoders silent.
uint64_t AwakeMilliseconds() {
    ULONGLONG hundredNs = 0;
    QueryUnbiasedInterruptTime(&hundredNs);
    return hundredNs / 10000;
}

}  // namespace

DWORD EncoderSilenceLimit() {
    return win::MillisecondsFromEnvironment("KORVELLA_ENCODER_SILENCE_MS", kEncoderSilenceLimitMs);
}

TConvertThread::TConvertThread(std::string inputFile, std::string encoderPath, std::string arguments,
                               const win::GuiHandoff& gui, Callback onProgress, Callback onCompletion)
    : InputFile(std::move(inputFile)),
      EncoderPath(std::move(encoderPath)),
      Arguments(std::move(arguments)),
      gui_(gui),
      onProgress_(std::move(onProgress)),
      onCompletion_(std::move(onCompletion)) {}

TConvertThread::~TConvertThread() {
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

void TConvertThread::Start() {
    thread_.reset(CreateThread(nullptr, 0, &TConvertThread::ThreadProc, this, 0, nullptr));
    if (!thread_) throw std::runtime_error("Cannot start the conversion thread");
}

DWORD WINAPI TConvertThread::ThreadProc(void* self) {
    auto* worker = static_cast<TConvertThread*>(self);
    worker->Execute();
    worker->terminated_ = true;
    worker->finished_ = true;
    return 0;
}

void TConvertThread::Interpret(const char* chunk, int32_t size) {
    std::string_view text(chunk, static_cast<size_t>(size));
    const size_t room = std::min(kKeptHead - head_.size(), text.size());
    head_.append(text.substr(0, room));
    tail_.append(text.substr(room));
    if (tail_.size() > kKeptTail) tail_.erase(0, tail_.size() - kKeptTail);
    if (auto position = parser_.ParseOutput(std::string_view(chunk, static_cast<size_t>(size)))) {
        Min = 0;
        Max = 100;
        Position = *position;
        gui_.Run([this] { onProgress_(*this); });
    }
}

void TConvertThread::Execute() {
    TProcess process;
    process.SetCommandLine(EncoderCommandLine(EncoderPath, InputFile, Arguments));
    // Started suspended, so that it is in the job object before it runs a single instruction.
    process.SetOptions(TProcessOptions{poUsePipes, poStderrToOutPut, poNoConsole, poRunSuspended});
    try {
        process.Execute();
        // Without a job (a system that refuses one) the encoder still runs, only uncontained.
        if (const HANDLE job = KillOnCloseJob()) AssignProcessToJobObject(job, process.ProcessHandle());
        process.Resume();
    } catch (const std::exception&) {
        Failed = true;
        FailureText = "the encoder (" + EncoderPath + ") could not be started";
    }

    if (!Failed) {
        try {
            TInputPipeStream& output = *process.Output();
            char buffer[kChunkSize];
            std::string lastChunk;
            auto readChunk = [&] {
                const int32_t n = output.Read(buffer, kChunkSize);
                if (n > 0) {
                    lastChunk.assign(buffer, static_cast<size_t>(n));
                    Interpret(buffer, n);
                }
                return n > 0;
            };
            bool hung = false;
            uint64_t lastOutput = AwakeMilliseconds();
            while (process.Running()) {
                if (output.Available() > 0) {
                    readChunk();
                    lastOutput = AwakeMilliseconds();  // after any hand-off: the GUI's time is not the encoder's
                } else {
                    WaitForSingleObject(process.ProcessHandle(), kPollMs);
                    if (AwakeMilliseconds() - lastOutput >= SilenceLimitMs && process.Terminate(1)) hung = true;
                }
                if (terminated_ && process.Terminate(0)) killed_ = true;
            }
            Sleep(kDrainPauseMs);
            while (readChunk()) {
            }
            Failed = hung || EncoderFailed(process.ExitCode(), lastChunk);
            if (hung)
                FailureText = "the encoder wrote nothing for " + std::to_string(SilenceLimitMs / 1000) +
                              " s and was ended";
            else if (Failed && (FailureText = FailureReason(Output())).empty())
                FailureText = "the encoder ended with exit code " + std::to_string(process.ExitCode());
        } catch (...) {
            // Whatever went wrong, no encoder is left running behind a failed job.
            process.Terminate(1);
            Failed = true;
            FailureText = "the encoder's output could not be read";
        }
    }

    try {
        gui_.Run([this] { onCompletion_(*this); });
    } catch (...) {
        // The outcome has been delivered; what its handler threw is not the job's failure,
        // and delivering a second outcome would be wrong.
    }
}

TPipeConvert::TPipeConvert() = default;

TPipeConvert::~TPipeConvert() {
    OnConvertStatus = nullptr;
    OnConvertFinished = nullptr;
    OnConvertError = nullptr;
    for (auto& worker : workers_) worker->Terminate();
    for (auto& worker : workers_) win::WaitServingWorkers(worker->Handle(), INFINITE);
}

void TPipeConvert::Convert(const std::string& inputFile, const std::string& encoderPath,
                           const std::string& arguments) {
    ReapFinishedWorkers();
    auto worker = std::make_unique<TConvertThread>(
        inputFile, encoderPath, arguments, gui_, [this](TConvertThread& w) { DoProgress(w); },
        [this](TConvertThread& w) { DoCompletion(w); });
    TConvertThread* started = worker.get();
    started->SilenceLimitMs = SilenceLimitMs;
    workers_.push_back(std::move(worker));
    thread_ = started;
    try {
        started->Start();
    } catch (...) {
        thread_ = nullptr;
        workers_.pop_back();
        throw;
    }
}

void TPipeConvert::Stop() {
    if (thread_) thread_->Terminate();
}

void TPipeConvert::DoProgress(TConvertThread& worker) {
    if (OnConvertStatus)
        OnConvertStatus(*this, kConvertStatusProgress, worker.Min, worker.Max, worker.Position);
}

void TPipeConvert::DoCompletion(TConvertThread& worker) {
    // From here on Stop must not reach this worker; a handler may start the next job.
    if (thread_ == &worker) thread_ = nullptr;
    lastJobStopped_ = worker.Killed();
    lastOutput_ = worker.Output();
    lastFailure_ = worker.Failed ? worker.FailureText : std::string();
    if (worker.Failed && OnConvertError)
        OnConvertError(*this);
    else if (OnConvertFinished)
        OnConvertFinished(*this, worker.Failed);
}

void TPipeConvert::ReapFinishedWorkers() {
    std::erase_if(workers_, [](const std::unique_ptr<TConvertThread>& w) { return w->Finished(); });
}

}  // namespace korvella::engine
