// The probe pool with the real probe program (korvella-probe.exe) and the real MediaInfo.dll:
// helpers answer what the library answers in this process. A helper that hangs or dies on a
// file costs that file only: shown with a stand-in helper that does so on demand (a file on a
// dead share hangs the whole of Wine, not only the helper reading it).
#include "media/probe_pool.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/test_paths.h"

using namespace korvella::media;
using korvella::test::ChildProcesses;
using korvella::test::TestData;
using korvella::test::TestTool;

namespace {

const std::string kHelper = TestTool("korvella-probe.exe");

// The answers of a pool, by ticket.
class Answers {
public:
    ProbePool::Answered Collect() {
        return [this](uint32_t ticket, ProbeAnswer answer) {
            const std::lock_guard<std::mutex> lock(lock_);
            answers_[ticket] = std::move(answer);
        };
    }
    // Waits until `count` answers have arrived (false after 60 s).
    bool WaitFor(size_t count) {
        for (int i = 0; i < 6000; ++i, Sleep(10))
            if (Count() >= count) return true;
        return false;
    }
    size_t Count() {
        const std::lock_guard<std::mutex> lock(lock_);
        return answers_.size();
    }
    ProbeAnswer Of(uint32_t ticket) {
        const std::lock_guard<std::mutex> lock(lock_);
        return answers_.at(ticket);
    }

private:
    std::mutex lock_;
    std::map<uint32_t, ProbeAnswer> answers_;
};

}  // namespace

namespace korvella::media {
// Answers print as their fields when a comparison fails.
void PrintTo(const ProbeAnswer& a, std::ostream* out) {
    *out << "{" << a.videoCodec << " | " << a.audioCodec << " | " << a.duration << " | " << a.audioFormat << " | "
         << a.audioProfile << " | " << a.samplingRate << " | " << a.channels << " | " << a.bitRate << "}";
}
}  // namespace korvella::media

namespace {

ProbeAnswer ProbedHere(const std::string& path) {
    const MediaInfoHandle library;
    return ProbeFile(library, path);
}


bool NoHelperLeft(const char* name) {
    for (int i = 0; i < 500; ++i, Sleep(10))
        if (ChildProcesses(GetCurrentProcessId(), name).empty()) return true;
    return false;
}

// What the stand-in helper (fake_probe.exe) answers for a path it does not choke on.
ProbeAnswer FakeAnswer(const std::string& path) {
    ProbeAnswer answer;
    answer.videoCodec = path;
    answer.duration = 1;
    return answer;
}

struct LimitForTheTest {
    explicit LimitForTheTest(const char* ms) { SetEnvironmentVariableA("KORVELLA_PROBE_LIMIT_MS", ms); }
    ~LimitForTheTest() { SetEnvironmentVariableA("KORVELLA_PROBE_LIMIT_MS", nullptr); }
};

const std::vector<std::string> kFiles = {
    TestData("clip20.flv"), TestData("audio_only.flv"), TestData("tags.flv"),
    TestData("not_media.flv"), TestData("empty.flv"), TestData("no such file.flv"),
    TestData("two\nlines.flv"),  // no file can have this name: answered as none
    // A name outside the old code pages: the helper reads it in the program's code page.
    TestData("M\xC3\xA9lodie \xC3\xBCn\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC.flv"),
};

}  // namespace

// Many files on two helpers (several exchanges each), and the same files where no helper
// program can run: each ticket gets the answer the library gives in this process.
TEST(ProbePool, HelpersAndThisProcessAnswerAsTheLibraryDoes) {
    std::vector<ProbeAnswer> expected;
    for (const std::string& file : kFiles) expected.push_back(ProbedHere(file));
    ASSERT_EQ(expected[0].videoCodec, "Sorenson Spark");  // the fixtures are media
    ASSERT_EQ(expected[1].audioFormat, "MPEG Audio");
    ASSERT_EQ(expected.back().audioFormat, "MPEG Audio");

    // The probe program; none; a program that is no probe program (it prints a line and ends).
    for (const std::string& helper : {kHelper, TestTool("no-such-probe.exe"), TestTool("fake_encoder.exe")}) {
        Answers answers;
        {
            ProbePool pool(2, answers.Collect(), helper);
            for (uint32_t t = 0; t < 70; ++t) pool.Add(t, kFiles[t % kFiles.size()]);
            ASSERT_TRUE(answers.WaitFor(70)) << helper;
        }
        for (uint32_t t = 0; t < 70; ++t) EXPECT_EQ(answers.Of(t), expected[t % kFiles.size()]) << helper << " " << t;
    }
    EXPECT_TRUE(NoHelperLeft("korvella-probe.exe"));
}

// A file that hangs its helper beyond the limit, or makes it die (twice: a file whose helper died
// goes to a new one once more), reads as unreadable; the files after it are answered by a new
// helper, in their order.
TEST(ProbePool, AFileThatHangsOrKillsItsHelperCostsOnlyThatFile) {
    const LimitForTheTest limit("1500");
    const std::string hang = TestData("probe-pool-hang"), crash = TestData("probe-pool-crash");
    DeleteFileA((hang + ".seen").c_str());
    const std::vector<std::string> files = {"a", hang, "b", "c", crash, "d", "e"};
    Answers answers;
    const auto start = std::chrono::steady_clock::now();
    {
        ProbePool pool(1, answers.Collect(), TestTool("fake_probe.exe"));
        for (uint32_t t = 0; t < files.size(); ++t) pool.Add(t, files[t]);
        ASSERT_TRUE(answers.WaitFor(files.size()));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    for (uint32_t t = 0; t < files.size(); ++t)
        EXPECT_EQ(answers.Of(t), t == 1 || t == 4 ? ProbeAnswer{} : FakeAnswer(files[t])) << files[t];
    EXPECT_TRUE(NoHelperLeft("fake_probe.exe"));
    DeleteFileA((hang + ".seen").c_str());
}

// A pool that goes while its helper hangs on a file (well within the limit) ends at once and
// leaves no helper behind.
TEST(ProbePool, APoolThatGoesDoesNotWaitForAHangingHelper) {
    const std::string hang = TestData("probe-pool-hang"), seen = hang + ".seen";
    DeleteFileA(seen.c_str());
    Answers answers;
    std::chrono::steady_clock::time_point start;
    {
        ProbePool pool(1, answers.Collect(), TestTool("fake_probe.exe"));
        pool.Add(0, hang);
        pool.Add(1, "after");
        for (int i = 0; i < 3000 && GetFileAttributesA(seen.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
        ASSERT_NE(GetFileAttributesA(seen.c_str()), INVALID_FILE_ATTRIBUTES);
        start = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // the limit is 30 s
    EXPECT_LE(answers.Count(), 1u);  // nothing for the file after it; the hanging one at most empty
    EXPECT_TRUE(NoHelperLeft("fake_probe.exe"));
    DeleteFileA(seen.c_str());
}
