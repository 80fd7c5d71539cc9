// End-to-end: a file that crashes or loops the media probe, dropped on a fresh window as the first
// of several files, costs only its own row: the program stays up, the other rows show what their
// probe answered, and the window closes at once. The program runs from a folder of its own with
// the case's probe program beside it: the stand-in (fake_probe.exe, which crashes on demand and
// answers what no library answers, so that a probe in korvella.exe itself shows) or the real one
// with a damaged file that sends MediaInfo into an endless loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"

using namespace korvella::test;

namespace {

using Strings = std::vector<std::string>;

// korvella.exe in the folder `name` under the test data, with `probe` as its korvella-probe.exe.
std::string ProgramWithProbe(const std::string& name, const std::string& probe) {
    const std::string folder = EmptyFolder(name);
    bool copied = true;
    for (const char* file : {"korvella.exe", "MediaInfo.dll"})
        copied &= CopyFileA(DistFile(file).c_str(), (folder + "\\" + file).c_str(), FALSE) != 0;
    copied &= CopyFileA(probe.c_str(), (folder + "\\korvella-probe.exe").c_str(), FALSE) != 0;
    return copied ? folder + "\\korvella.exe" : std::string();
}

}  // namespace

TEST(ProbeEndToEnd, AFileThatCrashesOrLoopsTheProbeCostsOnlyItsRow) {
    const std::string clip = "Sorenson Spark/MPEG Audio";
    const struct {
        const char* name;
        std::string probe;
        Strings fixtures;  // the first is the bad file
        Strings names;
        Strings formats, durations;  // empty format: the stand-in's answer (the file's path, no audio)
        bool goodRowsFirst;  // the good rows are answered while the bad one still waits
    } cases[] = {
        {"crash", TestTool("fake_probe.exe"), {"clip20.flv", "clip20.flv", "audio_only.flv"},
         {"bad-crash.flv", "good.flv", "other.flv"}, {"/", "", ""}, {"0:00", "0:00", "0:00"}, false},
        {"loop", TestTool("korvella-probe.exe"), {"looping/base-238.mp4", "clip20.flv", "tags.flv"},
         {"looping.flv", "good.flv", "other.flv"}, {"/", clip, clip}, {"0:00", "0:20", "0:02"}, true},
    };
    // The looping file holds its row for two helpers' limits.
    SetEnvironmentVariableA("KORVELLA_PROBE_LIMIT_MS", "15000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = ProgramWithProbe(std::string("probe-e2e\\") + c.name, c.probe);
        ASSERT_FALSE(exe.empty());
        const std::string files = EmptyFolder(std::string("probe-e2e\\") + c.name + "-files");
        std::string arguments;
        for (size_t i = 0; i < c.names.size(); ++i) {
            const std::string path = files + "\\" + c.names[i];
            ASSERT_TRUE(CopyFileA(TestData(c.fixtures[i]).c_str(), path.c_str(), FALSE)) << c.fixtures[i];
            arguments += " \"" + path + "\"";
        }
        Settings::Remove();
        Program program(arguments, "", true, exe);
        ASSERT_TRUE(program.Main());
        ASSERT_EQ(program.Rows(), 3);
        const auto answered = [&](int from) {
            for (int row = from; row < 3; ++row)
                if (program.Cell(row, 1).empty()) return false;
            return true;
        };
        if (c.goodRowsFirst) {
            ASSERT_TRUE(Wait([&] { return answered(1); }));
            EXPECT_EQ(program.Cell(0, 1), "");
        }
        ASSERT_TRUE(Wait([&] { return answered(0); }))
            << program.Cell(0, 1) << " | " << program.Cell(1, 1) << " | " << program.Cell(2, 1);
        for (int row = 0; row < 3; ++row) {
            const std::string format =
                c.formats[row].empty() ? files + "\\" + c.names[row] + "/no sound" : c.formats[row];
            EXPECT_EQ(program.Cell(row, 1), format) << c.names[row];
            EXPECT_EQ(program.Cell(row, 3), c.durations[row]) << c.names[row];
        }
        EXPECT_FALSE(program.Exited(0));
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Exited());
    }
    SetEnvironmentVariableA("KORVELLA_PROBE_LIMIT_MS", nullptr);
}
