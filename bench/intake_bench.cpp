// How much the conversion list adds to probing: 2,000 files taken into the real main window by
// addfile (as the command line does: one call per path, each row probed, shown, selected and
// painted) against the probe alone over the same files (the floor: what the list must ask).
// Passes alternate; prints both medians and the ratio intake / probe (target at most 1.2).
//   intake_bench <folder of .flv files> [passes]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/MediaInfoDll.h"
#include "window/mainform.h"
#include "bench_util.h"

using namespace korvella;
using namespace korvella::bench;

int main(int argc, char** argv) {
    const auto run = ReadFolderRun(argc, argv, "intake_bench");
    if (!run) return 2;
    const std::vector<std::string>& files = run->files;
    const int passes = run->passes;

    window::Win32Dialogs dialogs;
    window::Tmainform form({GetModuleHandleA(nullptr), &dialogs, "", false, {}});
    std::vector<double> probe, intake;
    for (int pass = 1; pass <= passes; ++pass) {
        auto start = std::chrono::steady_clock::now();
        for (const std::string& file : files) {
            media::TMediaInfoDll p(file);
            volatile size_t keep = (p.VideoCodec() + L"/" + p.AudioCodec(0)).size() + p.Duration();
            (void)keep;
        }
        probe.push_back(Seconds(start));

        form.Clear();
        form.ProcessMessages();
        start = std::chrono::steady_clock::now();
        for (const std::string& file : files) form.addfile(file);
        intake.push_back(Seconds(start));
        if (form.RowCount() != static_cast<int>(files.size())) {
            std::fprintf(stderr, "only %d rows for %zu files\n", form.RowCount(), files.size());
            return 1;
        }
        std::printf("pass %d: %zu files: probe %.2f s, intake %.2f s (%.2f)\n", pass, files.size(), probe.back(),
                    intake.back(), intake.back() / probe.back());
    }
    std::printf("median probe %.2f s, median intake %.2f s, ratio %.2f (target <= 1.2)\n", Median(probe),
                Median(intake), Median(intake) / Median(probe));
    return 0;
}
