// The conversion job against the real ffmpeg.exe and against a scripted fake encoder.
#include "engine/pipeconvert.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/process.h"
#include "support/child_processes.h"
#include "support/test_paths.h"

using namespace korvella::engine;
using korvella::test::ChildProcesses;
using korvella::test::DistFile;
using korvella::test::TestData;
using korvella::test::TestTool;

namespace {

// What a job reported, seen from the GUI thread.
struct JobLog {
    std::vector<int32_t> positions;
    int finished = 0, errors = 0;
    bool lastFailed = false;
    bool allOnGuiThread = true;
    bool progressShapeOk = true;  // status 6, range 0..100

    void Attach(TPipeConvert& job) {
        const DWORD gui = GetCurrentThreadId();
        job.OnConvertStatus = [this, gui](TPipeConvert&, uint8_t status, int32_t min, int32_t max, int32_t pos) {
            allOnGuiThread &= GetCurrentThreadId() == gui;
            progressShapeOk &= status == 6 && min == 0 && max == 100;
            positions.push_back(pos);
        };
        job.OnConvertFinished = [this, gui](TPipeConvert&, bool failed) {
            allOnGuiThread &= GetCurrentThreadId() == gui;
            ++finished;
            lastFailed = failed;
        };
        job.OnConvertError = [this, gui](TPipeConvert&) {
            allOnGuiThread &= GetCurrentThreadId() == gui;
            ++errors;
        };
    }
    int Completions() const { return finished + errors; }
};

// Serves the GUI thread until the job has completed (or a generous guard against hangs).
bool WaitForCompletion(const JobLog& log, int count = 1, DWORD guardMs = 120000) {
    return korvella::win::PumpUntil([&] { return log.Completions() >= count; }, guardMs);
}

std::string TempDir() {
    char buffer[MAX_PATH];
    GetTempPathA(MAX_PATH, buffer);
    std::string dir = std::string(buffer) + "korvella-engine-test\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Writes a fake-encoder script and returns its path (the job passes it as the "input file").
std::string Script(const std::string& name, const std::string& text) {
    const std::string path = TempDir() + name + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Runs a Windows program and returns everything it printed.
std::string RunAndCapture(const std::string& commandLine) {
    TProcess process;
    process.SetCommandLine(commandLine);
    process.SetOptions(TProcessOptions{poUsePipes, poStderrToOutPut, poNoConsole});
    process.Execute();
    std::string text;
    char buffer[4096];
    for (int32_t n; (n = process.Output()->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    process.WaitOnExit();
    return text;
}

uint32_t ReadLE(const std::string& data, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    return v;
}

struct WavInfo {
    uint32_t rate = 0, channels = 0, bits = 0;
    double seconds = 0;
};

WavInfo ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavInfo info;
    if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return info;
    for (size_t at = 12; at + 8 <= data.size();) {
        const std::string id = data.substr(at, 4);
        const uint32_t size = ReadLE(data, at + 4, 4);
        if (id == "fmt ") {
            info.channels = ReadLE(data, at + 10, 2);
            info.rate = ReadLE(data, at + 12, 4);
            info.bits = ReadLE(data, at + 22, 2);
        } else if (id == "data" && info.rate) {
            info.seconds = double(size) / (info.rate * info.channels * info.bits / 8);
        }
        at += 8 + size + (size & 1);
    }
    return info;
}

// "Duration: 00:00:20.06," as the real encoder reports a file it reads, in seconds.
double ProbedSeconds(const std::string& probe) {
    int h = 0, m = 0;
    double s = 0;
    const size_t at = probe.find("Duration: ");
    if (at == std::string::npos || std::sscanf(probe.c_str() + at, "Duration: %d:%d:%lf", &h, &m, &s) != 3) return -1;
    return h * 3600 + m * 60 + s;
}

void ExpectProgressWellFormed(const JobLog& log) {
    EXPECT_TRUE(log.allOnGuiThread);
    EXPECT_TRUE(log.progressShapeOk);
    for (int32_t p : log.positions) EXPECT_EQ(p % 10, 0) << p;
}

}  // namespace

TEST(PipeConvertRealEncoder, ConvertsFlvToMp3AndWavWithProgress) {
    const std::string input = TestData("clip20.flv");
    const std::string encoder = DistFile("ffmpeg.exe");
    // How the job reads the encoder's output into progress depends on how that output falls
    // into reads, which on a busy machine depends on the encoder's speed. The paced conversion
    // (arealtime: at playing speed) surely reports positions while it runs and its last
    // position at the end; the unpaced one is only checked for well-formed progress.
    struct Case {
        const char* ext;
        const char* arguments;  // the option text as the batch builds it, before the output name
        bool paced;
    } cases[] = {
        {"mp3", "-acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"", false},
        {"wav", "-vn -af arealtime -ac 1 -ar 22050 \"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const std::string output = TempDir() + "clip20." + c.ext;
        DeleteFileA(output.c_str());
        TPipeConvert job;
        JobLog log;
        log.Attach(job);
        job.Convert(input, encoder, c.arguments + output + "\"");
        ASSERT_TRUE(WaitForCompletion(log));
        EXPECT_EQ(log.finished, 1);
        EXPECT_EQ(log.errors, 0);
        EXPECT_FALSE(log.lastFailed);
        ExpectProgressWellFormed(log);
        EXPECT_TRUE(std::is_sorted(log.positions.begin(), log.positions.end()));
        if (c.paced) {
            ASSERT_GE(log.positions.size(), 2u);
            EXPECT_LT(log.positions.front(), 100);  // seen while the conversion ran
            EXPECT_GE(log.positions.back(), 100);
        }

        const std::string probe = RunAndCapture("\"" + encoder + "\" -hide_banner -i \"" + output + "\"");
        EXPECT_NEAR(ProbedSeconds(probe), 20.0, 0.1) << probe;
        if (std::string(c.ext) == "mp3") {
            EXPECT_NE(probe.find("Audio: mp3, 44100 Hz, stereo"), std::string::npos) << probe;
        } else {
            const WavInfo wav = ReadWav(output);
            EXPECT_EQ(wav.rate, 22050u);
            EXPECT_EQ(wav.channels, 1u);
            EXPECT_NEAR(wav.seconds, 20.0, 0.1);
        }
    }
}

TEST(PipeConvertRealEncoder, StopEndsALongConversionPromptly) {
    const std::string output = TempDir() + "clip300.wav";
    TPipeConvert job;
    JobLog log;
    log.Attach(job);
    // arealtime paces the encoder at playing speed, so the job is surely still running when
    // it is stopped, however busy the machine is.
    job.Convert(TestData("clip300.flv"), DistFile("ffmpeg.exe"),
                "-vn -af arealtime -ac 2 -ar 44100 \"" + output + "\"");
    ASSERT_TRUE(korvella::win::PumpUntil([&] { return !log.positions.empty(); }, 60000));
    const DWORD stopAt = GetTickCount();
    job.Stop();
    ASSERT_TRUE(WaitForCompletion(log, 1, 10000));
    const DWORD stopMs = GetTickCount() - stopAt;
    std::printf("stop took %lu ms\n", static_cast<unsigned long>(stopMs));
    EXPECT_EQ(log.finished, 1);
    EXPECT_FALSE(log.lastFailed);
    EXPECT_TRUE(job.LastJobStopped());
    EXPECT_LT(log.positions.back(), 100);
    // Exactly one outcome, even after serving the GUI a while longer.
    korvella::win::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(log.Completions(), 1);
    job.Stop();  // after the end: harmless
}

// After each piece of output the scripts wait until the job has read it ("flush"), so that
// the next piece arrives in a read of its own: a chunk holding a duration is not examined for
// a time, and a field split over two writes must reach the job in two reads.
TEST(PipeConvertFakeEncoder, OutcomesAndProgressFollowTheEncoderOutput) {
    struct Case {
        const char* name;
        const char* script;
        bool errorHandler;  // OnConvertError assigned
        int finished, errors;
        bool failed;
        std::vector<int32_t> positions;
    } cases[] = {
        {"exit0_whatever_said", "out Error: everything broke\\n\nexit 0\n", true, 1, 0, false, {}},
        {"exit1_buffer_complaint", "out size=1kB\\n\nflush\nout [mp3] output buffer too small\\n\nexit 1\n",
         true, 1, 0, false, {}},
        {"exit1_plain", "out Conversion failed!\\n\nexit 1\n", true, 0, 1, true, {}},
        {"exit1_no_error_handler", "out Conversion failed!\\n\nexit 1\n", false, 1, 0, true, {}},
        {"seconds_and_clock_times",
         "out   Duration: 00:01:00.00, start: 0.000000, bitrate: 64 kb/s\\n\nflush\n"
         "out size= 1kB time=30.00 bitrate=1\\r\nflush\n"
         "out size= 2kB time=00:00:45.00 bitrate=1\\r\nflush\n"
         "out size= 3kB time=00:01:10.00 bitrate=1\\r\nexit 0\n",
         true, 1, 0, false, {50, 80, 120}},
        {"duration_split_over_two_reads",
         "out   Duration: 00:0\nflush\nout 1:00.00, start: 0.000000\\n\nflush\n"
         "out size= 1kB time=00:00:33.00 bitrate=1\\r\nexit 0\n",
         true, 1, 0, false, {60}},
        {"time_split_over_two_reads",
         "out   Duration: 00:01:00.00, start: 0.0\\n\nflush\nout size= 1kB time=00:00:3\nflush\n"
         "out 0.00 bitrate=1\\r\nexit 0\n",
         true, 1, 0, false, {50}},
        {"duration_not_available",
         "out   Duration: N/A, start: 0.0\\n\nflush\nout size= 1kB time=00:00:30.00 bitrate=1\\r\nexit 0\n",
         true, 1, 0, false, {}},
        {"time_before_any_duration", "out size= 1kB time=41.50 bitrate=1\\r\nexit 0\n", true, 1, 0, false, {}},
        {"time_without_blank_after_it",
         "out   Duration: 00:01:00.00, start: 0.0\\n\nflush\nout size= 1kB time=00:00:30.00\nexit 0\n",
         true, 1, 0, false, {}},
        {"zero_time", "out   Duration: 00:01:00.00, start: 0.0\\n\nflush\nout time=0.00 x\nexit 0\n",
         true, 1, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPipeConvert job;
        JobLog log;
        log.Attach(job);
        if (!c.errorHandler) job.OnConvertError = nullptr;
        job.Convert(Script(c.name, c.script), TestTool("fake_encoder.exe"), "-vn \"out.wav\"");
        ASSERT_TRUE(WaitForCompletion(log, 1, 30000));
        EXPECT_EQ(log.finished, c.finished);
        EXPECT_EQ(log.errors, c.errors);
        if (c.finished) {
            EXPECT_EQ(log.lastFailed, c.failed);
        }
        EXPECT_EQ(log.positions, c.positions);
        ExpectProgressWellFormed(log);
    }
}

TEST(PipeConvertFakeEncoder, MissingEncoderGivesErrorAndNoProgress) {
    TPipeConvert job;
    JobLog log;
    log.Attach(job);
    job.Convert(TestData("clip20.flv"), "C:\\no\\such\\encoder.exe", "\"out.mp3\"");
    ASSERT_TRUE(WaitForCompletion(log, 1, 30000));
    EXPECT_EQ(log.errors, 1);
    EXPECT_EQ(log.finished, 0);
    EXPECT_TRUE(log.positions.empty());
    EXPECT_TRUE(log.allOnGuiThread);
}

TEST(PipeConvertFakeEncoder, StopEndsASilentEncoderAndReportsOnce) {
    TPipeConvert job;
    JobLog log;
    log.Attach(job);
    job.Stop();  // before any job: harmless
    EXPECT_FALSE(job.Busy());
    job.Convert(Script("hang", "out   Duration: 00:01:00.00, start: 0.0\\n\nhang\n"), TestTool("fake_encoder.exe"),
                "\"out.wav\"");
    EXPECT_TRUE(job.Busy());
    korvella::win::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(log.Completions(), 0);
    job.Stop();
    ASSERT_TRUE(WaitForCompletion(log, 1, 10000));
    korvella::win::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(log.finished, 1);
    EXPECT_EQ(log.errors, 0);
    EXPECT_FALSE(log.lastFailed);
    EXPECT_TRUE(job.LastJobStopped());
    EXPECT_FALSE(job.Busy());
    job.Stop();  // after the end: harmless
}

TEST(PipeConvertFakeEncoder, FinishedHandlerStartsTheNextJob) {
    TPipeConvert job;
    std::vector<int32_t> order;
    const std::string encoder = TestTool("fake_encoder.exe");
    const std::string first = Script("chain1", "out   Duration: 00:00:10.00, start: 0\\n\nflush\nout time=5.00 x\nexit 0\n");
    const std::string second = Script("chain2", "out   Duration: 00:00:10.00, start: 0\\n\nflush\nout time=10.00 x\nexit 0\n");
    int done = 0;
    job.OnConvertStatus = [&](TPipeConvert& sender, uint8_t, int32_t, int32_t, int32_t pos) {
        order.push_back(sender.ItemIndex * 1000 + pos);
    };
    job.OnConvertFinished = [&](TPipeConvert& sender, bool failed) {
        EXPECT_FALSE(failed);
        ++done;
        if (sender.ItemIndex == 0) {
            sender.ItemIndex = 1;
            sender.Convert(second, encoder, "\"out.wav\"");
        }
    };
    job.ItemIndex = 0;
    job.Convert(first, encoder, "\"out.wav\"");
    ASSERT_TRUE(korvella::win::PumpUntil([&] { return done == 2; }, 30000));
    EXPECT_EQ(order, (std::vector<int32_t>{50, 1100}));
}

TEST(PipeConvertFakeEncoder, DestroyingTheJobStopsItsEncoder) {
    const std::string started = TempDir() + "destroyed-job-started";
    DeleteFileA(started.c_str());
    int events = 0;
    HANDLE encoder = nullptr;
    {
        TPipeConvert job;
        job.OnConvertFinished = [&](TPipeConvert&, bool) { ++events; };
        job.OnConvertError = [&](TPipeConvert&) { ++events; };
        job.Convert(Script("destroy", "touch " + started + "\nhang\n"), TestTool("fake_encoder.exe"), "\"out.wav\"");
        // The job goes away while its encoder surely runs.
        ASSERT_TRUE(korvella::win::PumpUntil(
            [&] { return GetFileAttributesA(started.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000));
        const std::vector<DWORD> running = ChildProcesses(GetCurrentProcessId(), "fake_encoder.exe");
        ASSERT_EQ(running.size(), 1u);
        encoder = OpenProcess(SYNCHRONIZE, FALSE, running.front());
        ASSERT_TRUE(encoder);
    }
    EXPECT_EQ(events, 0);  // the owner is gone: nobody is called
    // Gone by the time the job's destructor has returned, not merely asked to go.
    EXPECT_EQ(WaitForSingleObject(encoder, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ChildProcesses(GetCurrentProcessId(), "fake_encoder.exe").empty());
    CloseHandle(encoder);
}
