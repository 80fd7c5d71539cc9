#include "win/console_report.h"

#include "win/text.h"

namespace korvella::win {
namespace {

// Ctrl+C, Ctrl+Break and the console's close belong to the console's own programs: this one
// only borrows the console for a line.
BOOL WINAPI IgnoreConsoleEvent(DWORD) { return TRUE; }

bool IsConsole(HANDLE out) {
    DWORD mode = 0;
    return GetConsoleMode(out, &mode) != 0;
}

}  // namespace

bool WriteOutput(HANDLE out, std::string_view text) {
    if (text.empty()) return true;
    DWORD written = 0;
    if (IsConsole(out)) {
        const std::wstring wide = Utf8ToWide(text);
        return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) && written;
    }
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written;
}

ConsoleReport::ConsoleReport() {
    SetConsoleCtrlHandler(IgnoreConsoleEvent, TRUE);
    // Output redirected by the starter (a pipe or a file) comes first.
    const HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!given || given == INVALID_HANDLE_VALUE || GetFileType(given) == FILE_TYPE_UNKNOWN) return;
    given_ = given;
    // The encoders and probe helpers must not hold it: the reader waits for its end.
    SetHandleInformation(given_, HANDLE_FLAG_INHERIT, 0);
}

void ConsoleReport::Line(const std::string& text) {
    const std::string line = text + "\r\n";
    // A console's handle takes the line only where the console lets this program write without
    // joining it (Wine started from a terminal); else the starter's console is joined for it.
    if (given_ && (WriteOutput(given_, line) || !IsConsole(given_))) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        WriteOutput(console, line);
        CloseHandle(console);
    }
    FreeConsole();
}

}  // namespace korvella::win
