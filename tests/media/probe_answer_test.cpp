#include "media/probe_answer.h"

#include <gtest/gtest.h>

using namespace korvella::media;

TEST(ProbeAnswerLine, EveryFieldComesBackUnchanged) {
    const ProbeAnswer cases[] = {
        {},
        {"Sorenson Spark", "MPEG Audio", 83450, "MPEG Audio", "Layer 3", 44100, 2, 128000},
        // Tags in any script, with separators inside, and a cover.
        {"AVC", "AAC", 1000, "AAC", "LC", 48000, 2, 192000,
         {"夜のドライブ\tzwei", "Daft Band", "Альбом", "", "2024-05-01", "Synth\\pop", "3/12", "line\nbreak", 1}},
        // Texts holding the separators and the escape itself; numbers at their limits.
        {"a\tb", "line\nbreak\r", -1, "back\\slash", "\\t", 2147483647, -2147483647 - 1, 0},
        {"", "AAC", 0, "", "", 0, 0, 0},
    };
    for (const ProbeAnswer& answer : cases) {
        const std::string line = AnswerLine(answer);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;  // one line, whatever the texts hold
        EXPECT_EQ(ParseAnswerLine(std::string_view(line).substr(0, line.size() - 1)), answer) << line;
    }
}

TEST(ProbeAnswerLine, WhatIsNotAnAnswerLineIsRefused) {
    const char* lines[] = {
        "",                                    // nothing at all
        "a\tb\t1\tc\td\t2\t3",                 // fields short
        "a\tb\t1\tc\td\t2\t3\t4",              // no tags at all
        "a\tb\t1\tc\td\t2\t3\t4\tt\ta\tb\taa\td\tg\tn\tc",     // the picture's field short
        "a\tb\t1\tc\td\t2\t3\t4\tt\ta\tb\taa\td\tg\tn\tc\t1\tx",  // a field more
        "a\tb\t1\tc\td\t2\t3\t4\tt\ta\tb\taa\td\tg\tn\tc\tx",     // a picture number that is none
        "a\tb\t1\tc\td\t2\t3\t4\tt\\q\ta\tb\taa\td\tg\tn\tc\t0",  // an unknown escape in a tag
        "a\tb\tx\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0",              // a number that is none
        "a\tb\t\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0",               // an empty number
        "a\tb\t99999999999\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0",    // beyond 32 bits
        "a\\q\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0",           // an unknown escape
        "a\\\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0",            // an escape cut off by the separator
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\tc\\\t0\\",      // an escape at the line's end
    };
    for (const char* line : lines) EXPECT_FALSE(ParseAnswerLine(line)) << line;
}
