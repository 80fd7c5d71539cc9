// What the folder scan costs over a plain walk: a generated tree of about 50,000 entries with
// few .flv files, scanned by the real main window (scan thread, hand-off to the window's thread,
// every .flv file taken in by addfile) against a plain recursive FindFirstFile walk of the same
// tree that only finds the .flv names. Passes alternate; prints both medians and the ratio
// scan / walk (target at most 1.2).
//   scan_bench <tree> [passes]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/config.h"
#include "win/gui_handoff.h"
#include "settings/file_types.h"
#include "window/mainform.h"
#include "bench_util.h"

using namespace korvella;
using namespace korvella::bench;

namespace {

// Finds the names the window takes: those of the file types setting.
int Walk(const std::string& folder, const settings::FileTypes& types) {
    int found = 0;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::string name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != "." && name != "..") found += Walk(folder + "\\" + name, types);
        } else if (types.Takes(name)) {
            ++found;
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_bench <tree> [passes]\n");
        return 2;
    }
    const std::string tree = argv[1];
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    win::Win32Dialogs dialogs;
    window::Tmainform form({GetModuleHandleA(nullptr), &dialogs, "", false, {}});
    settings::cfg.recurse = true;
    std::vector<double> walk, scan;
    for (int pass = 1; pass <= passes; ++pass) {
        auto start = std::chrono::steady_clock::now();
        const int files = Walk(tree, settings::FileTypes(settings::cfg.filetypes));
        walk.push_back(Seconds(start));

        form.Clear();
        form.ProcessMessages();
        start = std::chrono::steady_clock::now();
        form.folderlist = {tree};
        form.processfolder();
        win::PumpUntil([&] { return !form.scanning(); }, INFINITE);
        scan.push_back(Seconds(start));
        if (form.RowCount() != files) {
            std::fprintf(stderr, "%d rows for %d .flv files\n", form.RowCount(), files);
            return 1;
        }
        std::printf("pass %d: %d .flv files: walk %.2f s, scan %.2f s (%.2f)\n", pass, files, walk.back(),
                    scan.back(), scan.back() / walk.back());
    }
    const double w = Median(walk), s = Median(scan);
    std::printf("median: walk %.2f s, scan %.2f s, ratio scan / walk %.2f (target at most 1.2)\n", w, s, s / w);
    return 0;
}
