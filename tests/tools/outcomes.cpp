// One case of each outcome, for the check of the test run's own counting (summary_test.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(Outcome, Passes) {}

TEST(Outcome, Fails) { FAIL() << "fails on purpose"; }

TEST(Outcome, Skips) { GTEST_SKIP() << "skips on purpose"; }

// GoogleTest reports the skip, then the program ends with exit code 3, as one that crashes at
// its teardown would.
TEST(Outcome, SkipsThenExitsNonZero) {
    std::atexit([] {
        std::fflush(nullptr);
        std::_Exit(3);
    });
    GTEST_SKIP() << "skips on purpose";
}

TEST(Outcome, DISABLED_NeverRuns) {}
