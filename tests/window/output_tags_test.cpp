#include "window/output_tags.h"

#include <gtest/gtest.h>

using namespace korvella;
using namespace korvella::window;

namespace {

settings::config Defaults() { return settings::DefaultSettings({"E:\\Apps\\Conv\\", "D:\\Music"}); }

media::SourceTags Titled(std::string title, std::string artist = "") {
    media::SourceTags tags;
    tags.title = std::move(title);
    tags.artist = std::move(artist);
    return tags;
}

}  // namespace

TEST(OutputTags, FileNameGivesArtistAndTitle) {
    const struct { const char* source; const char* artist; const char* title; } cases[] = {
        {"D:\\Video\\Daft Band - Night Drive.flv", "Daft Band", "Night Drive"},
        {"D:\\Video\\Daft Band \xE2\x80\x93 Night Drive.flv", "Daft Band", "Night Drive"},  // en dash
        {"D:\\Video\\Daft Band \xE2\x80\x94 Night Drive.flv", "Daft Band", "Night Drive"},  // em dash
        {"D:\\Video\\Кино - Группа крови.mp4", "Кино", "Группа крови"},
        // Only the first break divides; the rest belongs to the title.
        {"D:\\Video\\A - B - C.flv", "A", "B - C"},
        // No break with blanks around: a title only.
        {"D:\\Video\\night-drive.flv", "", "night-drive"},
        {"D:\\Video\\Up-Tempo -Mix.flv", "", "Up-Tempo -Mix"},
        {"D:\\Video\\夜のドライブ 🚗.flv", "", "夜のドライブ 🚗"},
        // A side left empty is no artist.
        {"D:\\Video\\ - Night Drive.flv", "", "- Night Drive"},
        {"clip", "", "clip"},
    };
    for (const auto& k : cases) {
        const NameTags named = TagsFromFileName(k.source);
        EXPECT_EQ(named.artist, k.artist) << k.source;
        EXPECT_EQ(named.title, k.title) << k.source;
    }
}

TEST(OutputTags, FileNameFillsOnlyWhatTheSourceLacks) {
    const char* source = "D:\\Video\\Daft Band - Night Drive.flv";
    const struct {
        bool nametags;
        std::optional<media::SourceTags> probed;
        const char* artist;
        const char* title;
    } cases[] = {
        {true, std::nullopt, "Daft Band", "Night Drive"},     // no probe answer: the name alone
        {true, media::SourceTags{}, "Daft Band", "Night Drive"},
        {true, Titled("Real Title"), "", "Real Title"},       // a title of its own: the name gives nothing
        {true, Titled("", "Someone Else"), "Someone Else", "Daft Band - Night Drive"},
        {true, Titled("", "Daft Band"), "Daft Band", "Night Drive"},
        {true, Titled("  "), "Daft Band", "Night Drive"},     // blanks are no title
        {false, media::SourceTags{}, "", ""},
        {false, Titled("Real Title", "Real Artist"), "Real Artist", "Real Title"},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.nametags = k.nametags;
        const media::SourceTags tags = OutputTags(c, k.probed, source);
        EXPECT_EQ(tags.artist, k.artist) << k.nametags << " " << (k.probed ? k.probed->title : "(none)");
        EXPECT_EQ(tags.title, k.title) << k.nametags << " " << (k.probed ? k.probed->title : "(none)");
    }
}

TEST(OutputTags, DatesKeepTheirYearOrDay) {
    const struct { const char* held; const char* date; } cases[] = {
        {"2024", "2024"},
        {"2024-05-01", "2024-05-01"},
        {"UTC 2024-05-01 10:00:00", "2024-05-01"},
        {"Wed May 01 10:00:00 2024", "2024"},
        {"2024-5-1", "2024"},
        {"20240501", ""},  // eight digits are no year
        {"soon", ""},
        {"", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(TagDate(k.held), k.date) << k.held;
}

TEST(OutputTags, ArgumentsSurviveWindowsQuoting) {
    const struct { const char* text; const char* quoted; } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", "\"C:\\dir\\\\\""},             // backslashes before the closing quote doubled
        {"a\\\"b", "\"a\\\\\\\"b\""},                 // a backslash before a quote doubled, the quote escaped
        {"a\\b", "\"a\\b\""},                         // elsewhere a backslash stays single
        {"夜のドライブ", "\"夜のドライブ\""},
    };
    for (const auto& k : cases) EXPECT_EQ(QuotedArgument(k.text), k.quoted) << k.text;
}

TEST(OutputTags, OptionsWriteOnlyTheNamedTags) {
    settings::config c = Defaults();
    media::SourceTags tags;
    tags.title = "夜のドライブ";
    tags.artist = "Daft \"Band\"";
    tags.album = "Roads";
    tags.date = "UTC 2024-05-01";
    tags.track = "3/12";
    const std::string common = "-map_metadata -1 -fflags +bitexact -metadata \"title=夜のドライブ\" "
                               "-metadata \"artist=Daft \\\"Band\\\"\" -metadata \"album=Roads\" "
                               "-metadata \"date=2024-05-01\" -metadata \"track=3/12\" ";
    EXPECT_EQ(TagOptions(c, tags, "mp3"), common + "-id3v2_version 3 -write_id3v1 1 ");
    EXPECT_EQ(TagOptions(c, tags, "mp3", true), common + "-id3v2_version 3 ");  // copied audio: no ID3v1
    for (const char* extension : {"m4a", "flac", "opus", "ogg", "wav"})
        EXPECT_EQ(TagOptions(c, tags, extension), common) << extension;
    // With no tags at all the source's metadata still stays out.
    EXPECT_EQ(TagOptions(c, {}, "flac"), "-map_metadata -1 -fflags +bitexact ");
    // Off: nothing, so the command lines stay as they were.
    c.tags = false;
    EXPECT_EQ(TagOptions(c, tags, "mp3"), "");
}

TEST(OutputTags, OptionsGoBeforeTheTarget) {
    EXPECT_EQ(WithOptionsBeforeTarget("-vn -acodec copy \"D:\\M\\a.mp3\"", "D:\\M\\a.mp3", "-x 1 "),
              "-vn -acodec copy -x 1 \"D:\\M\\a.mp3\"");
    EXPECT_EQ(WithOptionsBeforeTarget("-vn \"t\"", "t", ""), "-vn \"t\"");
}

TEST(OutputTags, LongTextsAreCutBetweenCharacters) {
    settings::config c = Defaults();
    media::SourceTags tags;
    for (int i = 0; i < 1500; ++i) tags.comment += "ж";  // two bytes each: 3000 in all
    const std::string options = TagOptions(c, tags, "flac");
    const size_t start = options.find("comment=") + 8, end = options.rfind('"');
    const std::string kept = options.substr(start, end - start);
    EXPECT_LE(kept.size(), 2000u);
    EXPECT_GE(kept.size(), 1998u);
    EXPECT_EQ(kept.size() % 2, 0u);  // whole characters only
}

TEST(OutputTags, CoverFromTheVideoOrTheSourcesOwnPicture) {
    const char* source = "D:\\Video\\a -vn b.mp4";
    const std::string fromVideo =
        "-map 1:v:0 -frames:v 1 -c:v mjpeg -q:v 3 "
        "-vf \"scale=w='min(600,iw)':h='min(600,ih)':force_original_aspect_ratio=decrease\" "
        "-disposition:v:0 attached_pic -metadata:s:v:0 \"comment=Cover (front)\" ";
    const std::string ownFirst = "-map 0:v:1 -c:v copy -disposition:v:0 attached_pic "
                                 "-metadata:s:v:0 \"comment=Cover (front)\" ";
    const struct {
        bool cover;
        CoverSource from;
        const char* extension;
        const char* arguments;
        std::string expected;
    } cases[] = {
        // A frame from 10 % into the video, read by a second input that starts there.
        {true, {true, 83450, -1}, "mp3", "-acodec libmp3lame -ab 128k \"D:\\M\\a -vn.mp3\"",
         "-ss 8.345 -i \"D:\\Video\\a -vn b.mp4\" " + fromVideo +
             "-map 0:a:0 -acodec libmp3lame -ab 128k \"D:\\M\\a -vn.mp3\""},
        // Every "-vn" before the target goes, the audio's map stays once.
        {true, {true, 500, -1}, "m4a", "-map 0:a:0 -vn -c:a aac \"t.m4a\"",
         "-ss 0.050 -i \"D:\\Video\\a -vn b.mp4\" " + fromVideo + "-map 0:a:0 -c:a aac \"t.m4a\""},
        {true, {true, 0, -1}, "flac", "-vn -acodec copy \"t.flac\"",
         "-ss 0.000 -i \"D:\\Video\\a -vn b.mp4\" " + fromVideo + "-map 0:a:0 -acodec copy \"t.flac\""},
        // The source's own picture wins over its video, and needs no second input.
        {true, {true, 9000, 1}, "mp3", "-vn -acodec copy \"t.mp3\"", ownFirst + "-map 0:a:0 -acodec copy \"t.mp3\""},
        // No video and no picture, a format without pictures, or the option off: unchanged.
        {true, {false, 9000, -1}, "mp3", "-acodec libmp3lame \"t.mp3\"", "-acodec libmp3lame \"t.mp3\""},
        {true, {true, 9000, -1}, "wav", "-vn -ac 2 \"t.wav\"", "-vn -ac 2 \"t.wav\""},
        {true, {true, 9000, -1}, "opus", "-map 0:a:0 -vn \"t.opus\"", "-map 0:a:0 -vn \"t.opus\""},
        {false, {true, 9000, 1}, "mp3", "-acodec libmp3lame \"t.mp3\"", "-acodec libmp3lame \"t.mp3\""},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.cover = k.cover;
        EXPECT_EQ(WithCover(c, k.from, k.extension, source, k.arguments), k.expected) << k.arguments;
    }
    // Without tags there is no cover either.
    settings::config c = Defaults();
    c.cover = true;
    c.tags = false;
    EXPECT_EQ(WithCover(c, {true, 9000, -1}, "mp3", source, "-vn \"t.mp3\""), "-vn \"t.mp3\"");
}
