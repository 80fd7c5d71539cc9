#pragma once
// Time limits the tests may shorten through the environment (internal; not settings).
#include <windows.h>

#include <cstdlib>

namespace korvella::win {

// The milliseconds in the environment variable `name` when it holds a positive number, else
// `fallback`.
inline DWORD MillisecondsFromEnvironment(const char* name, DWORD fallback) {
    char value[16] = "";
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    const long ms = length > 0 && length < sizeof value ? std::strtol(value, nullptr, 10) : 0;
    return ms > 0 ? static_cast<DWORD>(ms) : fallback;
}

}  // namespace korvella::win
