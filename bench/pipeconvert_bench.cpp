// How much the conversion job adds to the encoder's own time: the same ffmpeg.exe command run
// directly (output discarded) and through TPipeConvert, alternately, several runs each.
// Prints the median of each and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/encoder_protocol.h"
#include "engine/pipeconvert.h"
#include "bench_util.h"

using namespace korvella;
using bench::Median;

namespace {

// Converts two performance-counter readings to seconds: the tick difference divided by ticks per
// second, so 30,000,000 ticks at 10,000,000 per second gives 3.0 s.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}

// Times the encoder alone, from just before the child starts until it exits, with its stdout and
// stderr sent to NUL; if it cannot start, the whole program ends with code 2.
double RunDirect(const std::string& commandLine) {
    // The NUL handle is made inheritable, and CreateProcessA is asked to inherit handles, so the
    // child can write to it.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy.
    std::string line = commandLine;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start the encoder: %lu\n", GetLastError());
        std::exit(2);
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    QueryPerformanceCounter(&t1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(nul);
    return Seconds(t0, t1);
}

// Times the same conversion through TPipeConvert, pumping messages until a callback sets done; an
// error or failed finish exits with code 2, so no failed run's time enters the medians.
double RunJob(const std::string& input, const std::string& encoder, const std::string& arguments) {
    engine::TPipeConvert job;
    bool done = false, failed = false;
    job.OnConvertFinished = [&](engine::TPipeConvert&, bool f) { done = true; failed = f; };
    job.OnConvertError = [&](engine::TPipeConvert&) { done = failed = true; };
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    job.Convert(input, encoder, arguments);
    win::PumpUntil([&] { return done; }, INFINITE);
    QueryPerformanceCounter(&t1);
    if (failed) {
        std::fprintf(stderr, "the conversion failed\n");
        std::exit(2);
    }
    return Seconds(t0, t1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pipeconvert_bench <ffmpeg.exe> <input.flv> <output.mp3> [runs]\n");
        return 2;
    }
    const std::string encoder = argv[1], input = argv[2], output = argv[3];
    const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
    const std::string arguments = "-acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"" + output + "\"";
    const std::string commandLine = engine::EncoderCommandLine(encoder, input, arguments);

    std::vector<double> direct, job;
    // Direct runs and job runs alternate, so changes in machine load or disk caching fall on both
    // series alike.
    for (int i = 0; i < runs; ++i) {
        direct.push_back(RunDirect(commandLine));
        job.push_back(RunJob(input, encoder, arguments));
        std::printf("run %d: direct %.3f s, job %.3f s\n", i + 1, direct.back(), job.back());
        std::fflush(stdout);
    }
    // For example, a job median of 10.2 s against a direct median of 10.0 s gives a ratio of 1.02,
    // within the target.
    const double d = Median(direct), j = Median(job);
    std::printf("median direct %.3f s, median job %.3f s, ratio %.4f (target <= 1.03)\n", d, j, j / d);
    return 0;
}
