// The properties report's exact text for a table of probe answers.
#include "media/properties_report.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

using namespace korvella::media;

namespace {
// The fixed head every expected page must start with, byte for byte: the stylesheet and the
// opening of the logo paragraph that the path completes. A change to the report's styling has to
// be copied here.
const std::string style =
    "<html><style>body  { FONT: 76% tahoma,verdana,sans-serif;}#logo {MARGIN: 0px 0px 0px 0px; PADDING: 10px; "
    "BORDER: #dde 4px solid; BACKGROUND: #eee; COLOR: #555; TEXT-ALIGN: center}legend {COLOR: #0099CC; "
    "TEXT-ALIGN: center; FONT: 76% tahoma,verdana,sans-serif; FONT-WEIGHT: bold;}fieldset{MARGIN: 0px 0px 0px "
    "0px; PADDING: 0px 0px 0px 0px; BORDER: #dde 4px solid;}pre {DISPLAY: inline-block; TEXT-ALIGN: left;}"
    "</style><body><p id=logo>";

// The page as it must read, from the texts each line shows (already escaped where needed).
std::string Page(const std::string& path, const std::string& vcodec, const std::string& vrate,
                 const std::string& acodec, const std::string& srate, const std::string& channels,
                 const std::string& arate, const std::string& title, const std::string& copyright,
                 const std::string& genre) {
    return style + path + "</p>" +
           "<fieldset align=\"center\"><legend>Video Stream:</legend><pre>"
           "  Format:           " + vcodec + "\r"
           "  Bitrate:          " + vrate + " kbps</pre></fieldset>"
           "<fieldset align=\"center\"><legend>Audio Stream:</legend><pre>"
           "  Format:           " + acodec + "\r"
           "  Sample Rate:      " + srate + "\r"
           "  Channels:         " + channels + "\r"
           "  Bitrate:          " + arate + " kbps</pre></fieldset>"
           "<fieldset align=\"center\"><legend>Metadata</legend><pre>"
           "  Title:    " + title + "\r"
           "  Copyright:" + copyright + "\r"
           "  Genre:    " + genre + "</pre></fieldset></body></html>";
}
}  // namespace

// Each case pairs the probe's answers with the whole page expected. For example, 300123 bits shows
// as 300 kbps, 64000 as 64, and an empty ReportValues gives empty texts and zeros in every line.
TEST(PropertiesReport, PageForProbeAnswers) {
    // The path is given apart from the values because the report shows it, escaped like the other
    // texts, in the logo paragraph. The text in what is printed only when a case fails.
    struct Case {
        const char* what;
        std::string path;
        ReportValues values;
        std::string expected;
    } cases[] = {
        {"a Flash Video with both streams and a title",
         "C:\\Music\\clip.flv",
         {"Sorenson Spark", 300123.0, "MPEG Audio", 44100, 2, 128000, "Test Tone", "", ""},
         Page("C:\\Music\\clip.flv", "Sorenson Spark", "300", "MPEG Audio", "44100", "2", "128", "Test Tone", "",
              "")},
        {"audio only: empty format, 0 kbps",
         "a.flv",
         {"", 0.0, "MPEG Audio", 22050, 1, 64000, "", "", ""},
         Page("a.flv", "", "0", "MPEG Audio", "22050", "1", "64", "", "", "")},
        {"a file the probe could not read",
         "Z:\\nothing.flv",
         {},
         Page("Z:\\nothing.flv", "", "0", "", "0", "0", "0", "", "", "")},
        {"all three tags",
         "t.flv",
         {"VP6", 512000.0, "AAC", 48000, 6, 192000, "Night Drive", "(c) Korvella Tests", "Synthwave"},
         Page("t.flv", "VP6", "512", "AAC", "48000", "6", "192", "Night Drive", "(c) Korvella Tests", "Synthwave")},
        {"markup in the path and every text is shown as text",
         "C:\\<img src=x onerror=alert(1)>.flv",
         {"A&B", 0.0, "<b>", 0, 0, 0, "\"quoted\"", "R&D <c>", "</pre><script>x</script>"},
         Page("C:\\&lt;img src=x onerror=alert(1)&gt;.flv", "A&amp;B", "0", "&lt;b&gt;", "0", "0", "0",
              "&quot;quoted&quot;", "R&amp;D &lt;c&gt;", "&lt;/pre&gt;&lt;script&gt;x&lt;/script&gt;")},
        {"8-bit (UTF-8) texts pass unchanged",
         "C:\\Mélodie 日本.flv",
         {"", 0.0, "", 0, 0, 0, "Mélodie 日本", "", ""},
         Page("C:\\Mélodie 日本.flv", "", "0", "", "0", "0", "0", "Mélodie 日本", "", "")},
        {"video bit rate: exact halves of a kilobit go to the even neighbour",
         "h.flv",
         {"", 2500.0, "", 0, 0, 2500, "", "", ""},
         Page("h.flv", "", "2", "", "0", "0", "2", "", "", "")},
        {"negative numbers from the probe are printed as they are",
         "n.flv",
         {"", 0.0, "", -1, -2, -3000, "", "", ""},
         Page("n.flv", "", "0", "", "-1", "-2", "-3", "", "", "")},
    };
    // The label follows each failing comparison, and EXPECT keeps going, so one broken case does
    // not hide the others.
    for (const Case& c : cases) EXPECT_EQ(buildreport(c.path, c.values), c.expected) << c.what;
}

TEST(PropertiesReport, MoreTagsFollowInTheirOrderOnlyWhenPresent) {
    ReportValues values{"", 0.0, "", 0, 0, 0, "夜のドライブ", "", "Synthwave"};
    values.artist = "Daft & Band";
    values.date = "2024";
    values.comment = "<i>late</i>";
    const std::string page = buildreport("t.mp4", values);
    const std::string metadata = "<legend>Metadata</legend><pre>"
                                 "  Title:    夜のドライブ\r"
                                 "  Copyright:\r"
                                 "  Genre:    Synthwave\r"
                                 "  Artist:   Daft &amp; Band\r"
                                 "  Date:     2024\r"
                                 "  Comment:  &lt;i&gt;late&lt;/i&gt;</pre></fieldset></body></html>";
    // Guards the subtraction below, which on a shorter page would wrap around in size_t and make
    // substr throw.
    ASSERT_GE(page.size(), metadata.size());
    // Only the tail is compared, so this holds whatever the stream boxes above contain; the page
    // escapes & and < > in the added tags too.
    EXPECT_EQ(page.substr(page.size() - metadata.size()), metadata);
    values.album = "Roads";
    values.albumArtist = "Various";
    values.track = "3/12";
    // With album, album artist and track now set, the plain text puts Album and Album by between
    // Artist and Date, and Track between Date and Comment. Texts are unescaped and lines end in
    // "\r\n".
    const std::string text = buildreporttext("t.mp4", values);
    const std::string lines = "  Genre:    Synthwave\r\n"
                              "  Artist:   Daft & Band\r\n"
                              "  Album:    Roads\r\n"
                              "  Album by: Various\r\n"
                              "  Date:     2024\r\n"
                              "  Track:    3/12\r\n"
                              "  Comment:  <i>late</i>\r\n";
    ASSERT_GE(text.size(), lines.size());
    EXPECT_EQ(text.substr(text.size() - lines.size()), lines);
}

// Kilobits divides by 1000 and sends exact halves to the even neighbour: 2500 gives 2, 3500 and
// 4500 give 4. Anything just off a half goes to the nearest (2500.001 gives 3), and negatives
// mirror positives. NaN, the infinities and ±1e30, whose kilobits do not fit in int64_t, give 0,
// while 1e18 still gives 1e15.
TEST(PropertiesReport, KilobitsRoundHalfToEven) {
    struct Case {
        double bits;
        int64_t expected;
    } cases[] = {
        {2500, 2},     {3500, 4},       {4500, 4},        {2499.999, 2},  {2500.001, 3},
        {409600.5, 410}, {-2500, -2},   {-3500, -4},      {0, 0},         {499, 0},
        {500, 0},      {1500, 2},       {1e18, 1000000000000000},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {1e30, 0},     {-1e30, 0},
    };
    // The bit count is printed with a failure, since several cases differ only there.
    for (const Case& c : cases) EXPECT_EQ(Kilobits(c.bits), c.expected) << c.bits;
    // The caller's rounding mode does not change the result, and is left as it was.
    std::fesetround(FE_UPWARD);
    // Under upward rounding a mode-following conversion would turn 2.5 into 3; getting 2 shows the
    // mode is not used.
    EXPECT_EQ(Kilobits(2500), 2);
    // Kilobits must leave the floating-point environment as the caller set it.
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // Puts back the default mode so later tests in the same process are not run rounding upward.
    std::fesetround(FE_TONEAREST);
}

TEST(PropertiesReport, PlainTextShowsTheSameLinesAligned) {
    // The same values as the page tests, with markup in the title and & in the path, which plain
    // text must show unescaped.
    const ReportValues values{"Sorenson Spark", 300000.0, "MPEG Audio", 44100, 2, 128000, "A <b>&", "(c) Me",
                              "Pop"};
    // The path line, then one empty line before each section, mirroring the page's fieldsets;
    // every line ends in "\r\n".
    EXPECT_EQ(buildreporttext("C:\\x&y.flv", values),
              "C:\\x&y.flv\r\n"
              "\r\n"
              "Video Stream:\r\n"
              "  Format:           Sorenson Spark\r\n"
              "  Bitrate:          300 kbps\r\n"
              "\r\n"
              "Audio Stream:\r\n"
              "  Format:           MPEG Audio\r\n"
              "  Sample Rate:      44100\r\n"
              "  Channels:         2\r\n"
              "  Bitrate:          128 kbps\r\n"
              "\r\n"
              "Metadata\r\n"
              "  Title:    A <b>&\r\n"
              "  Copyright:(c) Me\r\n"
              "  Genre:    Pop\r\n");
}

// A file with several audio streams gets a box for each: its number, whether it is the
// default, its language and title (escaped like every inserted text); one stream keeps its box.
TEST(PropertiesReport, EveryAudioTrackHasABoxOfItsOwn) {
    ReportValues values{"AVC", 500000.0, "AAC", 44100, 2, 128000, "Film", "", ""};
    // The last field marks the default stream. Only the second track has it, so only its legend
    // carries "(default)".
    values.tracks = {{"AAC", "AAC", "LC", "English", "Main", 44100, 2, 128000, false},
                     {"AC-3", "AC-3", "", "German", "<Dub>", 48000, 6, 384000, true}};
    // With two tracks, a box for each replaces the single audio box. The numbers come from each
    // track, not from the top-level audio values, for example 384000 bits shows as 384 kbps.
    const std::string page = buildreport("film.mkv", values);
    const std::string boxes =
        "<fieldset align=\"center\"><legend>Audio Stream 1 of 2:</legend><pre>"
        "  Format:           AAC\r"
        "  Language:         English\r"
        "  Title:            Main\r"
        "  Sample Rate:      44100\r"
        "  Channels:         2\r"
        "  Bitrate:          128 kbps</pre></fieldset>"
        "<fieldset align=\"center\"><legend>Audio Stream 2 of 2 (default):</legend><pre>"
        "  Format:           AC-3\r"
        "  Language:         German\r"
        "  Title:            &lt;Dub&gt;\r"
        "  Sample Rate:      48000\r"
        "  Channels:         6\r"
        "  Bitrate:          384 kbps</pre></fieldset>";
    // find, not equality, because the boxes sit between the video box and the metadata; the whole
    // page is printed on failure.
    EXPECT_NE(page.find(boxes), std::string::npos) << page;
    // The unnumbered legend must be gone once there are several streams.
    EXPECT_EQ(page.find("<legend>Audio Stream:</legend>"), std::string::npos);
    // The plain text numbers its streams the same way but leaves "<Dub>" unescaped.
    const std::string text = buildreporttext("film.mkv", values);
    EXPECT_NE(text.find("Audio Stream 2 of 2 (default):\r\n  Format:           AC-3\r\n  Language:         German\r\n"
                        "  Title:            <Dub>\r\n"),
              std::string::npos)
        << text;

    // One stream: the box of old, whatever the track list says.
    values.tracks.resize(1);
    // After resize(1) only the AAC track is left, and the page goes back to the unnumbered legend
    // with the format line first.
    EXPECT_NE(buildreport("clip.mp4", values).find("<legend>Audio Stream:</legend><pre>  Format:           AAC\r"),
              std::string::npos);
}
