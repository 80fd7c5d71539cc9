/*
 * Decides, without Windows calls, which menu flags allow entries, what a path's extension is,
 * whether a file is accepted and in which order entries go in.
 */
#include "shellext/menu_rules.h"

namespace korvella::shellext {

bool FlagsAllowEntries(unsigned flags) {
    const unsigned restricting = kCmfDefaultOnly | kCmfVerbsOnly | kCmfExplore | kCmfNoVerbs;
    // Flags 5 (explore plus default-only) pass through the explore bit, 2 fails, and 0x10 passes
    // because only the low four bits are checked.
    return (flags & restricting) == 0 || (flags & kCmfExplore) != 0;
}

std::string_view Extension(std::string_view path) {
    const size_t nameStart = path.find_last_of("\\/:");
    const std::string_view name = nameStart == std::string_view::npos ? path : path.substr(nameStart + 1);
    const size_t dot = name.rfind('.');
    // The dot is looked for only in the name part, so "C:\a.b\c" has no extension. "x.tar.gz"
    // gives ".gz", with its dot.
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool IsAcceptedFile(std::string_view path, const settings::FileTypes& types) { return types.Takes(path); }

std::vector<const char*> EntriesToInsert(bool isAcceptedFile, bool isFolder) {
    std::vector<const char*> entries;
    if (isAcceptedFile) entries.push_back(kFileEntryText);
    if (isFolder) entries.push_back(kFolderEntryText);
    return entries;
}

}  // namespace korvella::shellext
