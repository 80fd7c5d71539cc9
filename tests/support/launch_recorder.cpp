// Stands in for a program the tests expect to be started (korvella.exe for the context menu,
// the web browser, the help viewer, a companion program): copied or registered under that
// program's name, it writes the command line it was started with, its current directory and
// the window show state it was given (UTF-8, one per line) to the file named by
// KORVELLA_LAUNCH_RECORD. It writes a side file first and renames it, so a reader never sees
// half a record.
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size) - 1);
    return out;
}

}  // namespace

int main() {
    wchar_t target[4096];
    if (!GetEnvironmentVariableW(L"KORVELLA_LAUNCH_RECORD", target, 4096)) return 2;
    wchar_t directory[4096];
    GetCurrentDirectoryW(4096, directory);
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
    const std::string record =
        Utf8(GetCommandLineW()) + "\n" + Utf8(directory) + "\n" + std::to_string(show) + "\n";

    const std::wstring partial = std::wstring(target) + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
