#pragma once
// The processes another process has started, found by their program's file name.
#include <windows.h>
#include <tlhelp32.h>

#include <vector>

namespace korvella::test {

// The ids of the processes `parent` has started from a file named `exe` (any case) that still run.
inline std::vector<DWORD> ChildProcesses(DWORD parent, const char* exe) {
    std::vector<DWORD> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, exe) == 0)
            found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

}  // namespace korvella::test
