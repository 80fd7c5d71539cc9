/*
 * Builds the program's possible locations and its command line by text rules alone, with backslash
 * as the separator.
 */
#include "shellext/launch_command.h"

#include "shellext/ascii.h"

namespace korvella::shellext {

std::string FolderOf(std::string_view path) {
    // "C:\a\b.flv" gives "C:\a\", "C:x.flv" gives "C:", and "x.flv" gives an empty string.
    const size_t end = path.find_last_of("\\:");
    return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end + 1));
}

std::string ProgramFileIn(std::string_view folder) { return std::string(folder) + "\\korvella.exe"; }

std::vector<std::string> ProgramCandidates(std::string_view storedFolder, std::string_view moduleFolder) {
    std::vector<std::string> candidates;
    if (!moduleFolder.empty()) {
        candidates.push_back(ProgramFileIn(moduleFolder));
        std::string_view folder = moduleFolder;
        while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
        const std::string parent = FolderOf(folder);
        std::string name(folder.substr(parent.size()));
        for (char& c : name) c = AsciiLower(c);
        // The name is compared in lower case, so "X64" also matches. A bare "x64" with no parent
        // adds nothing.
        if (name == "x64" && !parent.empty()) candidates.push_back(ProgramFileIn(parent));
    }
    if (!storedFolder.empty()) candidates.push_back(ProgramFileIn(storedFolder));
    return candidates;
}

bool NeedsShortForm(std::string_view path) { return path.find(' ') != std::string_view::npos; }

std::string CommandLine(std::string_view programPath, const std::vector<std::string>& paths) {
    std::string line;
    if (NeedsShortForm(programPath))
        line.append("\"").append(programPath).append("\"");
    else
        line.append(programPath);
    // Every selected path is quoted, whether or not it holds a blank. Program C:\k.exe with the
    // path C:\a b.flv gives: C:\k.exe "C:\a b.flv".
    for (const std::string& path : paths) line.append(" \"").append(path).append("\"");
    return line;
}

}  // namespace korvella::shellext
