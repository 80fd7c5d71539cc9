#include "shellext/launch_command.h"

namespace korvella::shellext {

std::string FolderOf(std::string_view path) {
    const size_t end = path.find_last_of("\\:");
    return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end + 1));
}

std::string ProgramFileIn(std::string_view storedFolder) {
    return std::string(storedFolder) + "\\korvella.exe";
}

bool NeedsShortForm(std::string_view path) { return path.find(' ') != std::string_view::npos; }

std::string CommandLine(std::string_view programPath, const std::vector<std::string>& paths) {
    std::string line;
    if (NeedsShortForm(programPath))
        line.append("\"").append(programPath).append("\"");
    else
        line.append(programPath);
    for (const std::string& path : paths) line.append(" \"").append(path).append("\"");
    return line;
}

}  // namespace korvella::shellext
