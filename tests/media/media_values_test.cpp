/*
 * Pins down how the media library's text answers become numbers: TextBefore cuts a text at a
 * marker, ValueToInt and ValueToFloat read a whole number or a decimal with a fallback for
 * anything else, and BitRateOf turns a size and a duration into bits per second. Each test runs a
 * table of cases through one function with a fallback of -3, so -3 in a table marks a refusal. The
 * last test repeats some readings under a decimal-comma locale.
 */
#include "media/media_values.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <cstdint>

using namespace korvella::media;

TEST(MediaValues, TextBefore) {
    EXPECT_EQ(TextBefore(".", "83450.5"), "83450");
    EXPECT_EQ(TextBefore("/", "a/b/c"), "a");
    EXPECT_EQ(TextBefore("/", "/x"), "");
    EXPECT_EQ(TextBefore(".", "no marker"), "");  // empty, not the whole text
    EXPECT_EQ(TextBefore(" / ", "22050 / 44100"), "22050");
}

TEST(MediaValues, ValueToInt) {
    struct Case {
        const char* text;
        int64_t expected;
    } cases[] = {
        {"44100", 44100},
        {"22050 / 44100", 22050},
        {"83450.5", 83450},
        {"1.5", 1},
        {"2 / 1.5", 2},
        {" \t128000\r\n", 128000},
        {"-1", -1},
        {"+7", 7},
        {"5000000000", 5000000000},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", -3},  // does not fit in 64 bits
        {"", -3},
        {"   ", -3},
        {".5", -3},
        {"/2", -3},
        {"12 kb/s", -3},
        {"0x10", -3},
        {"1e3", -3},
        {"Stereo", -3},
        {"+", -3},
        {"-", -3},
        {"+-1", -3},
    };
    // A value is taken up to a "." or a " / ", so "83450.5" gives 83450 and "2 / 1.5" gives 2,
    // while units, hex, exponents, a bare sign or a value past INT64_MAX refuse.
    for (const Case& k : cases) EXPECT_EQ(ValueToInt(k.text, -3), k.expected) << '"' << k.text << '"';
}

TEST(MediaValues, ValueToFloat) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"409600.5", 409600.5},
        {"1.5", 1.5},
        {"22050 / 44100", 22050},
        {"  300000 ", 300000},
        {"-0.25", -0.25},
        {"+2.5", 2.5},
        {"1e3", 1000},
        {".5", 0.5},
        {"", -3},
        {"\t\n", -3},
        {"409600,5", -3},  // only "." separates decimals
        {"1.5 kb/s", -3},
        {"nan", -3},
        {"inf", -3},
        {"1e999", -3},
        {"abc", -3},
    };
    // Unlike ValueToInt, exponents and a leading "." are read ("1e3" is 1000), but a comma, units,
    // nan, inf and a value overflowing to infinity ("1e999") give the fallback.
    for (const Case& k : cases) EXPECT_EQ(ValueToFloat(k.text, -3), k.expected) << '"' << k.text << '"';
}

TEST(MediaValues, BitRateOf) {
    struct Case {
        int64_t bytes;
        double milliseconds;
        int64_t expected;
    } cases[] = {
        {161865, 20007, 64723},
        {16000, 1000, 128000},
        {0, 1000, 0},
        {-5, 1000, 0},
        {1000, 0, 0},
        {1000, -1, 0},
        {1000, std::nan(""), 0},
        {int64_t{1} << 40, 1, 0},  // beyond 32 bits
    };
    // Bytes times 8 over seconds, cut to a whole number: 161865 * 8 / 20.007 s is about 64723.3,
    // so 64723. A non-positive or NaN input, or a result beyond 32 bits, gives 0.
    for (const Case& k : cases)
        EXPECT_EQ(BitRateOf(k.bytes, k.milliseconds), k.expected) << k.bytes << " " << k.milliseconds;
}

TEST(MediaValues, DecimalPointWhateverTheLocale) {
    // Switch to a locale whose decimal separator is a comma, when the machine has one
    // (Windows and Wine know "German"; Linux has de_DE only when it was generated).
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string it returned.
    const std::string saved = previous ? previous : "C";
    bool commaLocale = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE", "German"})
        if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",") {
            commaLocale = true;
            break;
        }
    // Shows that the comma locale is really in force, so the readings below prove they ignore it.
    if (commaLocale) EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);  // the locale is in force
    EXPECT_EQ(ValueToFloat("409600.5", 0), 409600.5);
    EXPECT_EQ(ValueToFloat("409600,5", -1), -1);
    EXPECT_EQ(ValueToInt("83450.5", 0), 83450);
    // Restored before the skip, because GTEST_SKIP returns from the test and later tests must run
    // under the old locale.
    std::setlocale(LC_ALL, saved.c_str());
    if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma on this machine";
}
