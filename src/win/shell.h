#pragma once
// The shell's "open" action and the short (8.3) form of a path, for the commands that start
// other programs: the help viewer, the web browser, the mail program, companion programs.
#include <windows.h>

#include <string>

namespace korvella::win {

// Opens file (a program, document, folder or address) with the shell's "open" action;
// parameters may be empty. True when the shell reports success (a result above 32).
bool ShellOpen(HWND owner, const std::string& file, const std::string& parameters, int show);

// The short form of an existing path; the path itself when the file system has none.
std::string ShortPath(const std::string& path);

}  // namespace korvella::win
