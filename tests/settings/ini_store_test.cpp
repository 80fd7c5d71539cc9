// The settings file's text: what is read from it, what a save writes into it, and that nothing
// in a damaged file stops the record from loading.
#include "settings/ini_store.h"

#include <gtest/gtest.h>

#include "settings/config.h"

using namespace korvella::settings;

namespace {
// Machine defaults for every load in this file.
const PlatformDefaults machine{"E:\\Korvella\\", "C:\\Users\\ann\\Music"};

// problems is overwritten with the load's reports.
config Loaded(IniKeyStore& store, std::vector<std::string>& problems) {
    config c;
    problems = LoadRecord(store, machine, c);
    return c;
}
}  // namespace

// Values that a line-based file could alter: blanks at both ends, quotes, an empty text, and the
// largest and smallest 32-bit integers.
TEST(IniKeyStore, ARecordSavedIntoTheFileLoadsBackUnchanged) {
    config saved = DefaultSettings(machine);
    saved.output = "D:\\M\xC3\xBCsik\\ out ";  // UTF-8, blanks at both ends
    saved.recent = "\"quoted\"";
    saved.user = "";
    saved.width = -1;
    saved.col[2] = 0x7FFFFFFF;
    // 0x80000000 converted to int32_t gives the most negative 32-bit value.
    saved.height = static_cast<int32_t>(0x80000000u);
    saved.codec = 1;
    saved.recurse = true;

    IniKeyStore first;
    EXPECT_TRUE(SaveRecord(first, saved).empty());
    const std::string text = first.Text();
    // "[Settings]\r\n" is 12 characters; every line ends in CRLF.
    EXPECT_EQ(text.substr(0, 12), "[Settings]\r\n");
    EXPECT_NE(text.find("\r\nwidth=-1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nrecurse=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\npath=E:\\Korvella\\\r\n"), std::string::npos);

    // The text is parsed anew so that nothing held from the save affects the load.
    IniKeyStore second(text);
    std::vector<std::string> problems;
    EXPECT_EQ(Loaded(second, problems), saved);
    EXPECT_TRUE(problems.empty());
    // Saving the same record again changes nothing: every value keeps its one line.
    SaveRecord(second, saved);
    // A second save onto the parsed file gives the same text, so values are rewritten in place,
    // not duplicated or reordered.
    EXPECT_EQ(second.Text(), text);
}

// Only decimal digits with optional blanks and a sign are read. Values from 2147483648 to
// 4294967295 wrap like a DWORD: 4294967295 reads as -1 and 2147483648 as INT32_MIN. Anything
// beyond 32 bits, empty, hexadecimal, fractional or with extra characters throws ERegistryError.
TEST(IniKeyStore, ReadsNumbersAsTheRegistryHoldsThem) {
    struct Case {
        const char* stored;
        std::optional<int32_t> number;  // nullopt: not a number of 32 bits
    } cases[] = {
        {"0", 0},           {" 42 ", 42},           {"+7", 7},        {"-1", -1},
        {"4294967295", -1}, {"2147483648", INT32_MIN}, {"-2147483648", INT32_MIN},
        {"4294967296", {}}, {"-2147483649", {}},    {"99999999999", {}},
        {"", {}},           {"-", {}},              {"12a", {}},      {"0x10", {}},
        {"1 2", {}},        {"1.5", {}},
    };
    for (const Case& c : cases) {
        // Each case is a fresh file with one width line; LF line ends are accepted.
        IniKeyStore store(std::string("[Settings]\nwidth=") + c.stored + "\n");
        if (c.number) {
            EXPECT_EQ(store.ReadInteger("width"), c.number) << c.stored;
        } else {
            EXPECT_THROW(store.ReadInteger("width"), ERegistryError) << c.stored;
        }
    }
}

TEST(IniKeyStore, ADamagedFileLoadsWithDefaultsAndNamesEveryProblem) {
    // Wrong types, a number too large for 32 bits, an index beyond its list, a line cut off,
    // and the good values between them.
    IniKeyStore store(
        "[settings]\r\n"
        "width=wide\r\n"
        "height=99999999999\r\n"
        "codec=7\r\n"
        "MP3BITRATE = 2\r\n"
        "output=C:\\Out\r\n"
        "mp3sra");
    // The parser reports only the unterminated seventh line. The lower-case section header and the
    // blanks around "=" in MP3BITRATE are read without complaint.
    std::vector<std::string> problems = store.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Unreadable line 7 in korvella.ini: 'mp3sra'");

    const config c = Loaded(store, problems);
    // Only wrong types become load reports, and a number too large for 32 bits counts as one.
    // codec=7 is outside its list and falls back without a report.
    EXPECT_EQ(problems, (std::vector<std::string>{"Invalid data type for 'width'", "Invalid data type for 'height'"}));
    const config defaults = DefaultSettings(machine);
    EXPECT_EQ(c.width, defaults.width);
    EXPECT_EQ(c.height, defaults.height);
    EXPECT_EQ(c.codec, defaults.codec);
    EXPECT_EQ(c.mp3srate, defaults.mp3srate);
    EXPECT_EQ(c.mp3bitrate, 2);
    EXPECT_EQ(c.output, "C:\\Out");

    // The save rewrites the values that were wrong and leaves the cut-off line out.
    SaveRecord(store, c);
    IniKeyStore saved(store.Text());
    // The rewritten text has no unreadable line left.
    EXPECT_TRUE(saved.Problems().empty());
    EXPECT_EQ(Loaded(saved, problems), c);
    EXPECT_TRUE(problems.empty());
}

// Only [Settings] is read, so codec in [Other] is invisible to it. On write, an existing key is
// replaced on its own line, and a new key goes after the section's last entry, before the blank
// line. The byte-order mark is gone from the rewritten text.
TEST(IniKeyStore, KeepsCommentsAndOtherSectionsAndReadsOnlyItsOwn) {
    const std::string text =
        "\xEF\xBB\xBF; kept by the packager\r\n"
        "[Other]\r\n"
        "codec=1\r\n"
        "\r\n"
        "[Settings]\r\n"
        "# the output\r\n"
        "output=C:\\Old\r\n"
        "\r\n"
        "[Later]\r\n"
        "x=y\r\n";
    IniKeyStore store(text);
    EXPECT_TRUE(store.Problems().empty());
    EXPECT_EQ(store.ReadInteger("codec"), std::nullopt);
    EXPECT_EQ(store.ReadText("OUTPUT"), "C:\\Old");

    store.WriteText("output", "C:\\New");
    store.WriteInteger("codec", 1);
    EXPECT_EQ(store.Text(),
              "; kept by the packager\r\n"
              "[Other]\r\n"
              "codec=1\r\n"
              "\r\n"
              "[Settings]\r\n"
              "# the output\r\n"
              "output=C:\\New\r\n"
              "codec=1\r\n"
              "\r\n"
              "[Later]\r\n"
              "x=y\r\n");
}

TEST(IniKeyStore, AFileWithoutTheSectionGetsIt) {
    IniKeyStore store("; settings of the portable program\n");
    store.WriteInteger("jobs", 2);
    // The missing section is added after a blank line, and the LF line end is rewritten as CRLF.
    EXPECT_EQ(store.Text(), "; settings of the portable program\r\n\r\n[Settings]\r\njobs=2\r\n");
    EXPECT_EQ(IniKeyStore(store.Text()).ReadInteger("jobs"), 2);
}

TEST(IniKeyStore, ATextWithALineBreakIsNotWritten) {
    IniKeyStore store("[Settings]\nuser=ann\n");
    // A text containing a line break is refused with ERegistryError, and the file is left as it
    // was, so no extra codec line appears.
    EXPECT_THROW(store.WriteText("user", "ann\r\ncodec=1"), ERegistryError);
    EXPECT_EQ(store.ReadText("user"), "ann");
    EXPECT_EQ(store.ReadInteger("codec"), std::nullopt);
}
