#pragma once
// TProcess: starts another program as a child process, optionally with its standard
// handles on anonymous pipes, and lets the parent poll, wait for, suspend, resume and
// kill it.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Pipes.h"
#include "win/handle.h"

namespace korvella::engine {

// Errors of Execute: "Cannot execute empty command-line", "Failed to execute %s : %d".
class EProcess : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Held by every start that hands a child inheritable pipe ends, from the making of those ends
// until the parent has closed them: a child started by another thread in between would inherit
// copies and keep the first child's pipes open (no end of output) after that child has ended.
std::mutex& ChildStartLock();

// The job object the program's helper processes are put in. It kills them when its last handle
// closes: this process holds that handle until it ends, so no child outlives the program, even
// when the program crashes or is ended from outside. Null where no such job can be made.
HANDLE KillOnCloseJob();

enum TProcessOption : uint16_t {
    poRunSuspended,
    poWaitOnExit,
    poUsePipes,
    poStderrToOutPut,
    poNoConsole,
    poNewConsole,
    poDefaultErrorMode,
    poNewProcessGroup,
    poDebugProcess,
    poDebugOnlyThisProcess,
};

enum TStartupOption : uint8_t {
    suoUseShowWindow,
    suoUseSize,
    suoUsePosition,
    suoUseCountChars,
    suoUseFillAttribute,
};

enum TShowWindowOptions : uint8_t {
    swoNone,
    swoHIDE,
    swoMaximize,
    swoMinimize,
    swoRestore,
    swoShow,
    swoShowDefault,
    swoShowMaximized,
    swoShowMinimized,
    swoshowMinNOActive,
    swoShowNA,
    swoShowNoActivate,
    swoShowNormal,
};

enum TProcessPriority : uint8_t { ppHigh, ppIdle, ppNormal, ppRealTime };

// A small set over an enumeration, stored as bits (the sets of options above).
template <typename E, typename Bits>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) bits_ |= Bit(e);
    }
    constexpr bool Has(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr TSet& Include(E e) { bits_ |= Bit(e); return *this; }
    constexpr TSet& Exclude(E e) { bits_ &= static_cast<Bits>(~Bit(e)); return *this; }
    constexpr Bits Raw() const { return bits_; }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr Bits Bit(E e) { return static_cast<Bits>(Bits(1) << static_cast<unsigned>(e)); }
    Bits bits_ = 0;
};

using TProcessOptions = TSet<TProcessOption, uint16_t>;
using TStartupOptions = TSet<TStartupOption, uint8_t>;

class TProcess {
public:
    // The owner argument of the component model is not needed here: whoever creates a
    // TProcess owns it.
    TProcess();
    virtual ~TProcess();  // releases everything; a running child keeps running
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    // Starts the child; raises EProcess on failure. With poUsePipes the parent's pipe ends
    // are not inheritable, so neither this child nor any later one holds copies of them.
    virtual void Execute();
    // Polls the child: true while it still runs (decided by the process handle's state,
    // so a child that ended with exit code 259 is not mistaken for a running one).
    bool Running();
    // Last exit code, refreshed while running (259 while it runs, 0 before any start).
    uint32_t ExitCode();
    // Kills the child if it still runs; false without a system call otherwise.
    virtual bool Terminate(uint32_t exitCode);
    // Waits without limit for the child's end.
    bool WaitOnExit();
    // Return the previous suspend count of the child's main thread.
    virtual uint32_t Suspend();
    virtual uint32_t Resume();
    virtual void CloseInput();
    virtual void CloseOutput();
    virtual void CloseStderr();

    TOutputPipeStream* Input() const { return input_.get(); }
    TInputPipeStream* Output() const { return output_.get(); }
    TInputPipeStream* Stderr() const { return stderr_.get(); }
    HANDLE ProcessHandle() const { return processHandle_.get(); }
    HANDLE ThreadHandle() const { return threadHandle_.get(); }
    uint32_t ProcessID() const { return processId_; }

    // Published properties.
    bool Active() { return Running(); }
    // Same as the running state: nothing; true starts the child, false kills it (exit code 0).
    void SetActive(bool value);
    const std::string& ApplicationName() const { return applicationName_; }
    void SetApplicationName(std::string value) { applicationName_ = std::move(value); }
    const std::string& CommandLine() const { return commandLine_; }
    void SetCommandLine(std::string value) { commandLine_ = std::move(value); }
    // Title of a new console window and the desktop to start on; passed to the child's
    // startup information when not empty.
    const std::string& ConsoleTitle() const { return consoleTitle_; }
    void SetConsoleTitle(std::string value) { consoleTitle_ = std::move(value); }
    const std::string& CurrentDirectory() const { return currentDirectory_; }
    void SetCurrentDirectory(std::string value) { currentDirectory_ = std::move(value); }
    const std::string& Desktop() const { return desktop_; }
    void SetDesktop(std::string value) { desktop_ = std::move(value); }
    // One NAME=value entry per item; empty = inherit the parent's environment.
    const std::vector<std::string>& Environment() const { return environment_; }
    void SetEnvironment(const std::vector<std::string>& entries) { environment_ = entries; }
    TProcessOptions Options() const { return options_; }
    void SetOptions(TProcessOptions value);
    TProcessPriority Priority() const { return priority_; }
    void SetPriority(TProcessPriority value) { priority_ = value; }
    TStartupOptions StartupOptions() const { return startupOptions_; }
    void SetStartupOptions(TStartupOptions value) { startupOptions_ = value; }
    TShowWindowOptions ShowWindow() const { return showWindow_; }
    void SetShowWindow(TShowWindowOptions value) { showWindow_ = value; }
    uint32_t WindowColumns() const { return windowColumns_; }
    void SetWindowColumns(uint32_t value);
    uint32_t WindowWidth() const { return windowWidth_; }
    void SetWindowWidth(uint32_t value);
    uint32_t WindowHeight() const { return windowHeight_; }
    void SetWindowHeight(uint32_t value);
    uint32_t WindowLeft() const { return windowLeft_; }
    void SetWindowLeft(uint32_t value);
    uint32_t WindowRows() const { return windowRows_; }
    void SetWindowRows(uint32_t value);
    uint32_t WindowTop() const { return windowTop_; }
    void SetWindowTop(uint32_t value);
    uint32_t FillAttribute() const { return fillAttribute_; }
    void SetFillAttribute(uint32_t value) { fillAttribute_ = value; }

protected:
    virtual void CloseProcessHandles();
    // Replaces the streams with new ones over the parent's pipe ends (error may be null);
    // the streams' handles are closed by CloseInput/CloseOutput/CloseStderr.
    virtual void CreateStreams(HANDLE input, HANDLE output, HANDLE error);

private:
    void FreeStreams();

    TProcessOptions options_;
    TStartupOptions startupOptions_;
    uint32_t processId_ = 0;
    win::UniqueHandle processHandle_;
    win::UniqueHandle threadHandle_;
    uint32_t fillAttribute_ = 0;
    std::string applicationName_;
    std::string consoleTitle_;
    std::string commandLine_;
    std::string currentDirectory_;
    std::string desktop_;
    std::vector<std::string> environment_;
    TShowWindowOptions showWindow_ = swoNone;
    bool inheritHandles_ = true;
    TProcessPriority priority_ = ppNormal;
    uint32_t windowColumns_ = 0;
    uint32_t windowWidth_ = 0;
    uint32_t windowHeight_ = 0;
    uint32_t windowLeft_ = 0;
    uint32_t windowRows_ = 0;
    uint32_t windowTop_ = 0;
    bool running_ = false;
    uint32_t exitCode_ = 0;
    std::unique_ptr<TOutputPipeStream> input_;
    std::unique_ptr<TInputPipeStream> output_;
    std::unique_ptr<TInputPipeStream> stderr_;
};

}  // namespace korvella::engine
