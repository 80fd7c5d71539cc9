#include "window/command_line.h"

#include <gtest/gtest.h>

using namespace korvella::window;
using Args = std::vector<std::string>;

TEST(SplitCommandLine, BlanksSeparateQuotesGroupAndAreDropped) {
    const struct { const char* line; Args expected; } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"korvella.exe", {"korvella.exe"}},
        {"  korvella.exe   a.flv\tb.flv  ", {"korvella.exe", "a.flv", "b.flv"}},
        // The shell extension's form: program, then each selected item quoted.
        {"C:\\K\\korvella.exe \"C:\\My Clips\\a b.flv\" \"C:\\x.flv\"",
         {"C:\\K\\korvella.exe", "C:\\My Clips\\a b.flv", "C:\\x.flv"}},
        {"\"C:\\Program Files\\K\\korvella.exe\" /AUTOMATE", {"C:\\Program Files\\K\\korvella.exe", "/AUTOMATE"}},
        // A selected drive root: the quote after the backslash still closes the argument.
        {"k.exe \"D:\\\" \"E:\\\"", {"k.exe", "D:\\", "E:\\"}},
        {"k.exe \"D:\\\"", {"k.exe", "D:\\"}},
        // Quotes anywhere inside an argument group and vanish; an unclosed quote runs to the end.
        {"k.exe C:\\\"My Clips\"\\a.flv", {"k.exe", "C:\\My Clips\\a.flv"}},
        {"k.exe \"unclosed a b", {"k.exe", "unclosed a b"}},
        {"k.exe \"\" x", {"k.exe", "", "x"}},
        {"k.exe a\"\"b", {"k.exe", "ab"}},
        // Backslashes are plain characters.
        {"k.exe \\\\server\\share\\ a\\\\\"b c\"", {"k.exe", "\\\\server\\share\\", "a\\\\b c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

TEST(SplitCommandLine, KeepsBytesOutsideAscii) {
    const std::string name = "k.exe \"C:\\M\xC3\xBCsik\\\xE6\x9B\xB2.flv\"";
    EXPECT_EQ(SplitCommandLine(name), (Args{"k.exe", "C:\\M\xC3\xBCsik\\\xE6\x9B\xB2.flv"}));
}

TEST(CommandLineArguments, Switches) {
    for (const char* yes : {"/AUTOMATE", "/automate", "/AutoMate"}) EXPECT_TRUE(IsAutomateSwitch(yes)) << yes;
    for (const char* no : {"", "/AUTOMATE ", "AUTOMATE", "-automate", "/automated", "/auto"})
        EXPECT_FALSE(IsAutomateSwitch(no)) << no;

    for (const char* yes : {"/EXIT", "/exit", "/Exit"}) EXPECT_TRUE(IsExitSwitch(yes)) << yes;
    for (const char* no : {"", "/EXIT ", "EXIT", "-exit", "/exits", "/ex"}) EXPECT_FALSE(IsExitSwitch(no)) << no;
}

// "/EXIT" counts anywhere, in any case, but only with "/AUTOMATE" first.
TEST(CommandLineArguments, ExitWhenDoneNeedsTheAutomatedRun) {
    const struct { Args arguments; bool exits; } cases[] = {
        {{"/AUTOMATE", "/EXIT", "a.flv"}, true},
        {{"/automate", "a.flv", "/exit"}, true},
        {{"/Automate", "/Exit"}, true},
        {{"/AUTOMATE", "a.flv"}, false},
        {{"/EXIT", "/AUTOMATE", "a.flv"}, false},  // the automated run needs its switch first
        {{"a.flv", "/EXIT"}, false},
        {{"/AUTOMATE", "/EXITS"}, false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ExitsWhenDone(c.arguments), c.exits) << ::testing::PrintToString(c.arguments);
}

// The menu switches stand alone: with anything else on the line they are not taken (a file
// named "/register" dropped among others is a file, not an order to change the registry).
TEST(CommandLineArguments, MenuRegistrationSwitchStandsAlone) {
    const struct { Args arguments; MenuSwitch asked; } cases[] = {
        {{"/REGISTER"}, MenuSwitch::Register},
        {{"/register"}, MenuSwitch::Register},
        {{"/UnRegister"}, MenuSwitch::Unregister},
        {{"/REGISTER", "a.flv"}, MenuSwitch::None},
        {{"/AUTOMATE", "/REGISTER"}, MenuSwitch::None},
        {{"/REGISTERED"}, MenuSwitch::None},
        {{"REGISTER"}, MenuSwitch::None},
        {{}, MenuSwitch::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuRegistrationSwitch(c.arguments), c.asked) << ::testing::PrintToString(c.arguments);
}
