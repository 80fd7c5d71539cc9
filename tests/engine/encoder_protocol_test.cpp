#include "engine/encoder_protocol.h"

#include <gtest/gtest.h>

using namespace korvella::engine;

TEST(OutputParser, WorkedExampleOfOneMinute) {
    OutputParser parser;
    EXPECT_FALSE(parser.ParseOutput("  Duration: 00:01:00.00, start: 0.000000, bitrate: 1 kb/s\n"));
    EXPECT_EQ(parser.DurationTenths(), 600);
    EXPECT_EQ(parser.ParseOutput("size= 1kB time=30.00 bitrate=1"), 50);
    EXPECT_EQ(parser.ParseOutput("size= 1kB time=33.00 bitrate=1"), 60);
    EXPECT_EQ(parser.ParseOutput("size= 1kB time=45.00 bitrate=1"), 80);
    EXPECT_EQ(parser.ParseOutput("size= 1kB time=70.00 bitrate=1"), 120);
}
