/*
 * Turns a command line into its arguments and tells which of the program's switches they give.
 * SplitCommandLine works on the raw text. Each switch test then compares one argument with a
 * lower-case switch through IsSwitch, so "/Automate" matches "/automate", while non-ASCII letters
 * must match exactly.
 */
#include "window/command_line.h"

#include "window/list_text.h"

namespace korvella::window {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// ASCII only: the rest of a UTF-8 or ANSI text stays as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    // Each pass skips the blanks before an argument and reads it up to the next blank outside
    // quotes; trailing blanks add no empty argument.
    for (;;) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string argument;
        bool quoted = false;
        // Quotes toggle anywhere, even mid-argument: a "b c"d gives a and b cd, and "" gives an
        // empty argument. A quote left open takes the rest of the line, blanks included.
        for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                argument += line[i];
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

namespace {

// Whether the argument is the switch, which is given in lower case, in any case.
bool IsSwitch(std::string_view argument, std::string_view lowerSwitch) {
    // Comparing lengths first means an argument that only starts with the switch, such as
    // "/exits", does not match.
    if (argument.size() != lowerSwitch.size()) return false;
    for (size_t i = 0; i < argument.size(); ++i)
        if (Lower(argument[i]) != lowerSwitch[i]) return false;
    return true;
}

}  // namespace

bool IsAutomateSwitch(std::string_view argument) { return IsSwitch(argument, "/automate"); }

bool IsExitSwitch(std::string_view argument) { return IsSwitch(argument, "/exit"); }

bool ExitsWhenDone(const std::vector<std::string>& arguments) {
    // /AUTOMATE must come first; /EXIT may then stand anywhere after it, among the files.
    if (arguments.empty() || !IsAutomateSwitch(arguments.front())) return false;
    for (const std::string& argument : arguments)
        if (IsExitSwitch(argument)) return true;
    return false;
}

MenuSwitch MenuRegistrationSwitch(const std::vector<std::string>& arguments) {
    // Any other argument beside the switch, or no argument at all, means no registration.
    if (arguments.size() != 1) return MenuSwitch::None;
    if (IsSwitch(arguments.front(), "/register")) return MenuSwitch::Register;
    if (IsSwitch(arguments.front(), "/unregister")) return MenuSwitch::Unregister;
    return MenuSwitch::None;
}

bool AsksForUsage(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return false;
    // Only the first argument is looked at, so "file -h" lists the file and does not show the
    // usage.
    for (const std::string_view help : {"/?", "-h", "--help"})
        if (IsSwitch(arguments.front(), help)) return true;
    return false;
}

std::string UsageText() {
    return "Korvella takes the audio out of video and audio files.\r\n"
           "\r\n"
           "Usage:\r\n"
           "  korvella [file or folder ...]\r\n"
           "      Opens the window with the files listed (folders are searched for the file\r\n"
           "      types of the Files settings page).\r\n"
           "  korvella /AUTOMATE [/EXIT] file or folder ...\r\n"
           "      Converts them at once with the saved settings and writes a line per file.\r\n"
           "      /EXIT ends the program when the batch is over, with exit code\r\n"
           "      0 every file converted (or already there), 2 any failed or skipped,\r\n"
           "      1 nothing to convert, 3 the output folder is missing.\r\n"
           "  korvella /REGISTER | /UNREGISTER\r\n"
           "      Adds (removes) \"Convert To MP3...\" in the file manager's menu for you alone.\r\n"
           "  korvella /? | -h | --help\r\n"
           "      Shows this text.\r\n";
}

}  // namespace korvella::window
