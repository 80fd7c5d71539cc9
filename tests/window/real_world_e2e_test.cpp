// End-to-end: FLV files as they exist in the wild, converted to MP3 by the real korvella.exe
// with the bundled encoder: every audio codec FLV carries, files from another muxer, a live
// recording without a duration in its metadata, and a video-only file. probe_real_world.sh then
// checks each output's stream and playing time.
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
    for (int row = 0; row < rows - 1; ++row) {
        EXPECT_EQ(program.Cell(row, 4), "Done!") << good[row];
        EXPECT_TRUE(Exists(out + "\\" + good[row] + ".mp3")) << good[row];
    }
    EXPECT_FALSE(Exists(out + "\\video-only.mp3"));
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}
