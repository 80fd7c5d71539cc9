// TMediaInfoDll with the real MediaInfo.dll on fixtures made by tests/fixtures/make.
#include "media/MediaInfoDll.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_paths.h"

using korvella::media::TMediaInfoDll;
using korvella::test::TestData;

namespace {
// Every accessor answers "nothing" for a file the library cannot read, without an exception.
void ExpectNothing(const std::string& file) {
    TMediaInfoDll probe(file);
    EXPECT_EQ(probe.VideoCodec(), L"") << file;
    EXPECT_EQ(probe.AudioCodec(0), L"") << file;
    EXPECT_EQ(probe.Duration(), 0) << file;
    EXPECT_EQ(probe.VideoBitRate(), 0) << file;
    EXPECT_EQ(probe.AudioBitRate(0), 0) << file;
    EXPECT_EQ(probe.AudioChannels(0), 0) << file;
    EXPECT_EQ(probe.AudioSamplingRate(0), 0) << file;
    EXPECT_EQ(probe.Title(), L"") << file;
    EXPECT_EQ(probe.Copyright(), L"") << file;
    EXPECT_EQ(probe.Genre(), L"") << file;
}
}  // namespace

TEST(MediaInfoDll, FlashVideoWithVideoAndAudio) {
    TMediaInfoDll probe(TestData("clip20.flv"));
    EXPECT_EQ(probe.VideoCodec(), L"Sorenson Spark");
    EXPECT_EQ(probe.AudioCodec(0), L"MPEG Audio");
    EXPECT_NEAR(probe.Duration(), 20000, 100);  // milliseconds
    EXPECT_EQ(probe.AudioSamplingRate(0), 44100);
    EXPECT_EQ(probe.AudioChannels(0), 2);
    EXPECT_EQ(probe.AudioBitRate(0), 128000);
    EXPECT_NEAR(probe.VideoBitRate(), 300000, 60000);
    EXPECT_EQ(probe.Title(), L"Test Tone");
    // Only one audio stream: the second answers nothing.
    EXPECT_EQ(probe.AudioCodec(1), L"");
    EXPECT_EQ(probe.AudioSamplingRate(1), 0);
    EXPECT_EQ(probe.AudioCodec(-1), L"");
}

TEST(MediaInfoDll, AudioOnlyFlashVideo) {
    TMediaInfoDll probe(TestData("audio_only.flv"));
    EXPECT_EQ(probe.VideoCodec(), L"");
    EXPECT_EQ(probe.VideoBitRate(), 0);
    EXPECT_EQ(probe.AudioCodec(0), L"MPEG Audio");
    EXPECT_EQ(probe.AudioSamplingRate(0), 22050);
    EXPECT_EQ(probe.AudioChannels(0), 1);
    EXPECT_EQ(probe.AudioBitRate(0), 64000);
    EXPECT_NEAR(probe.Duration(), 3000, 100);
    EXPECT_EQ(probe.Title(), L"");
}

// The library names no bit rate for Opus in Ogg or WebM. A file holding that stream alone gives
// its size over its duration: not below the stream's 64 kbit/s, and above it only by the
// container's bytes. Beside a video stream the file's rate says nothing of the audio's.
TEST(MediaInfoDll, AudioBitRateWhereTheLibraryNamesNone) {
    const struct {
        const char* file;
        int32_t least, most;
    } cases[] = {
        {"opus64.opus", 64000, 66000},
        {"opus64.webm", 64000, 68000},
        {"opus160.opus", 160000, 164000},
        {"opus64-video.webm", 0, 0},
    };
    for (const auto& k : cases) {
        TMediaInfoDll probe(TestData(k.file));
        EXPECT_EQ(probe.AudioFormat(0), L"Opus") << k.file;
        EXPECT_GE(probe.AudioBitRate(0), k.least) << k.file;
        EXPECT_LE(probe.AudioBitRate(0), k.most) << k.file;
    }
}

TEST(MediaInfoDll, TagsOfTheContainer) {
    TMediaInfoDll mp3(TestData("tags.mp3"));
    EXPECT_EQ(mp3.Title(), L"Night Drive");
    EXPECT_EQ(mp3.Genre(), L"Synthwave");
    EXPECT_EQ(mp3.Copyright(), L"(c) Korvella Tests");

    // The library reads a Flash Video's title from its metadata, and keeps "genre" and
    // "copyright" there under their own lower-case names.
    TMediaInfoDll flv(TestData("tags.flv"));
    EXPECT_EQ(flv.Title(), L"Night Drive");
    EXPECT_EQ(flv.Genre(), L"Synthwave");
    EXPECT_EQ(flv.Copyright(), L"(c) Korvella Tests");
}

TEST(MediaInfoDll, TagsForTheOutputs) {
    using korvella::media::SourceTags;
    auto tags = [](const char* file) { return TMediaInfoDll(TestData(file)).Tags(0); };

    const SourceTags mp4 = tags("tags\\tagged.mp4");
    EXPECT_EQ(mp4.title, "\xE5\xA4\x9C\xE3\x81\xAE\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x96");  // 夜のドライブ
    EXPECT_EQ(mp4.artist, "Daft Band");
    EXPECT_EQ(mp4.album, "Roads \xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0");  // Roads Ёлка
    EXPECT_NE(mp4.date.find("2024"), std::string::npos) << mp4.date;
    EXPECT_EQ(mp4.picture, -1);

    // A Flash Video's onMetaData: the tags it holds, and none of its technical fields (duration,
    // rates, codec ids, the muxer's "encoder") in any of them.
    const SourceTags flv = tags("tags\\flv_tags.flv");
    EXPECT_EQ(flv.title, "Night Drive");
    EXPECT_EQ(flv.artist, "Daft Band");
    EXPECT_EQ(flv.comment, "Late at night");
    EXPECT_EQ(flv.genre, "Synthwave");
    for (const std::string* field : {&flv.album, &flv.albumArtist, &flv.date, &flv.track})
        EXPECT_EQ(*field, "") << *field;

    // The same tags in a Flash Video with H.264 video, the year among them.
    const SourceTags h264 = tags("tags\\tagged.flv");
    EXPECT_EQ(h264.title, mp4.title);
    EXPECT_EQ(h264.album, mp4.album);
    EXPECT_EQ(h264.date, "2024");

    const SourceTags untagged = tags("tags\\Daft Band - Night Drive.flv");
    EXPECT_EQ(untagged, SourceTags{});

    // A picture of its own: numbered after the real videos, as the encoder numbers it.
    EXPECT_EQ(tags("tags\\own_cover.mp4").picture, 1);
    EXPECT_EQ(tags("tags\\own_cover.mp3").picture, 0);
    EXPECT_EQ(tags("clip20.flv").picture, -1);
}

TEST(MediaInfoDll, TitleOfTheVideoStreamWhenTheContainerHasNone) {
    TMediaInfoDll probe(TestData("video_title.mkv"));
    EXPECT_EQ(probe.Title(), L"Clip");
    EXPECT_NE(probe.VideoCodec(), L"");
    EXPECT_EQ(probe.AudioCodec(0), L"");
}

TEST(MediaInfoDll, TextOutsideTheOldCodePagesArrivesAsUnicode) {
    TMediaInfoDll probe(TestData("title_utf8.mp3"));
    EXPECT_EQ(probe.Title(), L"M\u00e9lodie \u65e5\u672c");
}

TEST(MediaInfoDll, NameOutsideTheOldCodePages) {
    TMediaInfoDll probe(TestData("M\xC3\xA9lodie \xC3\xBCn\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC.flv"));
    EXPECT_EQ(probe.AudioCodec(0), L"MPEG Audio");
    EXPECT_EQ(probe.AudioSamplingRate(0), 22050);
}

// Every audio track with its codec, language, title, channels and default mark; a file with none
// (or none that can be read) has an empty list.
TEST(MediaInfoDll, EveryAudioTrackOfAFile) {
    using korvella::media::AudioTrack;
    const korvella::media::MediaInfoHandle library;
    const auto film = korvella::media::ProbeFile(library, TestData("types\\tracks.mkv"));
    ASSERT_EQ(film.tracks.size(), 3u);
    const struct { const char* codec; const char* language; const char* title; int32_t rate; bool isDefault; } want[] = {
        {"AAC", "English", "Main", 44100, false},
        {"AC-3", "German", "", 48000, true},
        {"Vorbis", "French", "Commentary", 44100, false},
    };
    for (size_t i = 0; i < 3; ++i) {
        const AudioTrack& t = film.tracks[i];
        EXPECT_EQ(t.codec, want[i].codec) << i;
        EXPECT_EQ(t.format, want[i].codec) << i;
        EXPECT_EQ(t.language, want[i].language) << i;
        EXPECT_EQ(t.title, want[i].title) << i;
        EXPECT_EQ(t.samplingRate, want[i].rate) << i;
        EXPECT_EQ(t.channels, 2) << i;
        EXPECT_EQ(t.isDefault, want[i].isDefault) << i;
    }
    // The first track is also the answer's audio, as for every file.
    EXPECT_EQ(film.audioCodec, "AAC");
    EXPECT_EQ(korvella::media::ProbeFile(library, TestData("clip20.flv")).tracks.size(), 1u);
    for (const char* none : {"types\\no-audio.mp4", "not_media.flv", "empty.flv"})
        EXPECT_TRUE(korvella::media::ProbeFile(library, TestData(none)).tracks.empty()) << none;
}

TEST(MediaInfoDll, FilesThatAreNotMediaAnswerNothing) {
    ExpectNothing(TestData("not_media.flv"));
    ExpectNothing(TestData("empty.flv"));
    ExpectNothing(TestData("no such file.flv"));
    ExpectNothing("");
}

TEST(MediaInfoDll, ProbesOpenAtTheSameTimeKeepTheirOwnAnswers) {
    // The library answers into a buffer per object; interleaved questions must not mix.
    TMediaInfoDll video(TestData("clip20.flv"));
    TMediaInfoDll audio(TestData("audio_only.flv"));
    std::wstring a = audio.AudioCodec(0);
    std::wstring v = video.VideoCodec();
    std::wstring t = video.Title();
    EXPECT_EQ(audio.AudioSamplingRate(0), 22050);
    EXPECT_EQ(video.AudioSamplingRate(0), 44100);
    EXPECT_EQ(a, L"MPEG Audio");
    EXPECT_EQ(v, L"Sorenson Spark");
    EXPECT_EQ(t, L"Test Tone");
}
