#pragma once
// Full spellings of paths, this program's own, and whether two paths name one file (8-bit paths,
// the process's code page).
#include <windows.h>

#include <string>

namespace korvella::win {

// The full path of this program's file; empty when the system cannot tell it.
inline std::string ProgramFile() {
    std::string path(MAX_PATH, '\0');
    for (;;) {  // a path longer than the buffer comes back cut short: grow until it fits
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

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

// Whether two existing paths name the same file: same volume serial number and file index, so
// a short (8.3) name, another drive letter for the same folder, a "\\?\" spelling or a hard link
// is seen through. False when either cannot be opened (a file that does not exist yet).
inline bool SameFile(const std::string& a, const std::string& b) {
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        // No access asked for and every sharing allowed: a file another program writes still opens.
        const HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(h, &info) != FALSE;
        CloseHandle(h);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace korvella::win
