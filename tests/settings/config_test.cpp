/*
 * Tests how LoadRecord fills a config from a key store over the defaults for one machine, and how
 * SaveRecord writes every value back. Each test seeds an in-memory MemoryKeyStore with WriteText
 * or WriteInteger, loads it through the Load helper and compares fields or whole records. The
 * firstStart table fixes the names, the order and the stored types that ForEachValue walks and
 * that a first save must write. Further tests cover indexes outside their lists, the cleanup of
 * file-type lists, keys written with only the first 25 values, the job limit and values stored
 * with the wrong type.
 */
#include "settings/config.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <variant>

using namespace korvella::settings;

namespace {
// Program folder (with its trailing backslash) and music folder given to every LoadRecord and
// DefaultSettings call here; the expected path, recent and output values below are these strings.
const PlatformDefaults machine{"C:\\Apps\\Korvella\\", "C:\\Users\\ann\\Music"};

using Stored = MemoryKeyStore::Value;
// The default file-type list as one string. It equals the last firstStart entry and is what the
// filetypes test expects whenever a stored list yields no usable extension.
constexpr const char* kDefaultFileTypesForTest =
    "flv;f4v;mp4;m4v;mov;mkv;webm;avi;wmv;asf;mpg;mpeg;ts;mts;m2ts;3gp;ogv;m4a;aac;mp3;ogg;opus;flac;wma;wav;ac3";
// One expected stored value. The alternative held by the variant (text or integer) is the type the
// save must use, not only the value.
struct Entry {
    const char* name;
    Stored value;
};

// What a first start saves: all 42 values, in the registry's order, with their types: the 22 the
// program has always kept, then the ones added beside them.
const Entry firstStart[] = {
    {"path", std::string("C:\\Apps\\Korvella\\")},
    {"user", std::string("User")},
    {"bitrate", std::string("1394")},
    {"output", std::string("C:\\Users\\ann\\Music")},
    {"recent", std::string("C:\\Apps\\Korvella\\")},
    {"samefolder", 0},
    {"width", -1},
    {"height", -1},
    {"openfolder", 0},
    {"col0", 130},
    {"col1", 160},
    {"col2", 0},
    {"col3", 80},
    {"col4", 80},
    {"codec", 0},
    {"mp3srate", 1},
    {"mp3mode", 1},
    {"mp3bitrate", 5},
    {"wavsrate", 1},
    {"wavmode", 1},
    {"recurse", 0},
    {"askoverwrite", 1},
    {"jobs", 0},
    {"continueonerror", 1},
    {"mp3copy", 1},
    {"m4asrate", 1},
    {"m4amode", 1},
    {"m4abitrate", 3},
    {"opusmode", 1},
    {"opusbitrate", 3},
    {"flaclevel", 5},
    {"flacsrate", 0},
    {"flacmode", 0},
    {"flacbits", 0},
    {"tags", 1},
    {"nametags", 1},
    {"cover", 0},
    {"loudness", 0},
    {"keeptree", 0},
    {"whenexists", 0},
    {"col5", 120},
    {"filetypes", std::string("flv;f4v;mp4;m4v;mov;mkv;webm;avi;wmv;asf;mpg;mpeg;ts;mts;m2ts;3gp;ogv;m4a;aac;mp3;ogg;"
                              "opus;flac;wma;wav;ac3")},
};

// With problems given, the load's reports are handed back for the test to check. Without it, any
// report fails the test. The streamed found.front() is evaluated only when the expectation fails,
// so it never reads an empty list.
config Load(MemoryKeyStore& store, std::vector<std::string>* problems = nullptr) {
    config c;
    auto found = LoadRecord(store, machine, c);
    if (problems) *problems = found;
    else EXPECT_TRUE(found.empty()) << found.front();
    return c;
}

// Comparing the variants checks the alternative as well as the value, so a flag saved as text "1"
// fails here. A failed ASSERT returns only from this helper, and the calling test goes on.
void ExpectStored(const MemoryKeyStore& store, const char* name, const Stored& expected) {
    const Stored* v = store.Find(name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(*v, expected) << name;
}
}  // namespace

// Names must match firstStart one to one, which pins both the count (42) and the order in which
// ForEachValue visits the fields.
TEST(Settings, ValuesAreTheRegistryLayoutInOrder) {
    std::vector<std::string> names;
    config c;
    ForEachValue(c, [&](std::string_view name, auto&) { names.emplace_back(name); });
    ASSERT_EQ(names.size(), std::size(firstStart));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], firstStart[i].name);
}

// On an empty store every field comes from DefaultSettings(machine). A save must then write
// exactly the 42 firstStart entries with their types.
TEST(Settings, FirstStartTakesEveryDefaultAndSavesAllValues) {
    MemoryKeyStore empty;
    config c = Load(empty);
    EXPECT_EQ(c, DefaultSettings(machine));
    EXPECT_EQ(c.output, "C:\\Users\\ann\\Music");
    // The six column widths: col0 to col4 and col5, which comes near the end of the saved list
    // rather than after col4.
    EXPECT_EQ(std::vector<int32_t>(c.col.begin(), c.col.end()), (std::vector<int32_t>{130, 160, 0, 80, 80, 120}));
    EXPECT_TRUE(c.askoverwrite);
    EXPECT_FALSE(c.samefolder || c.recurse || c.openfolder);

    MemoryKeyStore saved;
    EXPECT_TRUE(SaveRecord(saved, c).empty());
    // An equal count plus every name found means the save wrote nothing beyond the table.
    EXPECT_EQ(saved.Size(), std::size(firstStart));
    for (const Entry& e : firstStart) ExpectStored(saved, e.name, e.value);
}

// Nearly every field is moved off its default, so a field that is dropped or swapped on save or
// load breaks the equality. The empty bitrate shows that an empty text is kept as saved.
TEST(Settings, SavedRecordLoadsBackUnchanged) {
    config c = DefaultSettings(machine);
    c.path = "D:\\Elsewhere\\";
    c.user = "Ann";
    c.bitrate = "";
    c.output = "E:\\Out";
    c.recent = "F:\\Clips\\";
    c.samefolder = c.openfolder = c.recurse = true;
    c.askoverwrite = false;
    c.width = 812;
    c.height = 533;
    c.col = {1, 2, 3, 4, 5, 6};
    c.codec = 1;
    c.mp3srate = 6;
    c.mp3mode = 0;
    c.mp3bitrate = 13;
    c.wavsrate = 0;
    c.wavmode = 0;
    c.jobs = 16;
    c.continueonerror = true;
    c.mp3copy = false;
    c.m4asrate = 6;
    c.m4amode = 0;
    c.m4abitrate = 7;
    c.opusmode = 0;
    c.opusbitrate = 7;
    c.flaclevel = 8;
    c.flacsrate = 7;
    c.flacmode = 2;
    c.flacbits = 1;
    c.filetypes = "flv;mp4";
    MemoryKeyStore store;
    // ASSERT stops the test here, so a failed save is not followed by a load that compares against
    // a partly written store.
    ASSERT_TRUE(SaveRecord(store, c).empty());
    EXPECT_EQ(Load(store), c);
}

// Stored values are used without checks. A differently cased name still matches, an empty user and
// a non-numeric bitrate are kept, and any nonzero integer (5, -1) reads as true for a flag.
TEST(Settings, StoredValuesAreTakenAsStored) {
    MemoryKeyStore store;
    store.WriteText("Path", "D:\\Other\\");  // names compare without regard to case
    store.WriteText("user", "");
    store.WriteText("bitrate", "not a number");
    store.WriteInteger("samefolder", 5);
    store.WriteInteger("recurse", -1);
    store.WriteInteger("askoverwrite", 0);
    store.WriteInteger("width", -1);
    store.WriteInteger("height", 700);
    store.WriteInteger("col2", 99);
    config c = Load(store);
    EXPECT_EQ(c.path, "D:\\Other\\");
    EXPECT_EQ(c.recent, "D:\\Other\\");  // `recent` follows the stored `path`
    EXPECT_EQ(c.user, "");
    EXPECT_EQ(c.bitrate, "not a number");
    EXPECT_TRUE(c.samefolder);
    EXPECT_TRUE(c.recurse);
    EXPECT_FALSE(c.askoverwrite);
    EXPECT_EQ(c.width, -1);
    EXPECT_EQ(c.height, 700);
    EXPECT_EQ(c.col[2], 99);

    MemoryKeyStore saved;
    // The save's report is not checked here; only three saved values are.
    SaveRecord(saved, c);
    ExpectStored(saved, "samefolder", 1);  // flags go back as 0 or 1
    ExpectStored(saved, "recurse", 1);
    ExpectStored(saved, "bitrate", std::string("not a number"));
}

// An index stored outside its list loads as that field's default. For example, codec keeps 1 and
// 5, but 6 and -1 load as 0; mp3bitrate keeps 13, but 14 and INT32_MIN load as 5. Each row gives
// the name, the stored number, the field and the expected value.
TEST(Settings, IndexOutsideItsListFallsBackToTheDefault) {
    struct Case {
        const char* name;
        int32_t stored;
        // A pointer to member lets one loop read a different int32_t field for each row through
        // c.*k.field.
        int32_t config::*field;
        int32_t expected;
    } cases[] = {
        {"codec", 1, &config::codec, 1},           {"codec", 5, &config::codec, 5},
        {"codec", 6, &config::codec, 0},
        {"codec", -1, &config::codec, 0},          {"mp3srate", 6, &config::mp3srate, 6},
        {"mp3srate", 7, &config::mp3srate, 1},     {"wavsrate", 0, &config::wavsrate, 0},
        {"wavsrate", 100, &config::wavsrate, 1},   {"mp3mode", 2, &config::mp3mode, 1},
        {"wavmode", -5, &config::wavmode, 1},      {"wavmode", 0, &config::wavmode, 0},
        {"mp3bitrate", 13, &config::mp3bitrate, 13}, {"mp3bitrate", 14, &config::mp3bitrate, 5},
        {"mp3bitrate", INT32_MIN, &config::mp3bitrate, 5},
        {"jobs", 16, &config::jobs, 16},           {"jobs", 17, &config::jobs, 0},
        {"jobs", -1, &config::jobs, 0},
        {"m4asrate", 7, &config::m4asrate, 1},     {"m4amode", 2, &config::m4amode, 1},
        {"m4abitrate", 7, &config::m4abitrate, 7}, {"m4abitrate", 8, &config::m4abitrate, 3},
        {"opusmode", -1, &config::opusmode, 1},    {"opusbitrate", 8, &config::opusbitrate, 3},
        {"flaclevel", 0, &config::flaclevel, 0},   {"flaclevel", 9, &config::flaclevel, 5},
        {"flaclevel", -1, &config::flaclevel, 5},  {"flacsrate", 7, &config::flacsrate, 7},
        {"flacsrate", 8, &config::flacsrate, 0},   {"flacmode", 3, &config::flacmode, 0},
        {"flacbits", 2, &config::flacbits, 0},
        {"loudness", 3, &config::loudness, 3},     {"loudness", 4, &config::loudness, 0},
        {"loudness", -1, &config::loudness, 0},    {"whenexists", 2, &config::whenexists, 2},
        {"whenexists", 3, &config::whenexists, 0}, {"whenexists", -2, &config::whenexists, 0},
    };
    // A fresh store for each row, so only that one value differs from the defaults.
    for (const Case& k : cases) {
        MemoryKeyStore store;
        store.WriteInteger(k.name, k.stored);
        config c = Load(store);
        EXPECT_EQ(c.*k.field, k.expected) << k.name << " stored as " << k.stored;
    }
}

// A list of file types is kept in its plain form; one that names no usable extension is the
// default list.
TEST(Settings, FileTypesAreKeptPlainAndFallBackWhenEmptyOrGarbage) {
    // Worked rows. In the second row, blanks, "*." and "." prefixes are removed, case is lowered,
    // commas and semicolons both separate entries, and empty entries and the repeated mp4 are
    // dropped, giving "mp4;mkv;flv" in first-seen order. In the third row, the entries with a
    // wildcard, with path characters and the long one are dropped. A list left with nothing takes
    // the default.
    const struct { const char* stored; const char* loaded; } cases[] = {
        {"flv", "flv"},
        {" *.MP4, .mkv;;flv;mp4 ", "mp4;mkv;flv"},
        {"mp4;f*v;../x;averyveryverylongextension", "mp4"},
        {"", kDefaultFileTypesForTest},
        {";;; ,", kDefaultFileTypesForTest},
        {"\\server\*", kDefaultFileTypesForTest},
    };
    for (const auto& k : cases) {
        MemoryKeyStore store;
        store.WriteText("filetypes", k.stored);
        EXPECT_EQ(Load(store).filetypes, k.loaded) << k.stored;
    }
}

// A key an older Korvella wrote (the 25 values it knew) reads as it did there, and the values
// it did not know take their defaults.
TEST(Settings, AnOlderProgramsValuesReadAsBefore) {
    // Only the first 25 values in ForEachValue order are written, the way a key with fewer values
    // would hold them. codec, wavsrate and mp3copy differ from the defaults, so the load must take
    // them from the store.
    MemoryKeyStore store;
    config older = DefaultSettings(machine);
    older.codec = 1;
    older.wavsrate = 6;
    older.mp3copy = false;
    int written = 0;
    ForEachValue(older, [&](std::string_view name, const auto& field) {
        // written counts the visits, so everything after the 25th field (mp3copy) is skipped.
        // m4abitrate, flaclevel and the other later values must therefore come from the defaults.
        if (written++ >= 25) return;
        using Field = std::remove_cvref_t<decltype(field)>;
        // Texts go through WriteText. Flags and numbers go as 32-bit integers, so a bool is
        // written as 0 or 1.
        if constexpr (std::is_same_v<Field, std::string>) store.WriteText(name, field);
        else store.WriteInteger(name, static_cast<int32_t>(field));
    });
    ASSERT_EQ(store.Size(), 25u);
    const config c = Load(store);
    EXPECT_EQ(c, older);
    EXPECT_EQ(c.m4abitrate, 3);
    EXPECT_EQ(c.flaclevel, 5);
}

// jobs 0 means one job per processor; either way the limit is kept within 1 to 16. For example, 0
// on 64 processors gives 16, 0 on 0 gives 1, 17 gives 16, -2 gives 1, and 3 on 2 processors stays
// 3 because a set value is not capped by the processor count.
TEST(Settings, JobLimitIsTheSettingOrOnePerProcessorWithinOneToSixteen) {
    const struct { int32_t jobs, processors, limit; } cases[] = {
        {0, 4, 4}, {0, 1, 1}, {0, 64, 16}, {0, 0, 1},  // automatic
        {1, 8, 1}, {3, 2, 3}, {16, 2, 16}, {17, 2, 16}, {-2, 4, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobLimit(c.jobs, c.processors), c.limit) << c.jobs << " on " << c.processors;
}

// codec is stored as text and recent as an integer. Each takes its default, and the values around
// them still load.
TEST(Settings, ValueOfTheWrongTypeIsReportedOnceAndTheRestStillLoads) {
    MemoryKeyStore store;
    store.WriteText("codec", "1");
    store.WriteInteger("recent", 7);
    store.WriteInteger("wavmode", 0);
    store.WriteText("user", "Ann");
    std::vector<std::string> problems;
    config c = Load(store, &problems);
    // The reports follow the record's order (recent before codec), not the order the values were
    // written.
    EXPECT_EQ(problems, (std::vector<std::string>{"Invalid data type for 'recent'",
                                                  "Invalid data type for 'codec'"}));
    EXPECT_EQ(c.codec, 0);
    // path is not stored, so recent falls back to the machine's program folder.
    EXPECT_EQ(c.recent, machine.programFolder);
    EXPECT_EQ(c.wavmode, 0);
    EXPECT_EQ(c.user, "Ann");

    // Saved back with the right types, the next load has nothing to report.
    ASSERT_TRUE(SaveRecord(store, c).empty());
    // The save replaces the wrongly typed entries in the same store, so the reload reports
    // nothing.
    ExpectStored(store, "codec", 0);
    ExpectStored(store, "recent", machine.programFolder);
    EXPECT_EQ(Load(store), c);
}
