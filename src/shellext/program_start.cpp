/*
 * Finds the program file to start and starts it as a process. StoredSetting reads a UTF-8 string
 * from the current user's settings key, asking RegGetValueW for the size first and then for the
 * text. GetProgramPath goes through the candidates ProgramCandidates builds from the stored
 * program folder and this module's folder. It makes each one a full path with PathCall and returns
 * the first that is a file, in short form when NeedsShortForm asks for it. StartProgramLine
 * converts the line to UTF-16, passes it to CreateProcessW and closes both returned handles at
 * once.
 */
#include "shellext/program_start.h"

#include "shellext/launch_command.h"
#include "shellext/module.h"
#include "win/text.h"

#include <cwchar>

namespace korvella::shellext {
namespace {

using win::Utf8ToWide;
using win::WideToUtf8;

}  // namespace

std::string StoredSetting(const char* name) {
    const std::wstring key = Utf8ToWide(kSettingsKey), value = Utf8ToWide(name);
    for (;;) {
        DWORD bytes = 0;
        // With no buffer this first call only reports the value's size in bytes, terminator
        // included.
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS)
            return {};
        // One wchar_t of slack: 20 reported bytes give an 11-character buffer of 22 bytes.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LONG status =
            RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &bytes);
        if (status == ERROR_MORE_DATA) continue;  // the value grew in between
        if (status != ERROR_SUCCESS) return {};
        // Cuts at the first null, dropping the terminator and the slack the buffer was sized with.
        text.resize(wcslen(text.c_str()));
        return WideToUtf8(text);
    }
}

namespace {

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Asks a path-rewriting call for its result, growing the buffer as long as it asks for more.
template <class Call>
std::wstring PathCall(Call call) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is short these calls return the size needed with the terminator: needing
        // 300 characters from a 260 buffer returns 301, the buffer grows to 301, and the second
        // call returns 300.
        const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

}  // namespace

std::string GetProgramPath() {
    const std::string moduleFolder = FolderOf(WideToUtf8(ModuleFileName()));
    for (const std::string& candidate : ProgramCandidates(StoredSetting(kProgramFolderValue), moduleFolder)) {
        const std::wstring file = Utf8ToWide(candidate);
        const std::wstring full = PathCall(
            [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(file.c_str(), size, buffer, nullptr); });
        // Skips a candidate that is missing, is a directory, or has no full path (empty).
        if (!IsFile(full)) continue;
        if (!NeedsShortForm(WideToUtf8(full))) return WideToUtf8(full);
        // If the short form cannot be made PathCall gives an empty string, which is returned
        // without trying the next candidate.
        return WideToUtf8(
            PathCall([&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(full.c_str(), buffer, size); }));
    }
    return {};
}

StartResult StartProgramLine(const std::string& commandLine, const std::string& folder, int show) {
    std::wstring line = Utf8ToWide(commandLine);
    // Measured in UTF-16 characters, the unit CreateProcessW counts.
    if (line.size() > kMaxCommandLineLength) return StartResult::CommandLineTooLong;
    const std::wstring directory = Utf8ToWide(folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command-line buffer, so it gets the mutable copy rather
    // than a c_str.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(), &startup,
                        &process))
        return StartResult::Failed;
    // Nothing waits on the new process, so both handles are released at once.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return StartResult::Started;
}

}  // namespace korvella::shellext
