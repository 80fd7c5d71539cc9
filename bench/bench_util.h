#pragma once
// Small helpers shared by the benchmarks: timing, medians, finding the generated files.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "settings/file_types.h"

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

// The video and audio files directly inside a folder: those of the default file types.
inline std::vector<std::string> MediaFiles(const std::string& folder) {
    const settings::FileTypes types(settings::kDefaultFileTypes);
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && types.Takes(found.cFileName))
            files.push_back(folder + "\\" + found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return files;
}

// The arguments "<folder> [passes]" of a benchmark over a folder of video and audio files.
struct FolderRun {
    std::vector<std::string> files;
    int passes = 3;
};

// Reads them; nothing (after saying why on stderr) when there is no folder or no such file in it.
inline std::optional<FolderRun> ReadFolderRun(int argc, char** argv, const char* program) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [passes]\n", program);
        return std::nullopt;
    }
    FolderRun run{MediaFiles(argv[1]), argc > 2 ? std::max(1, std::atoi(argv[2])) : 3};
    if (run.files.empty()) {
        std::fprintf(stderr, "no video or audio files in %s\n", argv[1]);
        return std::nullopt;
    }
    return run;
}

}  // namespace korvella::bench
