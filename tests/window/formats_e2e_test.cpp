// End-to-end: the output formats beyond MP3 and WAV through the real korvella.exe and the bundled
// encoder, from FLV files with MP3, AAC and PCM audio: each row ends "Done!" with the format's
// file, and the Format column says where the audio was copied. formats_outputs.sh then checks
// the files with Debian's ffprobe and ffmpeg.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using namespace korvella::test;

namespace {

using Strings = std::vector<std::string>;

const Strings kSources = {"clip20.flv", "wild\\aac.flv", "wild\\pcm.flv"};

std::string Arguments() {
    std::string line;
    for (const std::string& source : kSources) line += " \"" + TestData(source) + "\"";
    return line;
}

}  // namespace

TEST(FormatsEndToEnd, EachFormatWritesItsFileAndSaysWhatWasCopied) {
    const struct {
        const char* folder;
        DWORD codec;
        Strings files;   // for clip20 (MP3 audio), aac and pcm
        std::vector<bool> copied;
    } runs[] = {
        // The AAC source (96 kbit/s) fits the default M4A settings and is copied.
        {"m4a", 2, {"clip20.m4a", "aac.m4a", "pcm.m4a"}, {false, true, false}},
        {"opus", 3, {"clip20.opus", "aac.opus", "pcm.opus"}, {false, false, false}},
        {"flac", 4, {"clip20.flac", "aac.flac", "pcm.flac"}, {false, false, false}},
        {"original", 5, {"clip20.mp3", "aac.m4a", "pcm.wav"}, {true, true, true}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.folder);
        const std::string out = EmptyFolder(std::string("e2e\\formats\\") + run.folder);
        Settings::Remove();
        Settings::Set("output", out);
        Settings::Set("codec", run.codec);
        Settings::Set("askoverwrite", 0);
        Settings::Set("continueonerror", 1);
        Program program(Arguments());
        ASSERT_TRUE(program.Main());
        ASSERT_TRUE(Wait([&] { return program.Rows() == 3; }));
        program.Command(IDM_CONVERT);
        ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Done!", "Done!", "Done!"}; }, 180000))
            << program.Cell(0, 4) << " " << program.Cell(1, 4) << " " << program.Cell(2, 4);
        for (int row = 0; row < 3; ++row) {
            EXPECT_TRUE(Exists(out + "\\" + run.files[row])) << run.files[row];
            const std::string format = program.Cell(row, 1);
            const bool says = format.size() > 15 && format.substr(format.size() - 15) == " - audio copied";
            EXPECT_EQ(says, run.copied[row]) << format;
        }
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Exited());
        EXPECT_EQ(Settings::Number("codec"), run.codec);
    }
}
