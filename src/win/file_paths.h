#pragma once
// Full spellings of paths (8-bit, the process's code page).
#include <windows.h>

#include <string>

namespace korvella::win {

// The full path of `path` as the system resolves it against the current folder; the path itself
// when the system cannot.
inline std::string FullPath(const std::string& path) {
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::string out(size, '\0');
    const DWORD written = GetFullPathNameA(path.c_str(), size, out.data(), nullptr);
    out.resize(written < size ? written : 0);
    return out.empty() ? path : out;
}

}  // namespace korvella::win
