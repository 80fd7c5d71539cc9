/*
 * Wraps ShellExecuteA and GetShortPathNameA; ShortPath returns the given path whenever no short
 * form can be got.
 */
#include "win/shell.h"

#include <shellapi.h>

namespace korvella::win {

bool ShellOpen(HWND owner, const std::string& file, const std::string& parameters, int show) {
    const HINSTANCE result = ShellExecuteA(owner, "open", file.c_str(),
                                           parameters.empty() ? nullptr : parameters.c_str(), nullptr, show);
    // The returned HINSTANCE is really a status code, and values of 32 or less mean failure.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::string ShortPath(const std::string& path) {
    const DWORD size = GetShortPathNameA(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::string shortPath(size, '\0');
    const DWORD length = GetShortPathNameA(path.c_str(), shortPath.data(), size);
    // A length at or above size means the buffer was too small, as when the path changed between
    // the two calls.
    if (length == 0 || length >= size) return path;
    shortPath.resize(length);
    return shortPath;
}

}  // namespace korvella::win
