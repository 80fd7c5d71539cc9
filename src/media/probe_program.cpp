// korvella-probe.exe: probes the files the main program asks for, one after another, through
// MediaInfo.dll. It reads one path per line (8-bit, the system's code page) from its input and
// writes one answer line for each (see probe_answer.h) to its output as soon as it has it; it
// ends at the end of its input. A crash ends it quietly: its parent sees the pipe close, and the
// answers it wrote before are already on their way.
#include <windows.h>

#include "media/MediaInfoDll.h"
#include "media/probe_requests.h"

namespace {

LONG WINAPI EndQuietly(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndQuietly);
    const korvella::media::MediaInfoHandle library;
    const bool answered = korvella::media::AnswerRequests(
        GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
        [&](const std::string& path) { return korvella::media::ProbeFile(library, path); });
    return answered ? 0 : 1;
}
