// Program entry of korvella.com, the console companion of korvella.exe. cmd and PowerShell find it
// before korvella.exe when the user types "korvella". It starts korvella.exe from its own folder
// with the same arguments, as typed. An automated run ("/AUTOMATE" first) is waited for: its lines
// are passed through to this console (or to the redirected output) as they come, and its exit code
// becomes this program's. Any other start opens the window and returns at once.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "win/console_report.h"
#include "win/file_paths.h"
#include "win/handle.h"
#include "win/overlapped_pipe.h"
#include "win/text.h"
#include "window/command_line.h"
#include "window/list_text.h"

namespace {

using korvella::win::UniqueHandle;
using korvella::win::WriteOutput;

constexpr int kNotStarted = 4;                  // korvella.exe could not be started
constexpr DWORD kInterrupted = 0xC000013A;      // STATUS_CONTROL_C_EXIT, as any program Ctrl+C ends
constexpr DWORD kPipeBuffer = 1 << 20;          // lines wait here while the console is held (a selection)

HANDLE interrupted = nullptr;  // set by Ctrl+C or Ctrl+Break

// Ctrl+C ends the wait, not the conversion: korvella.exe is not in this console and goes on.
// Closing the console ends this program the system's way; korvella.exe goes on there too.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    SetEvent(interrupted);
    return TRUE;
}

// The command line after the program's name, exactly as typed (blanks, quotes and all). The name
// is read as Windows reads it: up to the closing quote, or up to the first blank.
std::wstring_view ArgumentsOf(std::wstring_view line) {
    size_t end = 0;
    if (!line.empty() && line[0] == L'"') {
        end = line.find(L'"', 1);
        end = end == std::wstring_view::npos ? line.size() : end + 1;
    } else {
        end = std::min(line.find_first_of(L" \t"), line.size());
    }
    return line.substr(end);
}

void Complain(const std::string& text) { WriteOutput(GetStdHandle(STD_ERROR_HANDLE), "korvella: " + text + "\r\n"); }

// Hands korvella.exe's output on in whole lines, so a console never gets half a character.
class LinePassage {
public:
    explicit LinePassage(HANDLE out) : out_(out) {}
    void Take(std::string_view bytes) {
        pending_ += bytes;
        const size_t end = pending_.rfind('\n');
        if (end == std::string::npos) return;
        WriteOutput(out_, std::string_view(pending_).substr(0, end + 1));
        pending_.erase(0, end + 1);
    }
    ~LinePassage() { WriteOutput(out_, pending_); }

private:
    HANDLE out_;
    std::string pending_;
};

// Passes korvella.exe's lines on until it ends (then what it left in the pipe), or until Ctrl+C.
// False when Ctrl+C ended the wait.
bool PassLinesUntilEnd(HANDLE reader, HANDLE program, LinePassage& passage) {
    UniqueHandle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    char buffer[4096];
    for (;;) {
        OVERLAPPED read{};
        read.hEvent = readDone.get();
        DWORD got = 0;
        if (!ReadFile(reader, buffer, sizeof buffer, &got, &read)) {
            if (GetLastError() != ERROR_IO_PENDING) return true;  // every writer is gone
            const HANDLE waits[] = {readDone.get(), program, interrupted};
            const DWORD woken = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
            if (woken != WAIT_OBJECT_0) CancelIo(reader);  // the read may have taken bytes all the same
            const BOOL finished = GetOverlappedResult(reader, &read, &got, TRUE);
            if (finished || got) passage.Take(std::string_view(buffer, got));
            if (woken == WAIT_OBJECT_0 + 2) return false;
            if (woken != WAIT_OBJECT_0) break;
            if (!finished) return true;
            continue;
        }
        passage.Take(std::string_view(buffer, got));
    }
    // The program has ended: its last lines are in the pipe. A process it started may still
    // hold the pipe, so only what is there is read.
    for (DWORD available = 0; PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr) && available;) {
        OVERLAPPED read{};
        read.hEvent = readDone.get();
        DWORD got = 0;
        const DWORD wanted = std::min<DWORD>(available, sizeof buffer);
        if (!ReadFile(reader, buffer, wanted, &got, &read) &&
            (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(reader, &read, &got, TRUE)))
            break;
        passage.Take(std::string_view(buffer, got));
    }
    return true;
}

}  // namespace

int main() {
    const std::wstring program =
        korvella::win::AnsiToWide(korvella::window::FolderPart(korvella::win::ProgramFile())) + L"korvella.exe";
    std::wstring command = L"\"" + program + L"\"" + std::wstring(ArgumentsOf(GetCommandLineW()));
    const std::vector<std::string> arguments = korvella::window::SplitCommandLine(korvella::win::WideToUtf8(command));
    const bool automated = arguments.size() > 1 && korvella::window::IsAutomateSwitch(arguments[1]);
    if (korvella::window::AsksForUsage(std::vector<std::string>(arguments.begin() + 1, arguments.end()))) {
        WriteOutput(GetStdHandle(STD_OUTPUT_HANDLE), korvella::window::UsageText());
        return 0;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!automated) {
        // The window is the user's: nothing to wait for, no lines to pass on, and none of this
        // console's handles (a reader of this program's output would wait for the window).
        startup.dwFlags = STARTF_USESTDHANDLES;
        if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started)) {
            Complain("cannot start " + korvella::win::WideToUtf8(program));
            return kNotStarted;
        }
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        return 0;
    }

    interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // korvella.exe's standard output, read overlapped so that the wait also sees the program's end
    // and Ctrl+C.
    korvella::win::OverlappedPipe pipe = korvella::win::MakeOverlappedPipe(kPipeBuffer);
    if (!pipe.writer) {
        Complain("cannot make a pipe for korvella.exe's lines");
        return kNotStarted;
    }
    // korvella.exe gets the pipe alone: were it to hold this program's own output too, a reader
    // of that output (a pipe to findstr) would wait for korvella.exe after this program had ended.
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = pipe.writer.get();
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        Complain("cannot start " + korvella::win::WideToUtf8(program));
        return kNotStarted;
    }
    CloseHandle(started.hThread);
    const UniqueHandle process(started.hProcess);
    pipe.writer.reset();  // korvella.exe holds the only write end now

    bool waited = false;
    {
        LinePassage passage(GetStdHandle(STD_OUTPUT_HANDLE));
        // The output's end comes with the program's, or before it when the program closed it.
        const HANDLE waits[] = {process.get(), interrupted};
        waited = PassLinesUntilEnd(pipe.reader.get(), process.get(), passage) &&
                 WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
    }
    if (!waited) {
        Complain("stopped waiting; korvella.exe goes on in its window and keeps its settings.");
        return static_cast<int>(kInterrupted);
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) return kNotStarted;
    return static_cast<int>(code);  // a crash is its exception code, never 0
}
