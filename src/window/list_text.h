#pragma once
// Texts of a conversion-list row and of the error display. Portable: no Windows headers.
#include <cstdint>
#include <initializer_list>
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

// The Format column: "video/audio" by their codecs' names; a video without an audio track says
// so in the audio half ("Sorenson Spark/no sound"), a file the probe could not read shows "/".
std::string FormatText(std::string_view video, std::string_view audio);

// What a batch came to, for the status bar: the counts that are not zero and the time it took,
// "12 converted, 1 failed, 2 skipped in 3:07"; "Nothing converted in 0:05" when all are zero.
// Rows whose target existed and was left as it was are "already there".
struct BatchCounts {
    int converted = 0, failed = 0, skipped = 0, stopped = 0, exists = 0;
};
std::string BatchSummary(const BatchCounts& counts, int64_t milliseconds);

// The console's line for a finished row: its status, then the source, for a converted row the
// file written, and the row's Details in brackets when it has any:
// "Done!  D:\Video\clip.flv -> D:\Music\clip.m4a (audio copied)",
// "Failed D:\Video\bad.flv (not a video or audio file, or damaged)".
std::string RowReportLine(std::string_view status, std::string_view source, std::string_view target,
                          std::string_view details = "");

// Details of a row joined into one text: the non-empty parts, separated by "; ".
std::string JoinedDetails(std::initializer_list<std::string_view> parts);

// What the error display shows for an error message: a full stop is added when the last
// character sorts after '.'.
std::string ErrorDisplayText(std::string_view message);

}  // namespace korvella::window
