// Which selections and which shell flags get the context-menu entries.
#include "shellext/menu_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace korvella::shellext {
namespace {

TEST(MenuRules, FlagRule) {
    const unsigned kCanRename = 0x10, kExtendedVerbs = 0x100;
    struct Case { unsigned flags; bool allowed; };
    const Case cases[] = {
        {0, true},                                   // CMF_NORMAL
        {kCanRename | kExtendedVerbs, true},         // higher bits do not matter
        {kCmfDefaultOnly, false},
        {kCmfVerbsOnly, false},
        {kCmfNoVerbs, false},
        {kCmfDefaultOnly | kCanRename, false},
        {kCmfExplore, true},
        {kCmfDefaultOnly | kCmfExplore, true},
        {kCmfVerbsOnly | kCmfNoVerbs | kCmfExplore, true},
    };
    for (const Case& c : cases) EXPECT_EQ(FlagsAllowEntries(c.flags), c.allowed) << "flags " << c.flags;
}

TEST(MenuRules, AcceptedFileIsDecidedByTheExtensionOfTheNamePartWithoutCase) {
    struct Case { const char* path; const char* extension; bool accepted; };
    const korvella::settings::FileTypes flvOnly("flv");
    const Case cases[] = {
        {"D:\\clips\\a.flv", ".flv", true},
        {"D:\\clips\\MOVIE.FLV", ".FLV", true},
        {"D:\\clips\\Movie.Flv", ".Flv", true},
        {"a.flv", ".flv", true},
        {"D:\\clips\\movie.flv.bak", ".bak", false},
        {"D:\\clips\\movie", "", false},
        {"D:\\clips.flv\\movie", "", false},   // the dot of a folder is not the file's
        {"D:\\clips\\movie.", ".", false},
        {"D:\\clips\\.flv", ".flv", true},
        {"D:\\clips\\a.flvx", ".flvx", false},
        {"D:\\clips\\a.mp3", ".mp3", false},
        {"C:movie.flv", ".flv", true},
        {"D:\\old.dir/movie", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(Extension(c.path)), c.extension) << c.path;
        EXPECT_EQ(IsAcceptedFile(c.path, flvOnly), c.accepted) << c.path;
    }
}

// The list decides: the default list takes today's videos and audio files, a list of one takes
// only that type.
TEST(MenuRules, AcceptedFileFollowsTheFileTypesList) {
    const korvella::settings::FileTypes defaults(""), videos("MP4; *.mkv");
    struct Case { const char* path; bool byDefault, byVideos; };
    const Case cases[] = {
        {"D:\\a.mp4", true, true},     {"D:\\a.MKV", true, true},    {"D:\\a.flv", true, false},
        {"D:\\a.m2ts", true, false},   {"D:\\a.opus", true, false},  {"D:\\a.txt", false, false},
        {"D:\\a.mp4.txt", false, false}, {"D:\\a.mp4\\b", false, false}, {"D:\\mp4", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAcceptedFile(c.path, defaults), c.byDefault) << c.path;
        EXPECT_EQ(IsAcceptedFile(c.path, videos), c.byVideos) << c.path;
    }
}

TEST(MenuRules, EntriesInInsertionOrder) {
    EXPECT_TRUE(EntriesToInsert(false, false).empty());
    EXPECT_EQ(EntriesToInsert(true, false), (std::vector<const char*>{kFileEntryText}));
    EXPECT_EQ(EntriesToInsert(false, true), (std::vector<const char*>{kFolderEntryText}));
    // A folder named "x.flv": the folder entry goes in last, so it ends up on top.
    EXPECT_EQ(EntriesToInsert(true, true), (std::vector<const char*>{kFileEntryText, kFolderEntryText}));
    EXPECT_STREQ(kFolderEntryText, "Convert this folder`s FLV Files To MP3...");
}

}  // namespace
}  // namespace korvella::shellext
