// The update check's version comparison and its rule for which download addresses may be opened.
#include "update/version_compare.h"

#include <gtest/gtest.h>

using namespace korvella::update;

TEST(IsNewerVersion, WeighsFourFields) {
    struct Case {
        const char* remote;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"2.3.0.0", "2.2.2.0", true},
        {"2.2.2.0", "2.2.2.0", false},
        {"2.2.1.100", "2.2.2.0", false},  // a field of 100 carries: both weigh 2020200
        {"2.2.1.101", "2.2.2.0", true},
        {"2.2.1.99", "2.2.2.0", false},
        {"1.0.0.0", "2.2.2.0", false},
        {"10.0.0.0", "9.99.99.99", true},
        {"2.2.2.1", "2.2.2.0", true},
        {"02.3.0.0", "2.2.2.0", true},             // leading zeros are decimal, not octal
        {"2.3.0.0.7", "2.3.0.0", false},           // fields after the fourth are not weighed
        {"3000.0.0.0", "2.2.2.0", true},           // no 32-bit wrap of the weight
        {"2147483647.0.0.0", "2.2.2.0", true},
        {"-2147483648.0.0.0", "2.2.2.0", false},
    };
    // The streamed versions name the failing case, since EXPECT_EQ alone would print only two
    // booleans.
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.remote, c.current), c.newer) << c.remote << " vs " << c.current;
}

// A text without a full stop on either side gives false instead of the EVersionError that "3.0"
// raises below.
TEST(IsNewerVersion, TextWithoutFullStopIsNeverNewer) {
    EXPECT_FALSE(IsNewerVersion("", "2.2.2.0"));
    EXPECT_FALSE(IsNewerVersion("3", "2.2.2.0"));
    EXPECT_FALSE(IsNewerVersion("newest", "2.2.2.0"));
    EXPECT_FALSE(IsNewerVersion("2.3.0.0", ""));
    EXPECT_FALSE(IsNewerVersion("x.y", "2"));  // the running version is dot-less: no error
}

TEST(IsNewerVersion, VersionsThatAreNotFourIntegersAreErrors) {
    // "2147483648" is one past the largest signed 32-bit value, while "-2147483648" passes in the
    // first test, so each field must fit a signed 32-bit integer.
    const char* bad[] = {"3.0", "1.2.3", "1.2.x.4", "1.2.3.", "1..2.3", "1.2.3.4x", " 1.2.3.4", "1.2.3.+",
                         "2147483648.0.0.0", "99999999999999999999.0.0.0", "1.2.3.0x10"};
    // Each text is tried as the remote and as the current version, so a bad field is an error on
    // either side.
    for (const char* version : bad) {
        EXPECT_THROW(IsNewerVersion(version, "2.2.2.0"), EVersionError) << version;
        EXPECT_THROW(IsNewerVersion("2.2.2.0", version), EVersionError) << version;
    }
}

TEST(IsWebAddress, OnlyHttpAndHttpsAddresses) {
    const char* web[] = {"http://www.quorvane.com/korvella.exe", "https://127.0.0.1:8080/x", "HTTP://host/",
                         "Https://h"};
    for (const char* address : web) EXPECT_TRUE(IsWebAddress(address)) << address;
    // A leading space or an embedded line break also fails, so the whole text must be a web
    // address.
    const char* notWeb[] = {"",
                            "file:///C:/windows/notepad.exe",
                            "C:\\windows\\notepad.exe",
                            "notepad.exe",
                            "\\\\server\\share\\setup.exe",
                            "http:",
                            "http://",
                            "http:notepad.exe",
                            "ftp://host/file",
                            "javascript:alert(1)",
                            " http://host/",
                            "http://host/\r\ncalc.exe",
                            "mailto:a@b.c"};
    for (const char* address : notWeb) EXPECT_FALSE(IsWebAddress(address)) << address;
}
