#pragma once
// Streams over the parent's ends of a child process's anonymous pipes.
// Neither stream closes its handle: the owning TProcess does.
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace korvella::engine {

// The general stream error.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EPipeError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// "Cannot seek on pipes"
class EPipeSeek : public EPipeError {
public:
    using EPipeError::EPipeError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// Common base: a stream over one OS handle.
class THandleStream {
public:
    explicit THandleStream(HANDLE handle) : handle_(handle) {}
    virtual ~THandleStream() = default;
    THandleStream(const THandleStream&) = delete;
    THandleStream& operator=(const THandleStream&) = delete;

    HANDLE Handle() const { return handle_; }
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

private:
    HANDLE handle_;
};

// The parent's read end of a pipe (the child's output). Read-only.
class TInputPipeStream : public THandleStream {
public:
    using THandleStream::THandleStream;
    // Blocks until at least one byte is available; 0 once every write end is closed or the
    // read fails. Adds the bytes read to the position.
    int32_t Read(void* buffer, int32_t count) override;
    // Raises EStreamError "Cannot write to InputPipeStream".
    int32_t Write(const void* buffer, int32_t count) override;
    // Forward moves only: reads and discards until the target position or the pipe's end,
    // and returns the position reached; a backward or from-the-end move raises EPipeSeek.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Bytes waiting in the pipe right now, without blocking (0 when none or on error).
    uint32_t Available() const;
    int64_t Position() const { return position_; }

private:
    int64_t position_ = 0;
};

// The parent's write end of a pipe (the child's input). Write-only.
class TOutputPipeStream : public THandleStream {
public:
    using THandleStream::THandleStream;
    // Raises EStreamError "Cannot read from OutputPipeStream".
    int32_t Read(void* buffer, int32_t count) override;
    // A failed write counts as 0 bytes.
    int32_t Write(const void* buffer, int32_t count) override;
    // Raises EPipeSeek "Cannot seek on pipes".
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
};

}  // namespace korvella::engine
