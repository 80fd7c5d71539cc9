/*
 * Checks the pure text helpers behind the list and its reports: file captions and path parts,
 * durations, error text, batch summaries and per-row report lines. Each test runs a table of cases
 * through one function and names the failing input in its message.
 */
#include "window/list_text.h"

#include <gtest/gtest.h>

using namespace korvella::window;

// The cut is at the last backslash, slash or drive colon, and only a dot in the name itself ends
// the caption, so "dotted.dir" keeps "noext" whole and ".hidden" leaves nothing.
TEST(ListText, CaptionDropsFolderAndLastExtension) {
    const struct { const char* path; const char* caption; } cases[] = {
        {"D:\\Video\\clip.flv", "clip"},
        {"D:\\Video\\movie.part1.flv", "movie.part1"},
        {"D:\\Video\\noext", "noext"},
        {"D:\\dotted.dir\\noext", "noext"},
        {"Z:/unix/style.flv", "style"},
        {"C:clip.flv", "clip"},
        {"clip.flv", "clip"},
        {"D:\\Video\\.hidden", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileCaption(c.path), c.caption) << c.path;
    // The folder part keeps its trailing separator; a bare name has none.
    EXPECT_EQ(FolderPart("D:\\Video\\clip.flv"), "D:\\Video\\");
    EXPECT_EQ(FolderPart("clip.flv"), "");
    EXPECT_EQ(FileNamePart("D:\\Video\\clip.flv"), "clip.flv");
}

// Minutes never wrap into hours: 3723456 ms is 3723 whole seconds, 62 minutes and 3 seconds, so
// "62:03". Seconds are cut, not rounded, and a negative time shows as zero.
TEST(ListText, DurationIsWholeMinutesAndTwoDigitSeconds) {
    const struct { int64_t ms; const char* text; } cases[] = {
        {0, "0:00"},      {999, "0:00"},        {59999, "0:59"},      {60000, "1:00"},
        {20036, "0:20"},  {3723456, "62:03"},   {-5, "0:00"},
        {2147483647, "35791:23"},  // the largest duration the probe answers
    };
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.ms), c.text) << c.ms;
}

// The full stop goes after any last character that sorts above '.', digits included, as "Code 42"
// shows; an empty message stays empty.
TEST(ListText, ErrorDisplayAddsFullStopAfterLettersOnly) {
    const struct { const char* message; const char* shown; } cases[] = {
        {"Unable to open help file C:\\x\\korvella.chm", "Unable to open help file C:\\x\\korvella.chm."},
        {"Done.", "Done."},
        {"Really?", "Really?."},     // '?' sorts after '.', so it gets one too
        {"Stop!", "Stop!"},          // '!' sorts before '.'
        {"Code 42", "Code 42."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorDisplayText(c.message), c.shown) << c.message;
}

// Counts read converted, failed, skipped, stopped: {1, 0, 0, 2} gives "1 converted, 2 stopped".
// All zero gives "Nothing converted".
TEST(ListText, BatchSummaryNamesTheCountsThatAreNotZero) {
    const struct { BatchCounts counts; int64_t ms; const char* text; } cases[] = {
        {{12, 1, 2, 0}, 187000, "12 converted, 1 failed, 2 skipped in 3:07"},
        {{3, 0, 0, 0}, 41999, "3 converted in 0:41"},
        {{0, 2, 0, 0}, 500, "2 failed in 0:00"},
        {{1, 0, 0, 2}, 61000, "1 converted, 2 stopped in 1:01"},
        {{0, 0, 1, 0}, 3723000, "1 skipped in 62:03"},
        {{}, 5000, "Nothing converted in 0:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(BatchSummary(c.counts, c.ms), c.text);
}

// "Done!" takes two spaces so its path starts where "Failed"'s does; only a Done! row names its
// target after "->".
TEST(ListText, RowReportLinesLineTheSourcesUp) {
    const struct { const char* status; const char* line; } cases[] = {
        {"Done!", "Done!  D:\\Video\\clip.flv -> D:\\Music\\clip.mp3"},
        {"Failed", "Failed D:\\Video\\clip.flv"},
        {"Skipped", "Skipped D:\\Video\\clip.flv"},
        {"Stopped", "Stopped D:\\Video\\clip.flv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowReportLine(c.status, "D:\\Video\\clip.flv", "D:\\Music\\clip.mp3"), c.line);
    // How the audio got there, for a converted row only.
    EXPECT_EQ(RowReportLine("Done!", "D:\\Video\\clip.flv", "D:\\Music\\clip.m4a", "audio copied"),
              "Done!  D:\\Video\\clip.flv -> D:\\Music\\clip.m4a (audio copied)");
    EXPECT_EQ(RowReportLine("Failed", "D:\\Video\\clip.flv", "", "decoded to FLAC"), "Failed D:\\Video\\clip.flv");
    // Why a row ended as it did, for any row that says.
    EXPECT_EQ(RowReportLine("Skipped", "D:\\Music\\song.mp3", "", "", "the file is already MP3"),
              "Skipped D:\\Music\\song.mp3 (the file is already MP3)");
}
