#pragma once
// Small helpers shared by the benchmarks: timing, medians, finding the generated files.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace korvella::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(const Clock::time_point& start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The .flv files directly inside a folder.
inline std::vector<std::string> FlvFiles(const std::string& folder) {
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*.flv").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + "\\" + found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return files;
}

}  // namespace korvella::bench
