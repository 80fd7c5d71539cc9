// End-to-end: tags through the real korvella.exe, probe and encoder. Each run converts tagged and
// untagged sources into one format; tags_outputs.py then reads the files back with mutagen. The
// tagged source is an FLV with H.264 video whose onMetaData holds a Japanese title, an artist, an
// album and a year; own_cover_mp4.flv is an MP4 with a picture of its own under an .flv name.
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

struct TagRun {
    const char* folder;
    DWORD codec;
    DWORD cover;
    Strings sources;  // under the test data
    Strings files;    // the outputs, in the sources' order
};

void Convert(const TagRun& run) {
    SCOPED_TRACE(run.folder);
    const std::string out = EmptyFolder(std::string("e2e\\tags\\") + run.folder);
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("codec", run.codec);
    Settings::Set("cover", run.cover);
    Settings::Set("askoverwrite", 0);
    Settings::Set("continueonerror", 1);
    std::string arguments;
    for (const std::string& source : run.sources) arguments += " \"" + TestData(source) + "\"";
    Program program(arguments);
    ASSERT_TRUE(program.Main());
    const int rows = static_cast<int>(run.sources.size());
    ASSERT_TRUE(Wait([&] { return program.Rows() == rows; }));
    program.Command(IDM_CONVERT);
    const Strings done(run.sources.size(), "Done!");
    ASSERT_TRUE(Wait([&] { return program.Statuses() == done; }, 180000)) << program.Cell(0, 4);
    for (const std::string& file : run.files) EXPECT_TRUE(Exists(out + "\\" + file)) << file;
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
    // The settings stay as they were: tags on, the cover as set.
    EXPECT_EQ(Settings::Number("tags"), 1u);
    EXPECT_EQ(Settings::Number("cover"), run.cover);
}

}  // namespace

TEST(TagsEndToEnd, EveryFormatCarriesTheSourcesTagsAndACoverWhenAsked) {
    const TagRun runs[] = {
        {"mp3", 0, 0,
         {"tags\\tagged.flv", "tags\\onmetadata.flv", "tags\\Daft Band - Night Drive.flv",
          "tags\\Кино - 夜のドライブ 🚗.flv", "clip20.flv"},
         {"tagged.mp3", "onmetadata.mp3", "Daft Band - Night Drive.mp3", "Кино - 夜のドライブ 🚗.mp3", "clip20.mp3"}},
        {"m4a", 2, 0, {"tags\\tagged.flv"}, {"tagged.m4a"}},
        {"flac", 4, 0, {"tags\\tagged.flv"}, {"tagged.flac"}},
        {"opus", 3, 0, {"tags\\tagged.flv"}, {"tagged.opus"}},
        {"cover-mp3", 0, 1,
         {"tags\\tagged.flv", "audio_only.flv", "tags\\own_cover_mp4.flv"},
         {"tagged.mp3", "audio_only.mp3", "own_cover_mp4.mp3"}},
        {"cover-m4a", 2, 1, {"tags\\tagged.flv"}, {"tagged.m4a"}},
        {"cover-flac", 4, 1, {"tags\\tagged.flv"}, {"tagged.flac"}},
    };
    for (const TagRun& run : runs) Convert(run);
}
