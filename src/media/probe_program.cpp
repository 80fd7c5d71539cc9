// korvella-probe.exe: probes the files the main program asks for, one after another, through
// MediaInfo.dll. It reads one path per line (8-bit, the system's code page) from its input and
// writes one answer line for each (see probe_answer.h) to its output, those of the lines that
// arrived together in one write; it ends at the end of its input. A crash ends it quietly: its parent sees the pipe close and starts another.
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
    std::string received, answers;
    char buffer[4096];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(input, buffer, sizeof buffer, &count, nullptr) || count == 0) return 0;
        received.append(buffer, count);
        // Every whole line received so far is answered, and the answers go out in one write.
        size_t start = 0;
        for (size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1)
            answers += korvella::media::AnswerLine(
                korvella::media::ProbeFile(library, received.substr(start, end - start)));
        received.erase(0, start);
        if (answers.empty()) continue;
        DWORD written = 0;
        if (!WriteFile(output, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr) ||
            written != answers.size())
            return 1;
        answers.clear();
    }
}
