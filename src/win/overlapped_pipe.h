#pragma once
// A pipe whose read end this process reads overlapped (so a wait on it can also watch a time
// limit, a process's end or a stop), and whose write end a child process inherits as its output.
// Anonymous pipes cannot be read overlapped, so it is a named pipe with a name no other has.
#include <windows.h>

#include <atomic>
#include <string>

#include "win/handle.h"

namespace korvella::win {

struct OverlappedPipe {
    UniqueHandle reader;  // this process's end, opened for overlapped reads
    UniqueHandle writer;  // inheritable: the child's output
};

// Both ends empty when the pipe cannot be made. `buffer`: the bytes the pipe holds before the
// writer waits for the reader.
inline OverlappedPipe MakeOverlappedPipe(DWORD buffer) {
    static std::atomic<unsigned> count{0};
    const std::string name = "\\\\.\\pipe\\korvella-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++count);
    OverlappedPipe pipe;
    pipe.reader.reset(CreateNamedPipeA(name.c_str(),
                                       PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, buffer, 0, nullptr));
    if (!pipe.reader) return {};
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    pipe.writer.reset(
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.writer) return {};
    return pipe;
}

}  // namespace korvella::win
