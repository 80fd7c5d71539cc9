#pragma once
// Finding korvella.exe and starting it: the Windows side of the launch command line.
#include <string>

namespace korvella::shellext {

// The path korvella.exe is started by: the folder stored in the program's settings plus
// "\korvella.exe", made a full path against the current directory (without a stored folder
// that is the root of the current drive), and in its short form when it holds a blank.
// Empty when the short form cannot be made.
std::string GetProgramPath();

// Starts the command line (UTF-8) as a new process that inherits the current directory, with
// the given window show state. The UTF-16 call keeps names outside the file manager's ANSI
// code page intact. False when the process could not be started.
bool StartProgramLine(const std::string& commandLine, int show);

}  // namespace korvella::shellext
