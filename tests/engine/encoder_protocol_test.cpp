/*
 * Tests the encoder-protocol helpers against encoder output and small tables. A parameterised
 * suite feeds each case's chunks in order to one OutputParser, checks the position each chunk
 * returns, then checks the duration left after the last chunk. Separate tests bound the bytes the
 * parser carries for a field that never ends, and check that decimals are read with a point under
 * a comma locale. Table tests then pin down text extraction, splitting, rounding, position
 * clamping, the command line and the failure verdict and reason.
 */
#include "engine/encoder_protocol.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace korvella::engine;

namespace {

// One chunk of encoder output and the progress position it must give (nothing = none).
struct Feed {
    std::string chunk;
    // Nothing means this chunk must yield no progress position.
    std::optional<int32_t> position;
};

struct ParseCase {
    const char* name;
    std::vector<Feed> feeds;
    // In tenths of a second: 600 for one minute, 0 when no duration was ever read.
    double durationTenths;  // after the last chunk
};

// Lines as ffmpeg 4.1 prints them (an older encoder a user may place beside the program):
// "\r\n" after header lines, "\r" after each progress line.
const std::string kDuration20s =
    "Input #0, flv, from 'clip.flv':\r\n  Metadata:\r\n    encoder         : Lavf59.27.100\r\n"
    "  Duration: 00:00:20.02, start: 0.000000, bitrate: 187 kb/s\r\n"
    "    Stream #0:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s\r\n";
// Read as 600 tenths. The worked example takes its positions against this duration.
const std::string kOneMinute = "  Duration: 00:01:00.00, start: 0.000000, bitrate: 1 kb/s\r\n";

// Recorded from the bundled encoder (ffmpeg 5.1) converting clip20.flv to MP3, paced by
// "-af arealtime=speed=8" so that it printed several progress lines.
const std::string kRecorded51Header =
    "Input #0, flv, from 'clip20.flv':\r\n  Metadata:\r\n    title           : Test Tone\r\n"
    "    artist          : Korvella Tests\r\n    encoder         : Lavf59.27.100\r\n"
    "  Duration: 00:00:20.03, start: 0.000000, bitrate: 498 kb/s\r\n"
    "  Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\r\n"
    "  Stream #0:1: Video: flv1, yuv420p, 320x240, 300 kb/s, 25 fps, 25 tbr, 1k tbn\r\n"
    "Stream mapping:\r\n  Stream #0:0 -> #0:0 (mp3 (mp3float) -> mp3 (libmp3lame))\r\n"
    "Press [q] to stop, [?] for help\r\nOutput #0, mp3, to 'clip20.mp3':\r\n  Metadata:\r\n"
    "    TIT2            : Test Tone\r\n    TPE1            : Korvella Tests\r\n"
    "    TSSE            : Lavf59.27.100\r\n  Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\r\n"
    "    Metadata:\r\n      encoder         : Lavc59.37.100 libmp3lame\r\n"
    "size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    \r";

// Builds a progress line that ends in "\r" alone, as the encoder overwrites it. The time goes in
// verbatim, so malformed times can be tried.
std::string Progress(const std::string& time) {
    return "size=     256kB time=" + time + " bitrate= 128.5kbits/s speed=32.6x    \r";
}

// The rules these cases fix are listed here. A position is the time's share of the duration, times
// ten, rounded half to even, times ten: of 600 tenths, 33 s is 5.5, which rounds to 6 and gives
// 60, and 70 s gives 120, uncapped. No position comes before a duration is known, for time zero,
// or from a time in the same chunk as a duration. A time waits for the blank that ends it. Markers
// and values cut between chunks are joined. "N/A" keeps the previous duration, and malformed
// durations leave 0.
const ParseCase kParseCases[] = {
    {"WorkedExampleOfOneMinute",
     {{kOneMinute, std::nullopt},
      {Progress("30.00"), 50},
      {Progress("33.00"), 60},   // 5.5 -> 6
      {Progress("45.00"), 80},   // 7.5 -> 8
      {Progress("70.00"), 120}}, // beyond the duration: not limited to 100
     600},
    {"OneHour",
     {{"  Duration: 01:00:00.00, start: 0.000000, bitrate: 1 kb/s\r\n", std::nullopt},
      {Progress("1800.00"), 50}},
     36000},
    {"TimeZeroGivesNothing", {{kOneMinute, std::nullopt}, {Progress("0.00"), std::nullopt}}, 600},
    {"TimeBeforeDurationGivesNothing",
     {{Progress("41.50"), std::nullopt}, {kOneMinute, std::nullopt}, {Progress("30.00"), 50}},
     600},
    {"ChunkWithDurationAndTimeSetsDurationOnly",
     {{kOneMinute + Progress("30.00"), std::nullopt}, {Progress("33.00"), 60}},
     600},
    {"TimeWaitsForItsBlank",
     {{kOneMinute, std::nullopt},
      {"size=     256kB time=30.00", std::nullopt},
      {" bitrate= 128.5kbits/s speed=32.6x    \r", 50},
      {"video:0kB audio:313kB subtitle:0kB\r\n", std::nullopt}},
     600},
    {"HoursMinutesSecondsAsFfmpeg41PrintsThem",
     {{kDuration20s, std::nullopt},
      {"size=     256kB time=00:00:16.32 bitrate= 128.5kbits/s speed=32.6x    \r", 80},
      {"size=     314kB time=00:00:20.03 bitrate= 128.3kbits/s speed=45.9x    \r\n"
       "video:0kB audio:313kB subtitle:0kB other streams:0kB global headers:0kB "
       "muxing overhead: 0.143929%\r\n",
       100}},
     200},
    {"RecordedFromTheBundledFfmpeg51",
     {{kRecorded51Header, std::nullopt},
      {"size=      62kB time=00:00:03.89 bitrate= 129.9kbits/s speed=7.79x    \r", 20},
      {"size=     125kB time=00:00:07.91 bitrate= 128.9kbits/s speed=7.89x    \r", 40},
      {"size=     187kB time=00:00:11.93 bitrate= 128.6kbits/s speed=7.91x    \r", 60},
      {"size=     251kB time=00:00:15.98 bitrate= 128.5kbits/s speed=7.95x    \r", 80},
      {"size=     314kB time=00:00:20.03 bitrate= 128.4kbits/s speed=7.98x    \r\n"
       "video:0kB audio:313kB subtitle:0kB other streams:0kB global headers:0kB "
       "muxing overhead: 0.158571%\r\n",
       100}},
     200},
    {"LongTimesInHoursMinutesSeconds",
     {{"  Duration: 02:00:00.04, start: 0.000000, bitrate: 187 kb/s\r\n", std::nullopt},
      {Progress("01:30:00.00"), 80},  // 7.5 -> 8
      {Progress("02:00:00.00"), 100}},
     72000},
    {"NegativeAndUnreadableTimesGiveNothing",
     {{kDuration20s, std::nullopt},
      {"size=       0kB time=-577014:32:22.77 bitrate=  -0.0kbits/s speed=N/A    \r", std::nullopt},
      {Progress("-1.50"), std::nullopt},
      {Progress("-00:00:05.00"), std::nullopt},
      {Progress("--1:00:00.00"), std::nullopt},  // no double negative
      {Progress("N/A"), std::nullopt},
      {Progress("00:41.50"), std::nullopt},
      {Progress("00:00:1x.00"), std::nullopt},
      {Progress("00:-1:05.00"), std::nullopt},
      {Progress("inf"), std::nullopt},
      {Progress("00:00:05.00"), 20}},  // 2.5 -> 2
     200},
    {"MarkersCutBetweenChunks",
     {{"Input #0, flv, from 'clip.flv':\r\n  Dura", std::nullopt},
      {"tion: 00:00:20.04, start: 0.000000, bitrate: 447 kb/s\r\n", std::nullopt},
      {"size=     128kB ti", std::nullopt},
      {"me=00:00:07.00 bitrate= 209.7kbits/s speed=10x    \r", 40}},  // 3.5 -> 4
     200},
    {"ValuesCutBetweenChunks",
     {{"  Duration: 00:0", std::nullopt},
      {"0:20.04, start: 0.000000\r\n", std::nullopt},
      {"size=     128kB time=00:00:1", std::nullopt},
      {"0.00 bitrate= 209.7kbits/s\r", 50}},
     200},
    {"DurationNotAvailableKeepsThePreviousOne",
     {{kOneMinute, std::nullopt},
      {"  Duration: N/A, start: 0.000000, bitrate: 705 kb/s\r\n", std::nullopt},
      {Progress("30.00"), 50}},
     600},
    {"MalformedDurationsGiveNothing",
     {{"  Duration: N/A, start: 0.000000, bitrate: 705 kb/s\r\n", std::nullopt},
      {Progress("30.00"), std::nullopt},
      {"  Duration: 00:01:00, start: 0.000000\r\n", std::nullopt},   // no fraction
      {"  Duration: 01:00.00, start: 0.000000\r\n", std::nullopt},   // two fields
      {"  Duration: -1:00:00.00, start: 0.000000\r\n", std::nullopt},
      {"  Duration: 99999999999999999999:00:00.00, start\r\n", std::nullopt},  // too big
      {"  Duration 00:01:00.00\r\n", std::nullopt},                  // no marker
      {Progress("30.00"), std::nullopt}},
     0},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class OutputParserTest : public testing::TestWithParam<ParseCase> {};

// One parser lives through all of a case's chunks, so each expected position depends on what
// earlier chunks set.
TEST_P(OutputParserTest, GivesPositionsPerChunk) {
    OutputParser parser;
    for (size_t i = 0; i < GetParam().feeds.size(); ++i) {
        const Feed& feed = GetParam().feeds[i];
        EXPECT_EQ(parser.ParseOutput(feed.chunk), feed.position) << "chunk " << i << ": " << feed.chunk;
    }
    EXPECT_EQ(parser.DurationTenths(), GetParam().durationTenths);
}

// Cases are named by their name field, so each name must be unique and consist only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Output, OutputParserTest, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A marker whose end never comes must not make the parser hold the whole stream.
TEST(OutputParser, FieldThatNeverEndsIsNotHeldWithoutBound) {
    for (const std::string marker : {"time=", "Duration:"}) {
        SCOPED_TRACE(marker);
        OutputParser parser;
        // Opens a field whose end never comes. Then 1024 chunks of 1024 digits, 1 MiB in all,
        // follow, and after each one no position may come and the carry must stay within
        // kMaxCarry.
        parser.ParseOutput("size=     128kB " + marker);
        const std::string digits(1024, '1');
        for (int i = 0; i < 1024; ++i) {  // 1 MiB in chunks the size the worker reads
            EXPECT_FALSE(parser.ParseOutput(digits));
            ASSERT_LE(parser.CarriedBytes(), OutputParser::kMaxCarry);
        }
        // And the parser still reads the fields that come after.
        EXPECT_FALSE(parser.ParseOutput("\r\n" + kOneMinute));
        EXPECT_EQ(parser.DurationTenths(), 600);
        EXPECT_EQ(parser.ParseOutput(Progress("00:00:30.00")), 50);
    }
}

// Switches the C and C++ locales to one that writes decimals with a comma, for one scope.
class CommaLocale {
public:
    // The C locale's name is copied at once, because later setlocale calls may overwrite the
    // string it returns. A default-built std::locale is a copy of the current global C++ locale.
    CommaLocale() : savedC_(std::setlocale(LC_ALL, nullptr)), savedCpp_() {
        // glibc names, then the names the Windows C runtime knows.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "German_Germany.1252",
                                 "German", "de-DE"}) {
            // The first name that both sets and reports "," as its decimal point wins.
            if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",") {
                name_ = name;
                break;
            }
        }
        // With no such locale, the C locale is restored and the name stays empty, so the test
        // skips.
        if (name_.empty()) {
            std::setlocale(LC_ALL, savedC_.c_str());
            return;
        }
        try {  // libstdc++ without named locales (mingw) throws; the C locale alone then.
            std::locale::global(std::locale(name_));
        } catch (const std::runtime_error&) {
        }
    }
    // The C++ locale is restored first, because installing a named global locale also sets the C
    // locale. Restoring the C name last makes the saved C locale win.
    ~CommaLocale() {
        std::locale::global(savedCpp_);
        std::setlocale(LC_ALL, savedC_.c_str());
    }
    const std::string& Name() const { return name_; }

private:
    std::string savedC_;
    std::locale savedCpp_;
    std::string name_;
};

// The duration is 100 tenths. 5.50 s is 5.5, which rounds to 6 and gives 60, whether written as
// seconds or as h:m:s. "5,50" gives nothing, so only a point separates decimals.
TEST(OutputParser, ReadsPointDecimalsUnderACommaLocale) {
    CommaLocale locale;
    if (locale.Name().empty()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    RecordProperty("locale", locale.Name());
    OutputParser parser;
    parser.ParseOutput("  Duration: 00:00:10.00, start: 0.000000\r\n");
    EXPECT_EQ(parser.ParseOutput(Progress("5.50")), 60);  // read as 5 it would give 50
    EXPECT_EQ(parser.ParseOutput(Progress("00:00:05.50")), 60);
    EXPECT_FALSE(parser.ParseOutput(Progress("5,50")));
}

// The first start marker wins, and the end is looked for after it. The result is trimmed of blanks
// and control characters at both ends. "time= 41.50 " gives empty because the end blank follows
// the marker at once, and a missing marker or end also gives empty.
TEST(ExtractBetween, Table) {
    struct Case {
        std::string text, start, end, expected;
    };
    const Case cases[] = {
        {"  Duration: 00:01:00.00, start: 0.0", "Duration:", ",", "00:01:00.00"},
        {"size= 1kB time=41.50 bitrate", "time=", " ", "41.50"},
        {"no marker here, at all", "Duration:", ",", ""},
        {"end only before, Duration: 00:01", "Duration:", ",", ""},
        {"first wins: x=1; x=2;", "x=", ";", "1"},
        {";x=1;", "x=", ";", "1"},  // the end is looked for after the start
        {"[ \t\r\n\x01 a b \x1f]", "[", "]", "a b"},
        {"[\r\n]", "[", "]", ""},
        {"time= 41.50 ", "time=", " ", ""},
        {"", "time=", " ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractBetween(c.text, c.start, c.end), c.expected) << c.text;
    }
}

// n separators give n+1 pieces. Empty pieces are kept, an empty text is one empty piece, and
// nothing is trimmed.
TEST(SplitText, Table) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {""}},
        {"41.50", {"41.50"}},
        {"00:01:02", {"00", "01", "02"}},
        {":", {"", ""}},
        {"a::b:", {"a", "", "b", ""}},
        {" a : b ", {" a ", " b "}},  // pieces are not trimmed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitText(c.text, ':'), c.expected) << c.text;
    }
}

// Halves go to the even neighbour on both sides of zero, so -0.5 gives 0. 1e15 + 0.5 is exact in a
// double and goes to the even 1e15.
TEST(RoundHalfEven, HalvesGoToTheEvenInteger) {
    const std::pair<double, int64_t> cases[] = {
        {0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},   {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {0.0, 0},  {7.0, 7},   {5.4999, 5}, {5.5001, 6}, {-5.6, -6}, {1e15 + 0.5, 1'000'000'000'000'000},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(RoundHalfEven(value), expected) << value;
    }
}

// An overflowing or infinite ratio clamps to 2'147'483'640, the largest multiple of ten an int32
// holds. 0 over 0, and a time too small to round up, give 0.
TEST(ProgressPosition, StaysAMultipleOfTenThatFits) {
    EXPECT_EQ(ProgressPosition(1e300, 1), 2'147'483'640);
    EXPECT_EQ(ProgressPosition(std::numeric_limits<double>::infinity(), 600), 2'147'483'640);
    EXPECT_EQ(ProgressPosition(0, 0), 0);
    EXPECT_EQ(ProgressPosition(1e-9, 600), 0);
}

// The program and source are quoted, -y and -i go between them, and the arguments follow verbatim
// after one blank. Empty arguments leave a trailing blank.
TEST(EncoderCommandLine, FramesPathsAndKeepsArgumentsVerbatim) {
    EXPECT_EQ(EncoderCommandLine(R"(C:\Program Files\Korvella\ffmpeg.exe)", R"(C:\clips\my clip.flv)",
                                 R"(-vn -ar 44100 -ab 128k "C:\out\my clip.mp3")"),
              R"("C:\Program Files\Korvella\ffmpeg.exe" -y -i "C:\clips\my clip.flv" -vn -ar 44100 -ab 128k "C:\out\my clip.mp3")");
    EXPECT_EQ(EncoderCommandLine("ffmpeg.exe", "a.flv", ""), R"("ffmpeg.exe" -y -i "a.flv" )");
}

// Exit code 0 counts as success whatever the output says. Exit code 1 counts as success when the
// last chunk contains the lowercase "output buffer too small". A capital letter, a cut-short
// phrase, other text or a crash code count as failure.
TEST(EncoderFailed, Table) {
    struct Case {
        uint32_t exitCode;
        std::string lastChunk;
        bool failed;
    };
    const Case cases[] = {
        {0, "", false},
        {0, "Conversion failed!\r\n", false},
        {1, "[libmp3lame @ 0292c0c0] output buffer too small\r\n", false},
        {1, "output buffer too small", false},
        {1, "Output buffer too small\r\n", true},  // case matters
        {1, "output buffer too smal", true},
        {1, "", true},
        {1, "missing.flv: No such file or directory\r\n", true},
        {0xC0000005, "Segmentation fault", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncoderFailed(c.exitCode, c.lastChunk), c.failed) << c.exitCode << " " << c.lastChunk;
    }
}

// What a failed encoder said, as the user reads it: the common causes in words, otherwise the last
// line that says something.
TEST(FailureReason, Table) {
    // Known causes map to fixed phrases. Otherwise the reason is the last line that says
    // something, with progress lines and "Conversion failed!" skipped. Output with nothing else
    // gives an empty reason.
    const struct { const char* output; const char* reason; } cases[] = {
        {"Z:\\clips\\x.flv: Invalid data found when processing input\r\n", "not a video or audio file, or damaged"},
        {"[mov,mp4 @ 0x1] moov atom not found\nZ:\\x.mp4: Invalid data found when processing input\n",
         "not a video or audio file, or damaged"},
        {"Output #0, mp3, to 'a.mp3':\r\nOutput file #0 does not contain any stream\r\n", "it has no sound"},
        {"Stream map '0:a:0' matches no streams.\nTo ignore this, add a trailing '?' to the map.\n", "it has no sound"},
        {"size=  512kB time=00:00:31.00 bitrate= 135.3kbits/s\r"
         "[mp3 @ 0x1] Error writing trailer: No space left on device\r\nConversion failed!\r\n",
         "the disk is full"},
        {"Z:\\out\\a.korvella-partial.mp3: Permission denied\r\n", "access denied"},
        {"Decoder (codec dts) not found for input stream #0:1\n", "its sound is in a codec this build cannot decode"},
        {"Z:\\gone.flv: No such file or directory\n", "a file or folder it needs is missing"},
        // Otherwise the encoder's own last word, without the progress and the closing line.
        {"Input #0, flv\r\n[aac @ 0x2] Too many bits per frame requested\r\n"
         "size=   1kB time=00:00:00.50 bitrate=  1.0kbits/s speed=1x\r\nConversion failed!\r\n",
         "[aac @ 0x2] Too many bits per frame requested"},
        {"", ""},
        {"\r\n\r\nConversion failed!\r\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureReason(c.output), c.reason) << c.output;
}

}  // namespace
