// End-to-end: FLV files as they exist in the wild, converted to MP3 by the real korvella.exe
// with the bundled encoder: every audio codec FLV carries, files from another muxer, a live
// recording without a duration in its metadata, and a video-only file; and taken as Original
// audio, each codec into its own container or into FLAC. probe_real_world.sh then checks each
// output's stream and playing time, and that the copies hold the sources' packets.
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

TEST(RealWorldFlv, EveryAudioCodecConvertsAndAVideoOnlyFileFailsWithoutAFile) {
    // Each must end "Done!". The video-only file comes last: a failed row ends the batch.
    const std::vector<std::string> good = {
        "mp3-22050", "mp3-11025", "gst-mp3-8000", "aac",       "nellymoser", "adpcm", "speex",
        "gst-speex", "pcm",       "pcm-u8",       "gst-mp3",   "live",
    };
    const std::string out = EmptyFolder("e2e\\real-world");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 0);
    std::string arguments;
    for (const std::string& name : good) arguments += "\"" + TestData("wild\\" + name + ".flv") + "\" ";
    arguments += "\"" + TestData("wild\\video-only.flv") + "\"";

    Program program(arguments);
    ASSERT_TRUE(program.Main());
    const int rows = static_cast<int>(good.size()) + 1;
    ASSERT_TRUE(Wait([&] { return program.Rows() == rows; }));
    program.Command(IDM_CONVERT);
    // The first failed row ends the batch; it must be the last one.
    ASSERT_TRUE(Wait(
        [&] {
            const auto statuses = program.Statuses();
            return std::count(statuses.begin(), statuses.end(), "Failed") > 0;
        },
        180000));
    EXPECT_EQ(program.Cell(rows - 1, 4), "Failed");
    EXPECT_EQ(program.Cell(rows - 1, 5), "it has no sound");
    for (int row = 0; row < rows - 1; ++row) {
        EXPECT_EQ(program.Cell(row, 4), "Done!") << good[row];
        EXPECT_TRUE(Exists(out + "\\" + good[row] + ".mp3")) << good[row];
    }
    EXPECT_FALSE(Exists(out + "\\video-only.mp3"));
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

// Original audio: MP3, AAC and PCM are copied into .mp3, .m4a and .wav; Nellymoser, Flash ADPCM
// and Speex have no container of their own and are decoded into FLAC. The Format column says which.
TEST(RealWorldFlv, OriginalAudioKeepsEachCodecInItsOwnContainerOrFlac) {
    const struct { const char* name; const char* ext; bool copied; } files[] = {
        {"mp3-22050", "mp3", true},  {"mp3-11025", "mp3", true}, {"gst-mp3-8000", "mp3", true},
        {"aac", "m4a", true},        {"nellymoser", "flac", false}, {"adpcm", "flac", false},
        {"speex", "flac", false},    {"gst-speex", "flac", false},  {"pcm", "wav", true},
        {"pcm-u8", "wav", true},     {"gst-mp3", "mp3", true},      {"live", "mp3", true},
    };
    const std::string out = EmptyFolder("e2e\\real-world-original");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("codec", 5);
    Settings::Set("askoverwrite", 0);
    Settings::Set("continueonerror", 1);
    std::string arguments;
    for (const auto& file : files) arguments += "\"" + TestData(std::string("wild\\") + file.name + ".flv") + "\" ";

    Program program(arguments);
    ASSERT_TRUE(program.Main());
    const int rows = static_cast<int>(std::size(files));
    ASSERT_TRUE(Wait([&] { return program.Rows() == rows; }));
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait(
        [&] {
            const auto statuses = program.Statuses();
            return std::count(statuses.begin(), statuses.end(), "Done!") + std::count(statuses.begin(), statuses.end(), "Failed") == rows;
        },
        180000));
    for (int row = 0; row < rows; ++row) {
        const auto& file = files[row];
        EXPECT_EQ(program.Cell(row, 4), "Done!") << file.name;
        EXPECT_TRUE(Exists(out + "\\" + file.name + "." + file.ext)) << file.name;
        const std::string format = program.Cell(row, 1);
        const std::string note = file.copied ? " - audio copied" : " - decoded to FLAC";
        EXPECT_TRUE(format.size() > note.size() && format.substr(format.size() - note.size()) == note)
            << file.name << ": " << format;
    }
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}
