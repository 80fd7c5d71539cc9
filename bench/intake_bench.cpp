// How long taking a folder's files into the list takes until every row is probed: the files
// dropped on the real main window (the drop's road: every row at once, probed on the probe pool,
// Format and Duration filled in as the answers come) against the probe alone on one thread over
// the same files (the floor: what the list must ask of each file, with one library object).
// Passes alternate; prints both medians and the ratio intake / probe (target at most 0.7 on two
// cores), and for each pass what the probe pool alone takes: in this process with one thread and
// with one per logical processor, and with one helper process per logical processor (how far the
// library and the machine let probes run side by side). Given a second, larger folder, it also
// takes that one in and compares the cost per file (target: within 10%).
//   intake_bench <folder of video and audio files> [passes] [larger folder]
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/probe_pool.h"
#include "settings/settings_store.h"
#include "win/file_paths.h"
#include "window/list_text.h"
#include "window/list_rows.h"
#include "window/mainform.h"
#include "bench_util.h"

using namespace korvella;
using namespace korvella::bench;

namespace {

// A drop of these files, as the file manager hands it to the window.
HDROP MakeDrop(const std::vector<std::string>& files) {
    std::string names;
    for (const std::string& file : files) names += file + '\0';
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// Seconds from the drop until every row shows its probe's answer.
double Intake(window::Tmainform& form, const std::vector<std::string>& files) {
    form.Clear();
    form.ProcessMessages();
    const HDROP drop = MakeDrop(files);
    const auto start = std::chrono::steady_clock::now();
    SendMessageA(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    std::printf("  (the drop's rows listed after %.2f s)\n", Seconds(start));
    // Answers come in about the order asked: look on from the first row still without one.
    int first = 0;
    win::PumpUntil(
        [&] {
            while (first < form.RowCount() && !form.RowText(first, window::kDurationColumn).empty()) ++first;
            for (int i = first; i < form.RowCount(); ++i)
                if (form.RowText(i, window::kDurationColumn).empty()) return false;
            return form.RowCount() == static_cast<int>(files.size());
        },
        INFINITE);
    return Seconds(start);
}

// Seconds the probe pool alone takes for the files, with `threads` threads, probing in helper
// processes of `helper` or (empty) in this process.
double PoolAlone(const std::vector<std::string>& files, int threads, const std::string& helper = {}) {
    std::atomic<size_t> answered{0};
    const auto start = std::chrono::steady_clock::now();
    {
        media::ProbePool pool(threads, [&](uint32_t, media::ProbeAnswer) { ++answered; }, helper);
        for (size_t i = 0; i < files.size(); ++i) pool.Add(static_cast<uint32_t>(i), files[i]);
        while (answered < files.size()) Sleep(1);
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const auto run = ReadFolderRun(argc, argv, "intake_bench");
    if (!run) return 2;
    const std::vector<std::string>& files = run->files;
    const int passes = run->passes;

    // This program's folder holds the probe program, as korvella.exe's does.
    const std::string folder = window::FolderPart(win::ProgramFile());
    const std::string helper = folder + "korvella-probe.exe";

    win::Win32Dialogs dialogs;
    window::Tmainform form({GetModuleHandleA(nullptr), &dialogs, folder, false, {}});
    std::vector<double> probe, intake;
    for (int pass = 1; pass <= passes; ++pass) {
        auto start = std::chrono::steady_clock::now();
        {
            const media::MediaInfoHandle handle;
            for (const std::string& file : files) {
                volatile size_t keep = media::ProbeFile(handle, file).videoCodec.size();
                (void)keep;
            }
        }
        probe.push_back(Seconds(start));
        intake.push_back(Intake(form, files));
        const int threads = settings::LogicalProcessors();
        const double pool1 = PoolAlone(files, 1), pool = PoolAlone(files, threads),
                     helpers = PoolAlone(files, threads, helper);
        std::printf("pass %d: %zu files: probe %.2f s, intake %.2f s (%.2f); the probe pool alone: in this process "
                    "one thread %.2f s, %d threads %.2f s; %d helper processes %.2f s\n",
                    pass, files.size(), probe.back(), intake.back(), intake.back() / probe.back(), pool1, threads,
                    pool, threads, helpers);
    }
    {
        // What the window's start pays for its helpers: they are started when the pool is made.
        const auto start = std::chrono::steady_clock::now();
        const media::ProbePool pool(settings::LogicalProcessors(), [](uint32_t, media::ProbeAnswer) {}, helper);
        std::printf("starting %d helper processes: %.0f ms\n", settings::LogicalProcessors(), Seconds(start) * 1000);
    }
    const double p = Median(probe), i = Median(intake);
    std::printf("median probe %.2f s, median intake %.2f s, ratio intake / probe %.2f (target at most 0.7)\n", p, i,
                i / p);

    if (argc > 3) {
        const std::vector<std::string> more = MediaFiles(argv[3]);
        std::vector<double> large;
        for (int pass = 1; pass <= passes; ++pass) {
            large.push_back(Intake(form, more));
            std::printf("pass %d: %zu files: intake %.2f s\n", pass, more.size(), large.back());
        }
        const double small = i / files.size() * 1000, big = Median(large) / more.size() * 1000;
        std::printf("per file: %.3f ms at %zu files, %.3f ms at %zu files, ratio %.2f (target within 10%%)\n", small,
                    files.size(), big, more.size(), big / small);
    }
    return 0;
}
