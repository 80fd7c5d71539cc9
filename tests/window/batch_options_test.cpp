#include "window/batch_options.h"

#include <gtest/gtest.h>

using namespace korvella;
using namespace korvella::window;

namespace {

settings::config Defaults() {
    settings::config c = settings::DefaultSettings({"E:\\Apps\\Conv\\", "D:\\Music"});
    c.output = "D:\\Music";
    return c;
}

}  // namespace

TEST(BatchOptions, DefaultMp3AndWavOptionTexts) {
    settings::config c = Defaults();
    EXPECT_EQ(EncoderArguments(c, "D:\\Music\\clip.mp3"),
              "-acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"D:\\Music\\clip.mp3\"");
    c.codec = 1;
    EXPECT_EQ(EncoderArguments(c, "D:\\Music\\clip.wav"), "-vn -ac 2 -ar 44100 \"D:\\Music\\clip.wav\"");
}

TEST(BatchOptions, EachIndexSelectsItsTableEntry) {
    const struct { int codec, srate, mode, bitrate; const char* expected; } cases[] = {
        {0, 6, 0, 13, "-acodec libmp3lame -ab 32k -ac 1 -ar 8000 \"t\""},
        {0, 0, 1, 0, "-acodec libmp3lame -ab 320k -ac 2 -ar 48000 \"t\""},
        {0, 3, 1, 7, "-acodec libmp3lame -ab 96k -ac 2 -ar 22050 \"t\""},
        {1, 6, 0, 13, "-vn -ac 1 -ar 8000 \"t\""},
        {1, 0, 1, 0, "-vn -ac 2 -ar 48000 \"t\""},
        // Out-of-range indices (hand-edited registry) fall back to each field's default.
        {0, 7, 2, 14, "-acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"t\""},
        {1, -1, -1, 0, "-vn -ac 2 -ar 44100 \"t\""},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.codec = k.codec;
        c.mp3srate = c.wavsrate = k.srate;
        c.mp3mode = c.wavmode = k.mode;
        c.mp3bitrate = k.bitrate;
        EXPECT_EQ(EncoderArguments(c, "t"), k.expected) << k.codec << " " << k.srate << " " << k.mode;
    }
}

TEST(BatchOptions, WavNamesNeitherCodecNorBitRate) {
    settings::config c = Defaults();
    c.codec = 1;
    const std::string args = EncoderArguments(c, "x.wav");
    EXPECT_EQ(args.find("-acodec"), std::string::npos);
    EXPECT_EQ(args.find("-ab"), std::string::npos);
    EXPECT_NE(args.find("-vn"), std::string::npos);
}

TEST(BatchOptions, TargetInOutputFolderOrBesideSource) {
    const struct { bool same; int codec; const char* source; const char* target; const char* folder; } cases[] = {
        {false, 0, "D:\\Video\\clip.flv", "D:\\Music\\clip.mp3", "D:\\Music"},
        {false, 1, "D:\\Video\\clip.flv", "D:\\Music\\clip.wav", "D:\\Music"},
        {true, 0, "D:\\Video\\clip.flv", "D:\\Video\\clip.mp3", "D:\\Video\\"},
        {true, 1, "D:\\Video\\movie.part1.flv", "D:\\Video\\movie.part1.wav", "D:\\Video\\"},
        {true, 0, "D:\\Video\\noext", "D:\\Video\\noext.mp3", "D:\\Video\\"},
        {false, 0, "D:\\v.d\\noext", "D:\\Music\\noext.mp3", "D:\\Music"},
        // Same folder, a source that already has the output extension: the target is the source.
        {true, 0, "D:\\Video\\song.mp3", "D:\\Video\\song.mp3", "D:\\Video\\"},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.samefolder = k.same;
        c.codec = k.codec;
        EXPECT_EQ(TargetFile(c, k.source), k.target) << k.source;
        EXPECT_EQ(DialogFolder(c, k.source), k.folder) << k.source;
    }
}

// The encoder writes beside the target under a name that keeps its extension; targets that differ
// (the save dialog takes any name) never share a partial name, nor is one the partial of another.
TEST(BatchOptions, PartialNameKeepsTheExtensionAndIsTheTargetsOwn) {
    const struct { const char* target; const char* partial; } cases[] = {
        {"D:\\Music\\clip.mp3", "D:\\Music\\clip.korvella-partial.mp3"},
        {"D:\\Music\\clip.wav", "D:\\Music\\clip.korvella-partial.wav"},
        {"D:\\My.Music\\a.b.mp3", "D:\\My.Music\\a.b.korvella-partial.mp3"},
        {"D:/Music/clip.mp3", "D:/Music/clip.korvella-partial.mp3"},
        {"D:\\Music\\clip", "D:\\Music\\clip.korvella-partial"},
        {"D:\\Music\\clip.korvella-partial", "D:\\Music\\clip.korvella-partial.korvella-partial"},
        {"D:\\Music\\clip.korvella-partial.mp3", "D:\\Music\\clip.korvella-partial.korvella-partial.mp3"},
        {"clip.mp3", "clip.korvella-partial.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(PartialFile(c.target), c.partial) << c.target;
    for (const auto& a : cases)
        for (const auto& b : cases)
            if (std::string(a.target) != b.target) EXPECT_NE(PartialFile(a.target), PartialFile(b.target));
}

TEST(BatchOptions, Mp3AudioThatFitsTheSettingsIsCopied) {
    const SourceAudio fits{"MPEG Audio", "Layer 3", 44100, 2, 128000};
    const struct { const char* what; SourceAudio audio; int codec; bool copy; int bitrate; bool fits; } cases[] = {
        {"fits exactly", fits, 0, true, 5, true},
        {"lower bit rate", {"MPEG Audio", "Layer 3", 44100, 2, 96000}, 0, true, 5, true},
        {"higher bit rate", {"MPEG Audio", "Layer 3", 44100, 2, 160000}, 0, true, 5, false},
        {"bit rate asked lower", fits, 0, true, 7, false},  // 96 kbit/s
        {"bit rate asked higher", fits, 0, true, 0, true},  // 320 kbit/s
        {"unknown bit rate", {"MPEG Audio", "Layer 3", 44100, 2, 0}, 0, true, 5, false},
        {"other rate", {"MPEG Audio", "Layer 3", 22050, 2, 64000}, 0, true, 5, false},
        {"mono", {"MPEG Audio", "Layer 3", 44100, 1, 64000}, 0, true, 5, false},
        {"layer 2", {"MPEG Audio", "Layer 2", 44100, 2, 128000}, 0, true, 5, false},
        {"AAC", {"AAC", "LC", 44100, 2, 128000}, 0, true, 5, false},
        {"no audio", {}, 0, true, 5, false},
        {"setting off", fits, 0, false, 5, false},
        {"WAV output", fits, 1, true, 5, false},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.codec = k.codec;
        c.mp3copy = k.copy;
        c.mp3bitrate = k.bitrate;
        EXPECT_EQ(CopyFits(c, k.audio), k.fits) << k.what;
    }
    settings::config mono = Defaults();
    mono.mp3mode = 0;
    mono.mp3srate = 3;
    EXPECT_TRUE(CopyFits(mono, {"MPEG Audio", "Layer 3", 22050, 1, 64000}));
    EXPECT_EQ(CopyArguments("D:\\Music\\clip.mp3"), "-vn -acodec copy \"D:\\Music\\clip.mp3\"");
}

TEST(BatchOptions, SamePathIgnoresCaseAndSlashKind) {
    EXPECT_TRUE(SamePath("D:\\Video\\Song.MP3", "d:/video/song.mp3"));
    EXPECT_FALSE(SamePath("D:\\Video\\song.mp3", "D:\\Video\\song.mp"));
    EXPECT_FALSE(SamePath("D:\\Video\\song.mp3", "D:\\Music\\song.mp3"));
}
