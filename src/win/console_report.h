#pragma once
// Lines for whoever started the program from a console (a script, a scheduled task): written to
// the standard output the program was given, or else to the console of the process that
// started it. Started from the shell or a shortcut there is neither, and nothing is written.
#include <windows.h>

#include <string>

namespace korvella::win {

class ConsoleReport {
public:
    ConsoleReport();
    ~ConsoleReport();
    ConsoleReport(const ConsoleReport&) = delete;
    ConsoleReport& operator=(const ConsoleReport&) = delete;

    void Line(const std::string& text);
    bool Attached() const { return out_ != nullptr; }

private:
    HANDLE out_ = nullptr;
    bool owned_ = false;  // the console's own output, opened here
};

}  // namespace korvella::win
