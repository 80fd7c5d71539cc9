#pragma once
// Texts of a conversion-list row and of the error display. Portable: no Windows headers.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvella::window {

// The file name part of a path: what follows the last '\' or '/' (or ':' of a drive).
std::string FileNamePart(std::string_view path);

// The folder part of a path with its trailing separator ("" when the path has no folder).
std::string FolderPart(std::string_view path);

// The list caption of a file: its name without folder and without extension (the part from
// the last dot of the name on); a name without a dot stays whole.
std::string FileCaption(std::string_view path);

// A playing time in milliseconds as minutes and two-digit seconds ("%d:%.2d"); whole seconds,
// rounded toward zero; minutes have no upper bound. Negative times show as 0:00.
std::string DurationText(int64_t milliseconds);

// What a batch came to, for the status bar: the counts that are not zero and the time it took,
// "12 converted, 1 failed, 2 skipped in 3:07"; "Nothing converted in 0:05" when all are zero.
struct BatchCounts {
    int converted = 0, failed = 0, skipped = 0, stopped = 0;
};
std::string BatchSummary(const BatchCounts& counts, int64_t milliseconds);

// The console's line for a finished row: its status, then the source, and for a converted row
// the file written and how its audio got there when it was not plainly encoded:
// "Done!  D:\Video\clip.flv -> D:\Music\clip.m4a (audio copied)", "Failed D:\Video\bad.flv".
// The row's details, when it has any, follow in parentheses:
// "Skipped D:\Music\song.mp3 (the file is already MP3)".
std::string RowReportLine(std::string_view status, std::string_view source, std::string_view target,
                          std::string_view note = "", std::string_view details = "");

// What the error display shows for an error message: a full stop is added when the last
// character sorts after '.'.
std::string ErrorDisplayText(std::string_view message);

}  // namespace korvella::window
