#pragma once
// Lines for whoever started the program from a console (a script, a scheduled task, korvella.com):
// written to the standard output the program was given (a file or a pipe: UTF-8 bytes), or else
// to the console of the process that started it (UTF-16, so every name shows whatever the
// console's code page). Started from the shell or a shortcut there is neither, and nothing is
// written.
#include <windows.h>

#include <string>
#include <string_view>

namespace korvella::win {

// Writes UTF-8 text to an output: a console gets it through WriteConsoleW, anything else (a file,
// a pipe, the null device) gets the bytes. False when the output took none of it.
bool WriteOutput(HANDLE out, std::string_view text);

class ConsoleReport {
public:
    ConsoleReport();
    ConsoleReport(const ConsoleReport&) = delete;
    ConsoleReport& operator=(const ConsoleReport&) = delete;

    // The program joins its starter's console only while it writes a line there, so that Ctrl+C
    // or closing that console never ends it halfway through a batch.
    void Line(const std::string& text);

private:
    HANDLE given_ = nullptr;  // the redirected standard output, if any
};

}  // namespace korvella::win
