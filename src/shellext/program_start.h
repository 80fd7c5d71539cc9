#pragma once
// Finding korvella.exe and starting it: the Windows side of the launch command line.
#include <string>

namespace korvella::shellext {

// A text value of korvella.exe's settings (UTF-8); empty when the key or the value is missing.
std::string StoredSetting(const char* name);

// The path korvella.exe is started by: the first of the places ProgramCandidates names where
// the program file exists, as a full path, in its short form when it holds a blank. Empty when
// there is no program to start (or its short form cannot be made).
std::string GetProgramPath();

enum class StartResult { Started, CommandLineTooLong, Failed };

// Starts the command line (UTF-8) as a new process working in the given folder, with the given
// window show state; the caller's own current directory is left alone. The UTF-16 call keeps
// names outside the file manager's ANSI code page intact. A line longer than Windows takes is
// not tried.
StartResult StartProgramLine(const std::string& commandLine, const std::string& folder, int show);

}  // namespace korvella::shellext
