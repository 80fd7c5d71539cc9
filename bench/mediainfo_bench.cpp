// How fast files are probed: every .flv file of a folder through TMediaInfoDll, asking what
// the conversion list asks for each row it adds (video codec, audio codec, duration).
// Several passes over the folder; prints files per second for each and their median.
//   mediainfo_bench <folder> [passes]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/MediaInfoDll.h"
#include "bench_util.h"

using korvella::media::TMediaInfoDll;

using namespace korvella::bench;

int main(int argc, char** argv) {
    const auto run = ReadFolderRun(argc, argv, "mediainfo_bench");
    if (!run) return 2;
    const std::vector<std::string>& files = run->files;
    const int passes = run->passes;

    std::vector<double> rates;
    for (int pass = 1; pass <= passes; ++pass) {
        size_t withAudio = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& file : files) {
            TMediaInfoDll probe(file);
            std::wstring format = probe.VideoCodec() + L"/" + probe.AudioCodec(0);
            if (probe.Duration() > 0 && format.size() > 1) ++withAudio;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates.push_back(files.size() / seconds);
        std::printf("pass %d: %zu files (%zu with codecs and duration) in %.2f s: %.0f files/s\n", pass,
                    files.size(), withAudio, seconds, rates.back());
    }
    std::sort(rates.begin(), rates.end());
    std::printf("median: %.0f files/s\n", rates[rates.size() / 2]);
    return 0;
}
