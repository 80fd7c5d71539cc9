#include "win/console_report.h"

namespace korvella::win {

ConsoleReport::ConsoleReport() {
    // Output redirected by the starter (a pipe or a file) comes first.
    const HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
    if (given && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) {
        out_ = given;
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        FreeConsole();
        return;
    }
    out_ = console;
    owned_ = true;
}

ConsoleReport::~ConsoleReport() {
    if (owned_) {
        CloseHandle(out_);
        FreeConsole();
    }
}

void ConsoleReport::Line(const std::string& text) {
    if (!out_) return;
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(out_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace korvella::win
