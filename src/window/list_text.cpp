/*
 * Builds the texts that the list, status bar, console and error boxes show from paths, times and
 * counts. The three path helpers all split at NameStart's index, so FolderPart followed by
 * FileNamePart gives back the whole path.
 */
#include "window/list_text.h"

#include <algorithm>
#include <cstdio>

namespace korvella::window {

namespace {
size_t NameStart(std::string_view path) {
    const size_t sep = path.find_last_of("\\/:");
    // Index just past the last separator, or 0 when there is none: "D:\Video\clip.flv" gives 9, so
    // its folder is "D:\Video\" and its name "clip.flv".
    return sep == std::string_view::npos ? 0 : sep + 1;
}
}  // namespace

std::string FileNamePart(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string FolderPart(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string FileCaption(std::string_view path) {
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string DurationText(int64_t milliseconds) {
    const int64_t seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    char text[32];
    // 125999 ms gives 125 seconds, shown as "2:05".
    std::snprintf(text, sizeof text, "%lld:%.2d", static_cast<long long>(seconds / 60),
                  static_cast<int>(seconds % 60));
    return text;
}

std::string ErrorDisplayText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::string BatchSummary(const BatchCounts& counts, int64_t milliseconds) {
    std::string text;
    const struct { int count; const char* what; } parts[] = {
        {counts.converted, "converted"}, {counts.failed, "failed"}, {counts.skipped, "skipped"},
        {counts.stopped, "stopped"}};
    for (const auto& part : parts) {
        if (part.count == 0) continue;
        // A comma goes only before the second and later non-zero counts, kept in the order
        // converted, failed, skipped, stopped.
        text += (text.empty() ? "" : ", ") + std::to_string(part.count) + " " + part.what;
    }
    return (text.empty() ? std::string("Nothing converted") : text) + " in " + DurationText(milliseconds);
}

std::string RowReportLine(std::string_view status, std::string_view source, std::string_view target,
                          std::string_view note, std::string_view details) {
    std::string line(status);
    // "Done!" becomes "Done! " and, with the space below, is followed by two spaces; "Failed"
    // keeps its six characters.
    line.resize(std::max<size_t>(line.size(), 6), ' ');  // the sources line up under each other
    line += " ";
    line += source;
    if (status == "Done!") {
        line += " -> " + std::string(target);
        if (!note.empty()) line += " (" + std::string(note) + ")";
    }
    if (!details.empty()) line += " (" + std::string(details) + ")";
    return line;
}

}  // namespace korvella::window
