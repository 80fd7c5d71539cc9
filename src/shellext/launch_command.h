#pragma once
// The command line by which the context menu starts korvella.exe, and the pieces it is built
// from. Pure text rules; the Windows calls (full path, short path) are made by the caller.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvella::shellext {

inline constexpr char kExecuteErrorText[] = "Error executing Korvella.";
inline constexpr char kExecuteErrorCaption[] = "Error";
inline constexpr char kSetDirectoryErrorText[] = "Error setting current directory";
inline constexpr char kTooManyItemsText[] = "Too many items are selected. Select fewer items and try again.";

// The longest command line Windows starts a program with, in UTF-16 characters, without the
// terminating zero.
inline constexpr size_t kMaxCommandLineLength = 32766;

// Where korvella.exe keeps its folder (under HKEY_CURRENT_USER), written when its window closes.
inline constexpr char kSettingsKey[] = "SOFTWARE\\Quorvane\\korvella\\Settings";
inline constexpr char kProgramFolderValue[] = "Path";
// The file types the program takes, beside it ("flv;mp4;..."); absent: the default list.
inline constexpr char kFileTypesValue[] = "filetypes";

// The folder part of a path: up to and including its last backslash or drive colon; empty
// when there is neither.
std::string FolderOf(std::string_view path);

// The program file in a folder. The folder is stored with a trailing backslash, so the result
// may hold a doubled one; the full-path step that follows removes it.
std::string ProgramFileIn(std::string_view folder);

// Where korvella.exe may be, in the order to try: the folder of this extension module (it ships
// beside the program in every layout), and for a module in the product's "x64" subfolder (the
// 64-bit build) the folder above it; then the folder the program stored in its settings, for an
// extension registered from elsewhere. A program that moved is found beside its module, never
// missed for a stale stored folder. Never a place derived from the selection or the current
// directory: a korvella.exe planted on a stick or share beside the selected files must never run.
std::vector<std::string> ProgramCandidates(std::string_view storedFolder, std::string_view moduleFolder);

// A path with a blank is started through its short (8.3) form.
bool NeedsShortForm(std::string_view path);

// The program path, then for every selected path one blank and the path in double quotes.
// The program path goes in unquoted; only when it still holds a blank (the volume has no
// short names) is it quoted, so that it is never split at the blank.
std::string CommandLine(std::string_view programPath, const std::vector<std::string>& paths);

}  // namespace korvella::shellext
