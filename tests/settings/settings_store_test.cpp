// Loading and saving the settings record through Wine's real registry. The tests run one at a
// time (they share the registry) and delete the settings key before and after each test.
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "settings/registry_store.h"
#include "support/test_paths.h"
#include "win/reg_key.h"

using namespace korvella::settings;
using korvella::win::UniqueKey;

namespace {

// Where this test program runs from, as the environment (not the program) tells it.
std::string OwnFolder() { return korvella::test::TestTool(""); }

// Music folder as a narrow string in the process code page, or empty if the call fails.
// KF_FLAG_DONT_VERIFY returns the path even if the folder does not exist. The zeroed buffer keeps
// the result empty if the conversion fails.
std::string MusicFolder() {
    PWSTR wide = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Music, KF_FLAG_DONT_VERIFY, nullptr, &wide))) {
        char narrow[4 * MAX_PATH] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
        folder = narrow;
    }
    CoTaskMemFree(wide);
    return folder;
}

// SetUp and TearDown delete the settings key, so each test starts without it and leaves nothing
// behind.
class SettingsStore : public testing::Test {
protected:
    void SetUp() override { DeleteKey(); }
    void TearDown() override { DeleteKey(); }

    // The result is ignored: a key that is already missing is the normal case.
    static void DeleteKey() { RegDeleteTreeA(HKEY_CURRENT_USER, settingsKey); }

    // Creates the key if needed, so it exists afterwards. A failure is ignored and leaves
    // UniqueKey holding null.
    static UniqueKey OpenKey(REGSAM access) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, 0, access, nullptr, &key, nullptr);
        return UniqueKey(key);
    }
    // Opens read-only without creating, so unlike OpenKey it does not change whether the key
    // exists.
    static bool KeyExists() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, settingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // The size includes the terminating zero, as REG_SZ data carries it. type allows REG_EXPAND_SZ
    // or other string types.
    static void PutText(const char* name, const std::string& text, DWORD type = REG_SZ) {
        UniqueKey key = OpenKey(KEY_WRITE);
        ASSERT_EQ(RegSetValueExA(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
    static void PutDword(const char* name, DWORD value) {
        UniqueKey key = OpenKey(KEY_WRITE);
        ASSERT_EQ(RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value),
                  ERROR_SUCCESS);
    }

    // Only the member matching type is filled; the other stays empty or 0.
    struct Stored {
        std::string name;
        DWORD type;
        std::string text;  // REG_SZ data
        int32_t number;    // REG_DWORD data
    };
    // Every value under the key.
    static std::vector<Stored> ReadAll() {
        std::vector<Stored> all;
        UniqueKey key = OpenKey(KEY_READ);
        // Enumerates by index until RegEnumValueA fails. Any failure ends the list, including a
        // name or data too large for the buffers.
        for (DWORD i = 0;; ++i) {
            char name[256];
            BYTE data[4096];
            // Both sizes are reset on each pass, because the call overwrites them with the lengths
            // it returned.
            DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
            if (RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
                break;
            Stored s{name, type, {}, 0};
            // strnlen is bounded by dataSize, so text stored without a terminating zero stays
            // within the buffer.
            if (type == REG_SZ) s.text.assign(reinterpret_cast<char*>(data), strnlen(reinterpret_cast<char*>(data), dataSize));
            if (type == REG_DWORD) memcpy(&s.number, data, sizeof s.number);
            all.push_back(s);
        }
        return all;
    }
    // A missing name records a test failure and returns an empty Stored whose type is 0, so a
    // following type or value check fails as well.
    static Stored Find(const char* name) {
        for (const Stored& s : ReadAll())
            if (_stricmp(s.name.c_str(), name) == 0) return s;  // as the registry compares names
        ADD_FAILURE() << name << " is not stored";
        return {};
    }
};

}  // namespace

// On first start, LoadSettings creates the key without writing any value. path is the test
// program's folder with a trailing backslash, recent copies path, and output is the music folder.
TEST_F(SettingsStore, FirstStartCreatesTheKeyAndTakesTheDefaults) {
    config c;
    EXPECT_TRUE(LoadSettings(c).empty());
    EXPECT_TRUE(KeyExists());
    EXPECT_TRUE(ReadAll().empty());  // created empty; filled at the first save

    EXPECT_EQ(c.path, OwnFolder());
    EXPECT_EQ(c.path.back(), '\\');
    EXPECT_EQ(c.recent, c.path);
    EXPECT_EQ(c.output, MusicFolder());
    EXPECT_FALSE(c.output.empty());
    EXPECT_EQ(c, DefaultSettings({OwnFolder(), MusicFolder()}));
}

// A save writes all 42 values with fixed types: the first five and filetypes as REG_SZ, everything
// else as REG_DWORD. The edited width, col2, codec and recurse must come back on load.
TEST_F(SettingsStore, SaveWritesAllValuesWithTheirTypesAndLoadsBack) {
    config c;
    LoadSettings(c);
    c.width = 640;
    c.col[2] = 120;
    c.codec = 1;
    c.recurse = true;
    c.output = "C:\\\xC3\xBC" "ber\\Musik";  // UTF-8: the process code page
    EXPECT_TRUE(SaveSettings(c).empty());

    const char* names[] = {"path",   "user",     "bitrate", "output",   "recent",     "samefolder",
                           "width",  "height",   "openfolder", "col0",  "col1",       "col2",
                           "col3",   "col4",     "codec",   "mp3srate", "mp3mode",    "mp3bitrate",
                           "wavsrate", "wavmode", "recurse", "askoverwrite", "jobs", "continueonerror",
                           "mp3copy", "m4asrate", "m4amode", "m4abitrate", "opusmode", "opusbitrate",
                           "flaclevel", "flacsrate", "flacmode", "flacbits", "tags", "nametags", "cover",
                           "loudness", "keeptree", "whenexists", "col5", "filetypes"};
    EXPECT_EQ(ReadAll().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)  // the five texts come first, the file types last
        EXPECT_EQ(Find(names[i]).type, i < 5 || i + 1 == std::size(names) ? DWORD(REG_SZ) : DWORD(REG_DWORD))
            << names[i];
    EXPECT_EQ(Find("user").text, "User");
    EXPECT_EQ(Find("bitrate").text, "1394");
    EXPECT_EQ(Find("output").text, c.output);
    EXPECT_EQ(Find("width").number, 640);
    EXPECT_EQ(Find("height").number, -1);
    EXPECT_EQ(Find("col2").number, 120);
    EXPECT_EQ(Find("recurse").number, 1);
    EXPECT_EQ(Find("askoverwrite").number, 1);
    EXPECT_EQ(Find("mp3bitrate").number, 5);
    EXPECT_EQ(Find("jobs").number, 0);
    EXPECT_EQ(Find("mp3copy").number, 1);
    EXPECT_EQ(Find("m4abitrate").number, 3);
    EXPECT_EQ(Find("flaclevel").number, 5);

    config again;
    EXPECT_TRUE(LoadSettings(again).empty());
    EXPECT_EQ(again, c);
}

// Values as another writer left them. The name case differs, output is REG_EXPAND_SZ, mp3bitrate
// 14 and wavsrate -2 are outside their lists, and col0 is a 600-character REG_SZ under an integer
// name.
TEST_F(SettingsStore, StoredValuesOfOtherProgramsAndUsersAreKept) {
    PutText("Path", "D:\\Programs\\Korvella\\");  // names compare without regard to case
    PutText("user", "Ann");
    PutText("bitrate", "2048");
    PutText("output", "%USERPROFILE%\\Out", REG_EXPAND_SZ);  // taken as stored, unexpanded
    PutDword("samefolder", 5);
    PutDword("width", DWORD(-1));
    PutDword("height", DWORD(-1));
    PutDword("mp3bitrate", 14);
    PutDword("wavsrate", DWORD(-2));
    PutText("col0", std::string(600, 'x'));  // wrong type, and longer than MAX_PATH

    config c;
    // Only the wrongly typed col0 is reported; the indexes outside their lists fall back without a
    // report.
    EXPECT_EQ(LoadSettings(c), (std::vector<std::string>{"Invalid data type for 'col0'"}));
    EXPECT_EQ(c.path, "D:\\Programs\\Korvella\\");
    EXPECT_EQ(c.recent, "D:\\Programs\\Korvella\\");
    EXPECT_EQ(c.user, "Ann");
    EXPECT_EQ(c.bitrate, "2048");
    EXPECT_EQ(c.output, "%USERPROFILE%\\Out");
    EXPECT_TRUE(c.samefolder);
    EXPECT_EQ(c.width, -1);
    EXPECT_EQ(c.height, -1);
    EXPECT_EQ(c.col[0], 130);
    EXPECT_EQ(c.mp3bitrate, 5);
    EXPECT_EQ(c.wavsrate, 1);

    // The save writes each value with its own type again: col0 as REG_DWORD 130, output as plain
    // REG_SZ, and the flag samefolder as 1.
    EXPECT_TRUE(SaveSettings(c).empty());
    EXPECT_EQ(Find("path").text, "D:\\Programs\\Korvella\\");
    EXPECT_EQ(Find("samefolder").number, 1);
    EXPECT_EQ(Find("col0").type, DWORD(REG_DWORD));
    EXPECT_EQ(Find("col0").number, 130);
    EXPECT_EQ(Find("output").type, DWORD(REG_SZ));
    EXPECT_EQ(Find("mp3bitrate").number, 5);
}

// A text under an integer name is reported by name, takes its default, and does not stop the
// values after it from loading.
TEST_F(SettingsStore, TextUnderAnIntegerIsReportedOnceAndRewrittenAtSave) {
    PutText("codec", "1");
    PutDword("wavmode", 0);
    PutText("recent", "E:\\Clips\\");
    config c;
    EXPECT_EQ(LoadSettings(c), (std::vector<std::string>{"Invalid data type for 'codec'"}));
    EXPECT_EQ(c.codec, 0);
    EXPECT_EQ(c.wavmode, 0);  // values after the bad one still load
    EXPECT_EQ(c.recent, "E:\\Clips\\");

    EXPECT_TRUE(SaveSettings(c).empty());
    // After the save the value is a DWORD, so the next load has nothing to report.
    EXPECT_EQ(Find("codec").type, DWORD(REG_DWORD));
    config again;
    EXPECT_TRUE(LoadSettings(again).empty());
    EXPECT_EQ(again, c);
}

// SetUp deleted the key, and SaveSettings neither creates it nor reports its absence.
TEST_F(SettingsStore, SaveWithoutTheKeyWritesNothing) {
    config c = DefaultSettings({"C:\\", ""});
    EXPECT_TRUE(SaveSettings(c).empty());
    EXPECT_FALSE(KeyExists());
}

// Through a read-only handle, reads work, a missing value gives nullopt, and a wrong type or a
// failed write throws ERegistryError with a message naming the value.
TEST_F(SettingsStore, RegistryStoreReportsEachFailureByName) {
    PutDword("codec", 1);
    PutText("user", "Ann");
    {
        UniqueKey readOnly = OpenKey(KEY_READ);
        RegistryKeyStore store(readOnly.get());
        EXPECT_EQ(store.ReadInteger("codec"), 1);
        EXPECT_EQ(store.ReadText("missing"), std::nullopt);
        try {
            store.ReadText("codec");
            ADD_FAILURE() << "read a REG_DWORD as text";
        } catch (const ERegistryError& e) {
            EXPECT_STREQ(e.what(), "Invalid data type for 'codec'");
        }
        try {
            store.WriteText("user", "Bob");
            ADD_FAILURE() << "wrote through a read-only key";
        } catch (const ERegistryError& e) {
            EXPECT_STREQ(e.what(), "Failed to set data for 'user'");
        }
    }
    // The refused write left the stored text unchanged.
    EXPECT_EQ(Find("user").text, "Ann");

    // A save that cannot write reports every value it could not write, by name.
    UniqueKey readOnly = OpenKey(KEY_READ);
    RegistryKeyStore store(readOnly.get());
    // SaveRecord continues after each failed write and collects one report per value, in record
    // order from path to filetypes.
    std::vector<std::string> problems = SaveRecord(store, DefaultSettings({"C:\\", ""}));
    ASSERT_EQ(problems.size(), 42u);
    EXPECT_EQ(problems.front(), "Failed to set data for 'path'");
    EXPECT_EQ(problems.back(), "Failed to set data for 'filetypes'");
}
