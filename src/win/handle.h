/*
 * Owns one kernel handle, hands it on by move and closes it on reset or destruction. Both nullptr
 * and INVALID_HANDLE_VALUE count as empty, because Win32 functions return either one on failure,
 * and neither is ever closed.
 */
#pragma once
// Move-only owner of a kernel HANDLE; closes it in its destructor.
#include <windows.h>
#include <utility>

namespace korvella::win {

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : h_(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    // Gives up ownership without closing; the caller must close the returned handle.
    HANDLE release() { return std::exchange(h_, nullptr); }
    void reset(HANDLE h = nullptr) {
        if (*this) CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_ = nullptr;
};

}  // namespace korvella::win
