#include "engine/process.h"

#include <cstdio>
#include <iterator>
#include <mutex>

namespace korvella::engine {
namespace {

using win::UniqueHandle;

// Suggested size of each pipe's buffer.
constexpr DWORD kPipeBufferSize = 1024;


constexpr struct {
    TProcessOption option;
    DWORD flag;
} kCreationFlags[] = {
    {poRunSuspended, CREATE_SUSPENDED},
    {poNoConsole, DETACHED_PROCESS},
    {poNewConsole, CREATE_NEW_CONSOLE},
    {poDefaultErrorMode, CREATE_DEFAULT_ERROR_MODE},
    {poNewProcessGroup, CREATE_NEW_PROCESS_GROUP},
    {poDebugProcess, DEBUG_PROCESS},
    {poDebugOnlyThisProcess, DEBUG_ONLY_THIS_PROCESS},
};

// Indexed by TProcessPriority.
constexpr DWORD kPriorityClasses[] = {HIGH_PRIORITY_CLASS, IDLE_PRIORITY_CLASS,
                                      NORMAL_PRIORITY_CLASS, REALTIME_PRIORITY_CLASS};

// Indexed by TStartupOption.
constexpr DWORD kStartupFlags[] = {STARTF_USESHOWWINDOW, STARTF_USESIZE, STARTF_USEPOSITION,
                                   STARTF_USECOUNTCHARS, STARTF_USEFILLATTRIBUTE};

// Indexed by TShowWindowOptions.
constexpr WORD kShowCommands[] = {
    0,                 SW_HIDE,          SW_MAXIMIZE,     SW_MINIMIZE,  SW_RESTORE,
    SW_SHOW,           SW_SHOWDEFAULT,   SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED,
    SW_SHOWMINNOACTIVE, SW_SHOWNA,       SW_SHOWNOACTIVATE, SW_SHOWNORMAL,
};

DWORD CreationFlags(TProcessOptions options, TProcessPriority priority) {
    DWORD flags = kPriorityClasses[priority];
    for (const auto& entry : kCreationFlags)
        if (options.Has(entry.option)) flags |= entry.flag;
    return flags;
}

// NAME=value entries, each ended by a zero byte, and one more zero byte at the end; empty
// when there are no entries (the child then inherits the parent's environment). An empty
// entry would end the block early and hide the entries after it, so it is left out.
std::string EnvironmentBlock(const std::vector<std::string>& entries) {
    std::string block;
    for (const std::string& entry : entries) {
        if (entry.empty()) continue;
        block += entry;
        block += '\0';
    }
    if (!block.empty()) block += '\0';
    return block;
}

std::string Format(const char* format, const std::string& text, DWORD code) {
    const int size = std::snprintf(nullptr, 0, format, text.c_str(), static_cast<int>(code));
    std::string result(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(result.data(), result.size(), format, text.c_str(), static_cast<int>(code));
    result.resize(static_cast<size_t>(size));
    return result;
}

// One anonymous pipe for a child's standard handle: the child's end is inheritable, the
// parent's end is not, so that no child ever holds a copy of it.
struct Pipe {
    UniqueHandle child;
    UniqueHandle parent;
};

enum class ChildEnd { Read, Write };

Pipe MakePipe(ChildEnd childEnd, const std::string& commandLine) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &sa, kPipeBufferSize))
        throw EProcess(Format("Cannot create pipe for %s : %d", commandLine, GetLastError()));
    Pipe pipe;
    pipe.child.reset(childEnd == ChildEnd::Read ? read : write);
    pipe.parent.reset(childEnd == ChildEnd::Read ? write : read);
    if (!SetHandleInformation(pipe.parent.get(), HANDLE_FLAG_INHERIT, 0))
        throw EProcess(Format("Cannot create pipe for %s : %d", commandLine, GetLastError()));
    return pipe;
}

}  // namespace

std::mutex& ChildStartLock() {
    static std::mutex lock;
    return lock;
}

HANDLE KillOnCloseJob() {
    static const UniqueHandle job = [] {
        UniqueHandle made(CreateJobObjectA(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made && !SetInformationJobObject(made.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
            made.reset();
        return made;
    }();
    return job.get();
}

TProcess::TProcess() = default;

TProcess::~TProcess() {
    FreeStreams();
    CloseProcessHandles();
}

void TProcess::SetOptions(TProcessOptions value) {
    if (value.Has(poNewConsole)) value.Exclude(poNoConsole);
    if (value.Has(poRunSuspended)) value.Exclude(poWaitOnExit);
    options_ = value;
}

// A non-zero window value also marks its startup field as valid; zero never unmarks it.
void TProcess::SetWindowColumns(uint32_t value) {
    windowColumns_ = value;
    if (value != 0) startupOptions_.Include(suoUseCountChars);
}
void TProcess::SetWindowRows(uint32_t value) {
    windowRows_ = value;
    if (value != 0) startupOptions_.Include(suoUseCountChars);
}
void TProcess::SetWindowWidth(uint32_t value) {
    windowWidth_ = value;
    if (value != 0) startupOptions_.Include(suoUseSize);
}
void TProcess::SetWindowHeight(uint32_t value) {
    windowHeight_ = value;
    if (value != 0) startupOptions_.Include(suoUseSize);
}
void TProcess::SetWindowLeft(uint32_t value) {
    windowLeft_ = value;
    if (value != 0) startupOptions_.Include(suoUsePosition);
}
void TProcess::SetWindowTop(uint32_t value) {
    windowTop_ = value;
    if (value != 0) startupOptions_.Include(suoUsePosition);
}

void TProcess::SetActive(bool value) {
    if (value == Running()) return;
    if (value)
        Execute();
    else
        Terminate(0);
}

void TProcess::Execute() {
    inheritHandles_ = true;

    std::string module;
    std::string commandLine;
    if (!applicationName_.empty()) {
        module = applicationName_;
        commandLine = commandLine_.empty() ? applicationName_ : commandLine_;
    } else {
        if (commandLine_.empty()) throw EProcess("Cannot execute empty command-line");
        commandLine = commandLine_;
    }
    // CreateProcessA may write into the command line: give it a copy of its own.
    std::vector<char> commandBuffer(commandLine.begin(), commandLine.end());
    commandBuffer.push_back('\0');
    std::string environment = EnvironmentBlock(environment_);
    std::string title = consoleTitle_;
    std::string desktop = desktop_;

    SECURITY_ATTRIBUTES processSa{sizeof processSa, nullptr, FALSE};
    SECURITY_ATTRIBUTES threadSa{sizeof threadSa, nullptr, FALSE};

    STARTUPINFOA si{};
    si.cb = sizeof si;
    for (unsigned i = 0; i < std::size(kStartupFlags); ++i)
        if (startupOptions_.Has(static_cast<TStartupOption>(i))) si.dwFlags |= kStartupFlags[i];
    if (options_.Has(poUsePipes)) si.dwFlags |= STARTF_USESTDHANDLES;
    if (showWindow_ != swoNone)
        si.dwFlags |= STARTF_USESHOWWINDOW;
    else
        si.dwFlags &= ~STARTF_USESHOWWINDOW;
    si.wShowWindow = kShowCommands[showWindow_];
    if (fillAttribute_ != 0) {
        si.dwFlags |= STARTF_USEFILLATTRIBUTE;
        si.dwFillAttribute = fillAttribute_;
    }
    si.dwX = windowLeft_;
    si.dwY = windowTop_;
    si.dwXSize = windowWidth_;
    si.dwYSize = windowHeight_;
    si.dwXCountChars = windowColumns_;
    si.dwYCountChars = windowRows_;
    if (!title.empty()) si.lpTitle = title.data();
    if (!desktop.empty()) si.lpDesktop = desktop.data();

    const bool usePipes = options_.Has(poUsePipes);
    const bool separateStderr = !options_.Has(poStderrToOutPut);
    PROCESS_INFORMATION pi{};
    BOOL started;
    DWORD error;
    Pipe in, out, err;
    {
        std::lock_guard lock(ChildStartLock());
        if (usePipes) {
            in = MakePipe(ChildEnd::Read, commandLine);
            out = MakePipe(ChildEnd::Write, commandLine);
            if (separateStderr) err = MakePipe(ChildEnd::Write, commandLine);
            si.hStdInput = in.child.get();
            si.hStdOutput = out.child.get();
            si.hStdError = separateStderr ? err.child.get() : out.child.get();
        }
        started = CreateProcessA(module.empty() ? nullptr : module.c_str(), commandBuffer.data(),
                                 &processSa, &threadSa, inheritHandles_,
                                 CreationFlags(options_, priority_),
                                 environment.empty() ? nullptr : environment.data(),
                                 currentDirectory_.empty() ? nullptr : currentDirectory_.c_str(),
                                 &si, &pi);
        error = GetLastError();
        // The child holds its own copies now; the parent's copies of the child's ends
        // would keep the pipes open after the child ends.
        in.child.reset();
        out.child.reset();
        err.child.reset();
    }

    // Whether or not the start succeeded, the new pipes' parent ends replace the streams
    // (after a failed start the streams are simply at their end).
    if (usePipes) CreateStreams(in.parent.release(), out.parent.release(), err.parent.release());
    if (!started) throw EProcess(Format("Failed to execute %s : %d", commandLine, error));

    CloseProcessHandles();  // of an earlier child
    processHandle_.reset(pi.hProcess);
    threadHandle_.reset(pi.hThread);
    processId_ = pi.dwProcessId;
    running_ = true;

    if (options_.Has(poWaitOnExit) && !options_.Has(poRunSuspended)) WaitOnExit();
}

bool TProcess::Running() {
    if (!running_) return false;
    // The process handle is signalled once the child has ended; only then is its exit
    // code final (a child may itself end with the code 259 that means "still active").
    switch (WaitForSingleObject(processHandle_.get(), 0)) {
    case WAIT_TIMEOUT:
        exitCode_ = STILL_ACTIVE;
        break;
    case WAIT_OBJECT_0: {
        DWORD code = 0;
        if (GetExitCodeProcess(processHandle_.get(), &code)) exitCode_ = code;
        running_ = false;
        break;
    }
    default:  // the handle cannot be waited on: nothing more can be learned from it
        running_ = false;
        break;
    }
    return running_;
}

uint32_t TProcess::ExitCode() {
    Running();
    return exitCode_;
}

bool TProcess::Terminate(uint32_t exitCode) {
    if (!Running()) return false;
    return TerminateProcess(processHandle_.get(), exitCode) != FALSE;
}

bool TProcess::WaitOnExit() {
    const bool waited = WaitForSingleObject(processHandle_.get(), INFINITE) != WAIT_FAILED;
    if (waited) ExitCode();
    running_ = false;
    return waited;
}

uint32_t TProcess::Suspend() { return SuspendThread(threadHandle_.get()); }

uint32_t TProcess::Resume() { return ResumeThread(threadHandle_.get()); }

void TProcess::CloseInput() {
    if (!input_) return;
    CloseHandle(input_->Handle());
    input_.reset();
}

void TProcess::CloseOutput() {
    if (!output_) return;
    CloseHandle(output_->Handle());
    output_.reset();
}

void TProcess::CloseStderr() {
    if (!stderr_) return;
    CloseHandle(stderr_->Handle());
    stderr_.reset();
}

void TProcess::CloseProcessHandles() {
    processHandle_.reset();
    threadHandle_.reset();
}

void TProcess::FreeStreams() {
    CloseStderr();
    CloseOutput();
    CloseInput();
}

void TProcess::CreateStreams(HANDLE input, HANDLE output, HANDLE error) {
    FreeStreams();
    input_ = std::make_unique<TOutputPipeStream>(input);
    output_ = std::make_unique<TInputPipeStream>(output);
    if (error) stderr_ = std::make_unique<TInputPipeStream>(error);
}

}  // namespace korvella::engine
