// End-to-end: today's video and audio files (types/, made by Debian's ffmpeg and GStreamer's
// mp4mux) through the real korvella.exe and the bundled encoder: each converts to MP3, a file
// without audio fails and leaves nothing, the audio track picked in a row's menu is the one
// converted, and the command line and the folder scan take exactly the types of `filetypes`.
// probe_inputs.sh then checks each output's playing time and, for the tracks, its tone.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using korvella::test::EmptyFolder;
using korvella::test::Exists;
using korvella::test::Program;
using korvella::test::Settings;
using korvella::test::TestData;
using korvella::test::Wait;

namespace {

constexpr int kFormatColumn = 1, kPathColumn = 2, kStatusColumn = 4;

// The names of the files a folder holds.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

bool Finished(const Program& program, int rows) {
    const auto statuses = program.Statuses();
    return static_cast<int>(std::count(statuses.begin(), statuses.end(), "Done!") +
                            std::count(statuses.begin(), statuses.end(), "Failed")) == rows;
}

}  // namespace

TEST(InputsEndToEnd, EveryTypeConvertsToMp3AndAFileWithoutAudioLeavesNothing) {
    const std::vector<std::string> good = {
        "h264-aac.mp4",    "gst-mp3.mp4",     "mpeg4-aac.m4v",  "vp8-opus.webm",     "vp8-vorbis.webm",
        "tracks.mkv",      "dts.mkv",         "mpeg4-mp3.avi",  "wmv2-wma.wmv",      "aac-ac3.ts",
        "mpeg1-mp2.mpg",   "alac.mov",        "aac.3gp",        "audio-m4a.m4a",     "audio-aac.aac",
        "audio-ogg.ogg",   "audio-opus.opus", "audio-flac.flac", "audio-wav.wav",    "audio-wma.wma",
        "audio-ac3.ac3",
    };
    const std::string out = EmptyFolder("e2e\\inputs");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 0);
    Settings::Set("continueonerror", 1);
    std::string arguments;
    for (const std::string& name : good) arguments += "\"" + TestData("types\\" + name) + "\" ";
    arguments += "\"" + TestData("types\\no-audio.mp4") + "\"";

    Program program(arguments);
    ASSERT_TRUE(program.Main());
    const int rows = static_cast<int>(good.size()) + 1;
    ASSERT_TRUE(Wait([&] { return program.Rows() == rows; }));
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return Finished(program, rows); }, 300000));
    std::vector<std::string> expected;
    for (int row = 0; row < rows - 1; ++row) {
        const std::string stem = good[row].substr(0, good[row].rfind('.'));
        EXPECT_EQ(program.Cell(row, kStatusColumn), "Done!") << good[row];
        expected.push_back(stem + ".mp3");
    }
    EXPECT_EQ(program.Cell(rows - 1, kStatusColumn), "Failed");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(out), expected);  // nothing of the file without audio, no partial file
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

// A row converts its default track (the MKV's second, German at 550 Hz; the TS's first, AAC at
// 440 Hz) until its menu picks another (the MKV's third at 770 Hz, the TS's AC-3 at 660 Hz); the
// Format column says which.
TEST(InputsEndToEnd, TheAudioTrackPickedInTheRowMenuIsTheOneConverted) {
    const struct { const char* name; int pick; const char* byDefault; const char* picked; } files[] = {
        {"tracks.mkv", 2, "MPEG-4 Visual / AC-3, 2 of 3 tracks: German",
         "MPEG-4 Visual / Vorbis, 3 of 3 tracks: French"},
        {"aac-ac3.ts", 1, "MPEG Video / AAC, 1 of 2 tracks", "MPEG Video / AC-3, 2 of 2 tracks"},
    };
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "picked" : "by default");
        const std::string out = EmptyFolder(pick ? "e2e\\tracks-picked" : "e2e\\tracks-default");
        Settings::Remove();
        Settings::Set("output", out);
        Settings::Set("askoverwrite", 0);
        std::string arguments;
        for (const auto& file : files) arguments += "\"" + TestData(std::string("types\\") + file.name) + "\" ";
        Program program(arguments);
        ASSERT_TRUE(program.Main());
        const int rows = static_cast<int>(std::size(files));
        for (int row = 0; row < rows; ++row) {
            ASSERT_TRUE(Wait([&] { return program.Cell(row, kFormatColumn) == files[row].byDefault; }))
                << program.Cell(row, kFormatColumn);
            if (!pick) continue;
            program.Select(row);
            program.Command(IDM_AUDIOTRACK_FIRST + files[row].pick);
            EXPECT_TRUE(Wait([&] { return program.Cell(row, kFormatColumn) == files[row].picked; }))
                << program.Cell(row, kFormatColumn);
        }
        program.Command(IDM_CONVERT);
        ASSERT_TRUE(Wait([&] { return Finished(program, rows); }, 120000));
        for (int row = 0; row < rows; ++row) EXPECT_EQ(program.Cell(row, kStatusColumn), "Done!") << files[row].name;
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Exited());
    }
}

// The command line and the folder scan take the types the setting lists, in any case, and
// nothing else; without the setting, the default list.
TEST(InputsEndToEnd, CommandLineAndScanTakeExactlyTheListedTypes) {
    const std::string in = EmptyFolder("e2e\\types-in"), folder = EmptyFolder("e2e\\types-in\\scanned");
    const std::vector<std::string> names = {"a.mp4", "b.MKV", "c.flv", "d.webm", "e.txt", "f.mp3"};
    for (const std::string& dir : {in, folder})
        for (const std::string& name : names)
            ASSERT_TRUE(CopyFileA(TestData("types\\h264-aac.mp4").c_str(), (dir + "\\" + name).c_str(), FALSE));
    const struct { const char* filetypes; std::vector<std::string> taken; } cases[] = {
        {"mp4; .mkv", {"a.mp4", "b.MKV"}},
        {"flv", {"c.flv"}},
        {nullptr, {"a.mp4", "b.MKV", "c.flv", "d.webm", "f.mp3"}},  // the default list
        {";;", {"a.mp4", "b.MKV", "c.flv", "d.webm", "f.mp3"}},     // names none: the default list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filetypes ? c.filetypes : "(absent)");
        Settings::Remove();
        Settings::Set("output", EmptyFolder("e2e\\types-out"));
        Settings::Set("askoverwrite", 0);  // the two folders' files share their names
        if (c.filetypes) Settings::Set("filetypes", std::string(c.filetypes));
        // An automated run: its batch starts when the scan has ended, so once every row has ended
        // no more rows can come.
        std::string arguments = "/AUTOMATE ";
        for (const std::string& name : names) arguments += "\"" + in + "\\" + name + "\" ";
        arguments += "\"" + folder + "\"";
        Program program(arguments);
        ASSERT_TRUE(program.Main());
        ASSERT_TRUE(Wait(
            [&] {
                const auto statuses = program.Statuses();
                return !statuses.empty() && std::none_of(statuses.begin(), statuses.end(), [](const std::string& s) {
                    return s == "Ready" || s == "Processing...";
                });
            },
            120000));
        std::vector<std::string> paths;
        for (int row = 0; row < program.Rows(); ++row) paths.push_back(program.Cell(row, kPathColumn));
        std::vector<std::string> expected;
        for (const std::string& name : c.taken) expected.push_back(in + "\\" + name);
        for (const std::string& name : c.taken) expected.push_back(folder + "\\" + name);
        std::sort(paths.begin(), paths.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Exited());
    }
}
