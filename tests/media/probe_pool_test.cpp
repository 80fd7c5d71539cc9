// The probe pool with the real probe program (korvella-probe.exe) and the real MediaInfo.dll:
// helpers answer what the library answers in this process, and a damaged file that sends the
// library into an endless loop costs only itself. A helper that crashes or hangs on a file, or is
// slow to start, is shown with a stand-in helper that does so on demand (a file on a dead share
// hangs the whole of Wine, not only the helper reading it) and whose answers no library gives, so
// that an answer probed in this process shows.
#include "media/probe_pool.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "engine/process.h"
#include "support/child_processes.h"
#include "support/test_paths.h"

using namespace korvella::media;
using korvella::test::ChildProcesses;
using korvella::test::TestData;
using korvella::test::TestTool;
namespace win = korvella::win;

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
    // Waits until `count` answers have arrived (false after `limitMs`).
    bool WaitFor(size_t count, DWORD limitMs = 60000) {
        for (DWORD start = GetTickCount(); GetTickCount() - start < limitMs; Sleep(10))
            if (Count() >= count) return true;
        return Count() >= count;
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
         << a.audioProfile << " | " << a.samplingRate << " | " << a.channels << " | " << a.bitRate << " | "
         << a.tags.title << " | " << a.tags.artist << " | " << a.tags.date << " | " << a.tags.picture << "}";
}
}  // namespace korvella::media

namespace {

ProbeAnswer ProbedHere(const std::string& path) {
    const MediaInfoHandle library;
    return ProbeFile(library, path);
}


// The helpers of this name that this test has started and that still run, in one order.
std::vector<DWORD> Helpers(const char* name) {
    std::vector<DWORD> found = ChildProcesses(GetCurrentProcessId(), name);
    std::sort(found.begin(), found.end());
    return found;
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

// Ends the pool on another thread: whether it has gone while this thread waited (60 s at most;
// it is waited for in any case).
bool GoesWhileThisWaits(std::optional<ProbePool>& pool) {
    std::atomic<bool> gone{false};
    std::thread ending([&] {
        pool.reset();
        gone = true;
    });
    for (int i = 0; i < 6000 && !gone; ++i) Sleep(10);
    const bool goneInTime = gone;
    ending.join();
    return goneInTime;
}

struct LimitForTheTest {
    explicit LimitForTheTest(const char* ms) { SetEnvironmentVariableA("KORVELLA_PROBE_LIMIT_MS", ms); }
    ~LimitForTheTest() { SetEnvironmentVariableA("KORVELLA_PROBE_LIMIT_MS", nullptr); }
};

// Damaged copies of small fixtures that send MediaInfo into an endless loop.
const std::vector<std::string> kLooping = {"looping/base-238.mp4", "looping/base-772.webm", "looping/base-4.mkv"};

const std::vector<std::string> kFiles = {
    TestData("clip20.flv"), TestData("audio_only.flv"), TestData("tags.flv"),
    TestData("not_media.flv"), TestData("empty.flv"), TestData("no such file.flv"),
    TestData("two\nlines.flv"),  // no file can have this name: answered as none
    // A name outside the old code pages: the helper reads it in the program's code page.
    TestData("M\xC3\xA9lodie \xC3\xBCn\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC.flv"),
};

}  // namespace

// The answers of a helper for files given in one request arrive as it gives them, each within
// the limit of its own: those before a file it crashes or hangs on are there, and files that each
// take most of the limit are all answered.
TEST(ProbeHelper, EachAnswerComesAsItIsGivenAndTheLimitCountsPerFile) {
    const LimitForTheTest limit("3000");
    const std::string hang = TestData("probe-helper-hang");
    const struct {
        std::vector<std::string> files;
        ProbeHelper::Outcome outcome;
        size_t answered;
    } cases[] = {
        {{"a", "b", "c-crash", "d"}, ProbeHelper::Outcome::Died, 2},
        {{"a", hang, "b"}, ProbeHelper::Outcome::TooLong, 1},
        {{"a-slow", "b-slow", "c-slow"}, ProbeHelper::Outcome::Answered, 3},
    };
    const win::UniqueHandle never(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    for (const auto& c : cases) {
        ProbeHelper helper(TestTool("fake_probe.exe"), never.get());
        std::vector<ProbeAnswer> answers;
        EXPECT_EQ(helper.Probe(c.files, answers), c.outcome) << c.files[0];
        ASSERT_EQ(answers.size(), c.answered) << c.files[0];
        for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], FakeAnswer(c.files[i]));
    }
    EXPECT_TRUE(NoHelperLeft("fake_probe.exe"));
    DeleteFileA((hang + ".seen").c_str());
}

// Many files on two helpers (several exchanges each): each ticket gets the answer the library
// gives in this process, from the helpers started with the pool, which still run. Where the
// probe program cannot be started at all, the files are probed here; a program that starts but
// is no probe program (it prints a line and ends) is never a reason to probe here: its files read
// as unreadable.
TEST(ProbePool, HelpersAnswerAsTheLibraryDoesAndOnlyAMissingProgramProbesHere) {
    std::vector<ProbeAnswer> probedHere;
    for (const std::string& file : kFiles) probedHere.push_back(ProbedHere(file));
    ASSERT_EQ(probedHere[0].videoCodec, "Sorenson Spark");  // the fixtures are media
    ASSERT_EQ(probedHere[1].audioFormat, "MPEG Audio");
    ASSERT_EQ(probedHere.back().audioFormat, "MPEG Audio");
    const std::vector<ProbeAnswer> unreadable(kFiles.size());

    const struct {
        std::string helper;
        uint32_t files;
        const std::vector<ProbeAnswer>& expected;
    } cases[] = {
        {kHelper, 70, probedHere},
        {TestTool("no-such-probe.exe"), 70, probedHere},
        {TestTool("fake_encoder.exe"), static_cast<uint32_t>(kFiles.size()), unreadable},
    };
    for (const auto& c : cases) {
        Answers answers;
        {
            ProbePool pool(2, answers.Collect(), c.helper);
            const std::vector<DWORD> helpers = Helpers("korvella-probe.exe");
            for (uint32_t t = 0; t < c.files; ++t) pool.Add(t, kFiles[t % kFiles.size()]);
            ASSERT_TRUE(answers.WaitFor(c.files)) << c.helper;
            if (c.helper == kHelper) {
                EXPECT_EQ(helpers.size(), 2u);
                EXPECT_EQ(Helpers("korvella-probe.exe"), helpers);
            }
        }
        for (uint32_t t = 0; t < c.files; ++t)
            EXPECT_EQ(answers.Of(t), c.expected[t % kFiles.size()]) << c.helper << " " << t;
    }
    EXPECT_TRUE(NoHelperLeft("korvella-probe.exe"));
    EXPECT_TRUE(NoHelperLeft("fake_encoder.exe"));
}

// Damaged files that send the library into an endless loop (found by tests/fixtures/find-looping)
// read as unreadable once their helpers have run beyond the limit; the good files around them
// get the library's answers.
TEST(ProbePool, AFileThatLoopsTheLibraryCostsOnlyItself) {
    const LimitForTheTest limit("5000");
    std::vector<std::string> files;
    for (const std::string& looping : kLooping) {
        files.push_back(TestData("clip20.flv"));
        files.push_back(TestData(looping));
    }
    files.push_back(TestData("tags.flv"));
    Answers answers;
    {
        ProbePool pool(2, answers.Collect(), kHelper);
        for (uint32_t t = 0; t < files.size(); ++t) pool.Add(t, files[t]);
        ASSERT_TRUE(answers.WaitFor(files.size(), 300000));
    }
    const ProbeAnswer clip = ProbedHere(files[0]);
    ASSERT_EQ(clip.videoCodec, "Sorenson Spark");
    for (uint32_t t = 0; t + 1 < files.size(); ++t)
        EXPECT_EQ(answers.Of(t), t % 2 == 0 ? clip : ProbeAnswer{}) << files[t];
    EXPECT_EQ(answers.Of(files.size() - 1), ProbedHere(files.back()));
    EXPECT_TRUE(NoHelperLeft("korvella-probe.exe"));
}

// A file that hangs its helper beyond the limit, or makes it die, goes to a new helper once more
// and then reads as unreadable; the files before and after it get their helpers' answers, also
// when the very first file of a fresh pool kills every helper it is given to. Nothing is probed
// in this process.
TEST(ProbePool, AFileThatHangsOrKillsItsHelperCostsOnlyThatFile) {
    const LimitForTheTest limit("1500");
    const std::string hang = TestData("probe-pool-hang"), crash = TestData("probe-pool-crash");
    const std::vector<std::string> cases[] = {
        {crash, "a", "b"},
        {"a", "b", crash, "c", "d"},
        {"a", hang, "b", "c", crash, "d", "e"},
    };
    for (const std::vector<std::string>& files : cases) {
        DeleteFileA((hang + ".seen").c_str());
        Answers answers;
        {
            ProbePool pool(1, answers.Collect(), TestTool("fake_probe.exe"));
            for (uint32_t t = 0; t < files.size(); ++t) pool.Add(t, files[t]);
            ASSERT_TRUE(answers.WaitFor(files.size()));
        }
        for (uint32_t t = 0; t < files.size(); ++t)
            EXPECT_EQ(answers.Of(t), files[t] == hang || files[t] == crash ? ProbeAnswer{} : FakeAnswer(files[t]))
                << files[t];
    }
    EXPECT_TRUE(NoHelperLeft("fake_probe.exe"));
    DeleteFileA((hang + ".seen").c_str());
}

// While the helper that follows one that died is slow to start (as starting a process can be
// under Wine; here its start is held up), the files wait for it: none is probed in this process.
// A pool that goes meanwhile does not wait for that start.
TEST(ProbePool, FilesWaitForAHelperThatIsSlowToStart) {
    const std::vector<std::string> files = {TestData("probe-pool-crash"), TestData("clip20.flv"), TestData("tags.flv")};
    Answers answers;
    {
        ProbePool pool(1, answers.Collect(), TestTool("fake_probe.exe"));
        {
            const std::lock_guard<std::mutex> startsHeldUp(korvella::engine::ChildStartLock());
            for (uint32_t t = 0; t < files.size(); ++t) pool.Add(t, files[t]);
            ASSERT_TRUE(NoHelperLeft("fake_probe.exe"));  // the first helper died on the first file
            EXPECT_FALSE(answers.WaitFor(1, 5000));
        }
        ASSERT_TRUE(answers.WaitFor(files.size()));
    }
    for (uint32_t t = 0; t < files.size(); ++t)
        EXPECT_EQ(answers.Of(t), t == 0 ? ProbeAnswer{} : FakeAnswer(files[t])) << files[t];

    std::optional<ProbePool> going(std::in_place, 1, answers.Collect(), TestTool("fake_probe.exe"));
    {
        const std::lock_guard<std::mutex> startsHeldUp(korvella::engine::ChildStartLock());
        going->Add(0, TestData("probe-pool-crash"));
        EXPECT_TRUE(NoHelperLeft("fake_probe.exe"));
        EXPECT_TRUE(GoesWhileThisWaits(going));
    }
    EXPECT_TRUE(NoHelperLeft("fake_probe.exe"));
}

// A pool that goes while its helper hangs on a file (well within the limit) ends and leaves no
// helper behind; nothing is answered any more.
TEST(ProbePool, APoolThatGoesDoesNotWaitForAHangingHelper) {
    const LimitForTheTest limit("600000");
    const std::string hang = TestData("probe-pool-hang"), seen = hang + ".seen";
    DeleteFileA(seen.c_str());
    Answers answers;
    std::optional<ProbePool> pool(std::in_place, 1, answers.Collect(), TestTool("fake_probe.exe"));
    pool->Add(0, hang);
    pool->Add(1, "after");
    for (int i = 0; i < 3000 && GetFileAttributesA(seen.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    ASSERT_NE(GetFileAttributesA(seen.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(GoesWhileThisWaits(pool));
    EXPECT_EQ(answers.Count(), 0u);
    EXPECT_TRUE(NoHelperLeft("fake_probe.exe"));
    DeleteFileA(seen.c_str());
}
