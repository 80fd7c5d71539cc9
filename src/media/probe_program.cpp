// korvella-probe.exe: probes the files the main program asks for, one after another, through
// MediaInfo.dll. It reads one path per line (8-bit, the system's code page) from its input and
// writes one answer line for each (see probe_answer.h) to its output; it ends at the end of its
// input. A crash ends it quietly: its parent sees the pipe close and starts another.
#include <windows.h>

#include <string>

#include "media/MediaInfoDll.h"
#include "media/probe_answer.h"

namespace {

LONG WINAPI EndQuietly(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndQuietly);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE);
    const korvella::media::MediaInfoHandle library;
    std::string received;
    char buffer[4096];
    for (;;) {
        size_t end;
        while ((end = received.find('\n')) == std::string::npos) {
            DWORD count = 0;
            if (!ReadFile(input, buffer, sizeof buffer, &count, nullptr) || count == 0) return 0;
            received.append(buffer, count);
        }
        const std::string path = received.substr(0, end);
        received.erase(0, end + 1);
        const std::string line = korvella::media::AnswerLine(korvella::media::ProbeFile(library, path));
        DWORD written = 0;
        if (!WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
            written != line.size())
            return 1;
    }
}
