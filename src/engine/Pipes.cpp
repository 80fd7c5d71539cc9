#include "engine/Pipes.h"

#include <algorithm>

namespace korvella::engine {

int32_t TInputPipeStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    DWORD done = 0;
    // A failed read (broken pipe: every write end is closed) counts as 0 bytes.
    if (!ReadFile(Handle(), buffer, static_cast<DWORD>(count), &done, nullptr)) done = 0;
    position_ += done;
    return static_cast<int32_t>(done);
}

int32_t TInputPipeStream::Write(const void*, int32_t) {
    throw EStreamError("Cannot write to InputPipeStream");
}

int64_t TInputPipeStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t distance;
    if (origin == TSeekOrigin::soBeginning && offset >= position_)
        distance = offset - position_;
    else if (origin == TSeekOrigin::soCurrent && offset >= 0)
        distance = offset;
    else
        throw EPipeSeek("Cannot seek on pipes");

    // A pipe hands out what has arrived so far, so a short read does not mean the end:
    // keep reading until the distance is covered or the pipe reports its end (0 bytes).
    char scratch[100];
    while (distance > 0) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(distance, sizeof scratch));
        const int32_t got = Read(scratch, want);
        if (got == 0) break;
        distance -= got;
    }
    return position_;
}

uint32_t TInputPipeStream::Available() const {
    DWORD waiting = 0;
    if (!PeekNamedPipe(Handle(), nullptr, 0, nullptr, &waiting, nullptr)) return 0;
    return waiting;
}

int32_t TOutputPipeStream::Read(void*, int32_t) {
    throw EStreamError("Cannot read from OutputPipeStream");
}

int32_t TOutputPipeStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    DWORD done = 0;
    // A failed write (nobody reads the other end any more) counts as 0 bytes.
    if (!WriteFile(Handle(), buffer, static_cast<DWORD>(count), &done, nullptr)) done = 0;
    return static_cast<int32_t>(done);
}

int64_t TOutputPipeStream::Seek(int64_t, TSeekOrigin) {
    throw EPipeSeek("Cannot seek on pipes");
}

}  // namespace korvella::engine
