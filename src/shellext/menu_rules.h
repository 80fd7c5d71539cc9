#pragma once
// What the context menu offers for a selection: the flag rule, the accepted file types and the
// entries to insert. Pure decisions, no Windows calls, so they are tested natively.
#include <string_view>
#include <vector>

#include "settings/file_types.h"

namespace korvella::shellext {

inline constexpr char kFileEntryText[] = "Convert To MP3...";
// The character between "folder" and "s" is a backtick.
inline constexpr char kFolderEntryText[] = "Convert this folder`s FLV Files To MP3...";
inline constexpr char kHelpText[] = "Convert FLV Files To MP3...";

// The shell's QueryContextMenu flags that matter here.
inline constexpr unsigned kCmfDefaultOnly = 0x1;
inline constexpr unsigned kCmfVerbsOnly = 0x2;
inline constexpr unsigned kCmfExplore = 0x4;
inline constexpr unsigned kCmfNoVerbs = 0x8;

// Entries are offered for a normal context menu (low four bits clear; higher bits such as
// CMF_CANRENAME do not matter) and whenever the Explorer tree asks (CMF_EXPLORE).
bool FlagsAllowEntries(unsigned flags);

// The extension of the file-name part: from its last dot to the end, empty without a dot.
std::string_view Extension(std::string_view path);

// True when the extension, compared without case, is one of `types` (the program's `filetypes`).
bool IsAcceptedFile(std::string_view path, const settings::FileTypes& types);

// The entry texts in the order they are inserted at the same menu position. Each insertion
// goes in front of the previous one, so for a folder named "x.flv" the folder entry ends up
// above the file entry.
std::vector<const char*> EntriesToInsert(bool isAcceptedFile, bool isFolder);

}  // namespace korvella::shellext
