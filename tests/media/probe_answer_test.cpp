#include "media/probe_answer.h"

#include <gtest/gtest.h>

using namespace korvella::media;

TEST(ProbeAnswerLine, EveryFieldComesBackUnchanged) {
    const AudioTrack english{"AAC", "AAC", "LC", "English", "Main", 48000, 2, 192000, true};
    const AudioTrack odd{"a\tb", "\\", "line\nbreak\r", "", "Director's \\t cut", 2147483647, -1, 0, false};
    const ProbeAnswer cases[] = {
        {},
        {"Sorenson Spark", "MPEG Audio", 83450, "MPEG Audio", "Layer 3", 44100, 2, 128000, {}, {}},
        // Tags in any script, with separators inside, and a cover.
        {"AVC", "AAC", 1000, "AAC", "LC", 48000, 2, 192000,
         {"夜のドライブ\tzwei", "Daft Band", "Альбом", "", "2024-05-01", "Synth\\pop", "3/12", "line\nbreak", 1}, {}},
        // Texts holding the separators and the escape itself; numbers at their limits.
        {"a\tb", "line\nbreak\r", -1, "back\\slash", "\\t", 2147483647, -2147483647 - 1, 0, {}, {}},
        {"", "AAC", 0, "", "", 0, 0, 0, {}, {}},
        // Every audio stream, whatever its texts hold.
        {"AVC", "AAC", 5000, "AAC", "LC", 48000, 2, 192000, {}, {english, odd, english}},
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
        "",  // nothing at all
        "a\tb\t1\tc\td\t2\t3",  // fields short
        "a\tb\t1\tc\td\t2\t3\t4",  // no tags at all
        "a\tb\t1\tc\td\t2\t3\t4\tt\ta\tb\taa\td\tg\tn\tc",  // the picture's field short
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0",  // no track count
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t0\tx",  // a field more
        "a\tb\t1\tc\td\t2\t3\t4\tt\ta\tb\taa\td\tg\tn\tc\tx\t0",  // a picture number that is none
        "a\tb\t1\tc\td\t2\t3\t4\tt\\q\ta\tb\taa\td\tg\tn\tc\t0\t0",  // an unknown escape in a tag
        "a\tb\tx\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t0",  // a number that is none
        "a\tb\t\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t0",  // an empty number
        "a\tb\t99999999999\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t0",  // beyond 32 bits
        "a\\q\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t0",  // an unknown escape
        "a\\\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t0",  // an escape cut off by the separator
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t1\tAAC\tAAC\tLC\ten\tt\\",  // a track cut off after an escape
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t-1",  // a negative track count
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t65",  // more tracks than an answer carries
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t2\tAAC\tAAC\tLC\ten\tt\t1\t2\t3\t1",  // a track short of two
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t1\tAAC\tAAC\tLC\ten\tt\t1\t2\t3\tyes",  // a flag that is not 0 or 1
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t1\tAAC\tAAC\tLC\ten\tt\tx\t2\t3\t1",  // a track's number that is none
        "a\tb\t1\tc\td\t2\t3\t4\t\t\t\t\t\t\t\t\t0\t1\tAAC\tA\\qC\tLC\ten\tt\t1\t2\t3\t1",  // a track's unknown escape
    };
    for (const char* line : lines) EXPECT_FALSE(ParseAnswerLine(line)) << line;
}
