#pragma once
// The program's command line: splitting it into arguments and what each argument asks for.
// Portable: no Windows headers.
#include <string>
#include <string_view>
#include <vector>

namespace korvella::window {

// Splits a command line into its arguments, the program's own name first. Blanks (space, tab)
// separate arguments; blanks inside double quotes do not, and the quotes themselves are dropped.
// A backslash has no special meaning: "D:\" is the argument D:\ (a selected drive root).
std::vector<std::string> SplitCommandLine(std::string_view line);

// True when the argument is the switch that asks for an automated run ("/AUTOMATE", any case).
bool IsAutomateSwitch(std::string_view argument);

// True when the argument is the switch that ends an automated run when its batch is over
// ("/EXIT", any case).
bool IsExitSwitch(std::string_view argument);

// Whether the arguments ask for an automated run that ends the program when it is over: "/AUTOMATE"
// first, "/EXIT" anywhere. "/EXIT" without "/AUTOMATE" asks for nothing.
bool ExitsWhenDone(const std::vector<std::string>& arguments);

// What the switch "/REGISTER" or "/UNREGISTER" (any case), given as the only argument, asks for:
// the context menu added or removed for the current user, and nothing else done.
enum class MenuSwitch { None, Register, Unregister };
MenuSwitch MenuRegistrationSwitch(const std::vector<std::string>& arguments);

// Whether the arguments ask for the usage: the first is "/?", "-h" or "--help" (any case).
bool AsksForUsage(const std::vector<std::string>& arguments);

// The usage text: the command line's forms, switches and exit codes, lines ended by "\r\n".
std::string UsageText();

}  // namespace korvella::window
