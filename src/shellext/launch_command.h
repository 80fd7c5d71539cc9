#pragma once
// The command line by which the context menu starts korvella.exe, and the pieces it is built
// from. Pure text rules; the Windows calls (full path, short path) are made by the caller.
#include <string>
#include <string_view>
#include <vector>

namespace korvella::shellext {

inline constexpr char kExecuteErrorText[] = "Error executing Korvella.";
inline constexpr char kExecuteErrorCaption[] = "Error";
inline constexpr char kSetDirectoryErrorText[] = "Error setting current directory";

// Where korvella.exe keeps its folder (under HKEY_CURRENT_USER), written when its window closes.
inline constexpr char kSettingsKey[] = "SOFTWARE\\Quorvane\\korvella\\Settings";
inline constexpr char kProgramFolderValue[] = "Path";

// The folder part of a path: up to and including its last backslash or drive colon; empty
// when there is neither.
std::string FolderOf(std::string_view path);

// The program file in the stored folder. The folder is stored with a trailing backslash, so
// the result may hold a doubled one; the full-path step that follows removes it. An empty
// folder gives "\korvella.exe", the root of the current drive.
std::string ProgramFileIn(std::string_view storedFolder);

// A path with a blank is started through its short (8.3) form.
bool NeedsShortForm(std::string_view path);

// The program path, then for every selected path one blank and the path in double quotes.
// The program path goes in unquoted; only when it still holds a blank (the volume has no
// short names) is it quoted, so that it is never split at the blank.
std::string CommandLine(std::string_view programPath, const std::vector<std::string>& paths);

}  // namespace korvella::shellext
