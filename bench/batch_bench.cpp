// One batch in the real main window: every .flv file of a folder taken into the list, then
// converted to MP3 (or the format given) at the default settings with "Simultaneous conversions" automatic, into an
// output folder (existing files are overwritten), by the ffmpeg.exe of the program folder. Prints
// the batch's wall time in seconds, from Convert until the last row has reported;
// bench/batch_vs_native sets it against Debian's ffmpeg; bench/loudness_batch sets loudness on
// against off.
//   batch_bench <program folder> <folder of .flv files> <output folder> <mp3copy: 0 or 1> [codec [loudness]]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "settings/config.h"
#include "window/mainform.h"

using namespace korvella;
using namespace korvella::bench;

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: batch_bench <program folder> <folder> <output folder> <mp3copy: 0 or 1> [codec]\n");
        return 2;
    }
    const std::vector<std::string> files = FlvFiles(argv[2]);
    if (files.empty()) {
        std::fprintf(stderr, "no .flv files in %s\n", argv[2]);
        return 2;
    }

    win::Win32Dialogs dialogs;
    window::Tmainform form({GetModuleHandleA(nullptr), &dialogs, std::string(argv[1]) + "\\", false, {}});
    settings::config& cfg = settings::cfg;
    cfg.output = argv[3];
    cfg.samefolder = false;
    cfg.askoverwrite = false;
    cfg.openfolder = false;
    cfg.codec = argc > 5 ? std::atoi(argv[5]) : 0;  // 5: Original audio
    cfg.mp3srate = 1;  // 44100 Hz
    cfg.mp3mode = 1;   // stereo
    cfg.mp3bitrate = 5;  // 128 kbit/s
    cfg.jobs = 0;        // one conversion per logical processor
    cfg.continueonerror = false;
    cfg.mp3copy = std::atoi(argv[4]) != 0;
    cfg.loudness = argc > 6 ? std::atoi(argv[6]) : 0;  // 1: -16 LUFS
    for (const std::string& file : files) form.addfile(file);
    form.ProcessMessages();

    const auto start = Clock::now();
    form.Convert();
    win::PumpUntil([&] { return !form.converting(); }, INFINITE);
    const double seconds = Seconds(start);
    for (int row = 0; row < form.RowCount(); ++row) {
        if (form.RowText(row, window::kStatusColumn) != "Done!") {
            std::fprintf(stderr, "%s: %s\n", form.RowText(row, window::kFileColumn).c_str(),
                         form.RowText(row, window::kStatusColumn).c_str());
            return 1;
        }
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
