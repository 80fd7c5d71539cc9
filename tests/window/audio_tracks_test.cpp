#include "window/audio_tracks.h"

#include <gtest/gtest.h>

using namespace korvella;
using namespace korvella::window;
using media::AudioTrack;
using media::ProbeAnswer;

namespace {

// A film with three audio tracks, the second marked as the default.
const AudioTrack kEnglish{"AAC", "AAC", "LC", "English", "Main", 44100, 2, 128000, false};
const AudioTrack kGerman{"AC-3", "AC-3", "", "German", "", 48000, 6, 384000, true};
const AudioTrack kCommentary{"Vorbis", "Vorbis", "", "", "Commentary", 44100, 1, 0, false};

ProbeAnswer Film(std::vector<AudioTrack> tracks) {
    ProbeAnswer p{"AVC", "AAC", 4000, "AAC", "LC", 44100, 2, 128000, {}, std::move(tracks)};
    return p;
}

settings::config Defaults() {
    settings::config c = settings::DefaultSettings({"E:\\Apps\\Conv\\", "D:\\Music"});
    c.output = "D:\\Music";
    return c;
}

}  // namespace

TEST(AudioTracks, TheDefaultTrackIsTheMarkedOneElseTheFirst) {
    EXPECT_EQ(DefaultTrack({}), 0);
    EXPECT_EQ(DefaultTrack({kEnglish, kCommentary}), 0);
    EXPECT_EQ(DefaultTrack({kEnglish, kGerman, kCommentary}), 1);
    EXPECT_EQ(DefaultTrack({kCommentary, kEnglish, kGerman}), 2);
}

// One track keeps the row's text as it always was; several name the one converted.
TEST(AudioTracks, FormatColumnNamesTheChosenTrackWhenThereAreSeveral) {
    const struct { ProbeAnswer probe; int chosen; const char* text; } cases[] = {
        {Film({}), 0, "AVC/AAC"},
        {Film({kEnglish}), 0, "AVC/AAC"},
        {Film({kEnglish, kGerman, kCommentary}), 0, "AVC / AAC, 1 of 3 tracks: English"},
        {Film({kEnglish, kGerman, kCommentary}), 1, "AVC / AC-3, 2 of 3 tracks: German"},
        {Film({kEnglish, kGerman, kCommentary}), 2, "AVC / Vorbis, 3 of 3 tracks: Commentary"},  // no language: title
        {Film({kEnglish, AudioTrack{"MPEG Audio"}}), 1, "AVC / MPEG Audio, 2 of 2 tracks"},
        {Film({kEnglish, kGerman}), 5, "AVC/AAC"},  // a choice out of range names no track
    };
    for (const auto& k : cases) EXPECT_EQ(FormatText(k.probe, k.chosen), k.text) << k.text;
}

TEST(AudioTracks, MenuEntryNamesNumberLanguageTitleCodecAndChannels) {
    EXPECT_EQ(TrackEntryText(kEnglish, 0), "1: English - Main - AAC, 2 channels");
    EXPECT_EQ(TrackEntryText(kGerman, 1), "2: German - AC-3, 6 channels");
    EXPECT_EQ(TrackEntryText(kCommentary, 2), "3: Commentary - Vorbis, 1 channel");
    EXPECT_EQ(TrackEntryText(AudioTrack{}, 3), "4:");
    EXPECT_EQ(TrackEntryText(AudioTrack{"", "", "", "", "", 0, 2, 0, false}, 0), "1: 2 channels");
}

// The chosen track goes into every command line as -map 0:a:N; a file with one track keeps the
// MP3 and WAV lines of old.
TEST(AudioTracks, TheChosenTrackIsTheOneMappedAndJudgedForTheCopy) {
    const ProbeAnswer film = Film({kEnglish, kGerman, kCommentary});
    const struct { int codec; int chosen; const char* args; } cases[] = {
        {0, 2, "-map 0:a:2 -acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"t\""},
        {0, 0, "-map 0:a:0 -acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"t\""},
        {1, 1, "-map 0:a:1 -vn -ac 2 -ar 44100 \"t\""},
        {2, 1, "-map 0:a:1 -vn -c:a aac -b:a 192k -ac 2 -ar 44100 -movflags +faststart -f ipod \"t\""},
        {3, 2, "-map 0:a:2 -vn -c:a libopus -b:a 128k -ac 2 -ar 48000 -f opus \"t\""},
        {4, 2, "-map 0:a:2 -vn -c:a flac -compression_level 5 -sample_fmt s16 -f flac \"t\""},
        // Original audio: the chosen track's codec decides the container.
        {5, 1, "-map 0:a:1 -vn -c:a copy -f ac3 \"t\""},
        {5, 2, "-map 0:a:2 -vn -c:a copy -f ogg \"t\""},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.codec = k.codec;
        EXPECT_EQ(RowArguments(c, ChosenAudio(film, k.chosen), "t"), k.args) << k.codec << " " << k.chosen;
    }
    // One track: the MP3 and WAV lines stay as they are.
    settings::config c = Defaults();
    EXPECT_EQ(RowArguments(c, ChosenAudio(Film({kEnglish}), 0), "t"), "-acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"t\"");
    c.codec = 1;
    EXPECT_EQ(RowArguments(c, ChosenAudio(Film({kEnglish}), 0), "t"), "-vn -ac 2 -ar 44100 \"t\"");

    // The copy is judged on the chosen track: the first fits M4A at 44.1 kHz stereo, the
    // second (AC-3, six channels) does not.
    c.codec = 2;
    c.m4abitrate = 5;  // 128 kbit/s
    EXPECT_EQ(RowArguments(c, ChosenAudio(film, 0), "t"), "-map 0:a:0 -vn -c:a copy -movflags +faststart -f ipod \"t\"");
    EXPECT_EQ(PlanRow(c, ChosenAudio(film, 1)).route, AudioRoute::Encode);
    // An MP3 track that fits is copied with its map.
    c.codec = 0;
    const ProbeAnswer mp3s = Film({AudioTrack{"MPEG Audio", "MPEG Audio", "Layer 3", "", "", 44100, 2, 128000, false},
                                   AudioTrack{"MPEG Audio", "MPEG Audio", "Layer 3", "", "", 44100, 2, 128000, false}});
    EXPECT_EQ(RowArguments(c, ChosenAudio(mp3s, 1), "t"), "-map 0:a:1 -vn -acodec copy \"t\"");
}
