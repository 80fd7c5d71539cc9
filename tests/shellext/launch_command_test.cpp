// The command line the context menu starts korvella.exe with, and its parts.
#include "shellext/launch_command.h"

#include <gtest/gtest.h>

namespace korvella::shellext {
namespace {

TEST(LaunchCommand, FolderOfAPathEndsAtItsLastBackslashOrDriveColon) {
    struct Case { const char* path; const char* folder; };
    const Case cases[] = {
        {"D:\\clips\\a.flv", "D:\\clips\\"},
        {"D:\\clips\\sub", "D:\\clips\\"},      // a selected folder: its parent
        {"D:\\a.flv", "D:\\"},
        {"D:\\", "D:\\"},                      // a selected drive root
        {"D:a.flv", "D:"},
        {"\\\\server\\share\\a.flv", "\\\\server\\share\\"},
        {"a.flv", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

TEST(LaunchCommand, ProgramFileIsAppendedWithoutLookingAtTheTrailingBackslash) {
    EXPECT_EQ(ProgramFileIn("C:\\Apps\\Korvella\\"), "C:\\Apps\\Korvella\\\\korvella.exe");
    EXPECT_EQ(ProgramFileIn("C:\\Apps\\Korvella"), "C:\\Apps\\Korvella\\korvella.exe");
}

TEST(LaunchCommand, ProgramIsLookedForBesideTheModuleThenInTheStoredFolder) {
    struct Case {
        const char* stored;
        const char* module;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        // A stored folder that no longer holds the program (it moved) comes last, never alone.
        {"C:\\Apps\\Korvella\\", "D:\\Ext\\", {"D:\\Ext\\\\korvella.exe", "C:\\Apps\\Korvella\\\\korvella.exe"}},
        {"", "D:\\Ext\\", {"D:\\Ext\\\\korvella.exe"}},
        // The 64-bit module ships in the product's x64 subfolder, below korvella.exe.
        {"", "D:\\Korvella\\x64\\", {"D:\\Korvella\\x64\\\\korvella.exe", "D:\\Korvella\\\\korvella.exe"}},
        {"C:\\Old\\", "D:\\Korvella\\X64\\",
         {"D:\\Korvella\\X64\\\\korvella.exe", "D:\\Korvella\\\\korvella.exe", "C:\\Old\\\\korvella.exe"}},
        {"", "D:\\Korvella\\x644\\", {"D:\\Korvella\\x644\\\\korvella.exe"}},
        {"", "D:\\x64\\", {"D:\\x64\\\\korvella.exe", "D:\\\\korvella.exe"}},
        {"", "D:\\", {"D:\\\\korvella.exe"}},
        {"C:\\Apps\\", "", {"C:\\Apps\\\\korvella.exe"}},
        // Nothing to go by: no place at all, never the root of some drive.
        {"", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramCandidates(c.stored, c.module), c.candidates) << c.stored << " | " << c.module;
}

TEST(LaunchCommand, CommandLines) {
    struct Case { const char* program; std::vector<std::string> paths; const char* line; };
    const Case cases[] = {
        {"C:\\Apps\\korvella.exe", {"D:\\clips\\a.flv"}, "C:\\Apps\\korvella.exe \"D:\\clips\\a.flv\""},
        {"C:\\Apps\\korvella.exe", {"D:\\clips\\a.flv", "D:\\clips\\b.flv"},
         "C:\\Apps\\korvella.exe \"D:\\clips\\a.flv\" \"D:\\clips\\b.flv\""},
        {"C:\\PROGRA~1\\KORVEL~1\\korvella.exe", {"D:\\my clips\\a b.flv", "D:\\my clips\\sub dir"},
         "C:\\PROGRA~1\\KORVEL~1\\korvella.exe \"D:\\my clips\\a b.flv\" \"D:\\my clips\\sub dir\""},
        {"C:\\Apps\\korvella.exe", {"D:\\"}, "C:\\Apps\\korvella.exe \"D:\\\""},
        {"C:\\Apps\\korvella.exe", {}, "C:\\Apps\\korvella.exe"},
        {"", {"D:\\a.flv"}, " \"D:\\a.flv\""},
        // No short form on the volume: quoted, so it is never split at the blank.
        {"C:\\Program Files\\Korvella\\korvella.exe", {"D:\\a.flv"},
         "\"C:\\Program Files\\Korvella\\korvella.exe\" \"D:\\a.flv\""},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLine(c.program, c.paths), c.line) << c.program;
}

TEST(LaunchCommand, OnlyPathsWithABlankNeedTheShortForm) {
    EXPECT_TRUE(NeedsShortForm("C:\\Program Files\\Korvella\\korvella.exe"));
    EXPECT_FALSE(NeedsShortForm("C:\\PROGRA~1\\KORVEL~1\\korvella.exe"));
}

}  // namespace
}  // namespace korvella::shellext
