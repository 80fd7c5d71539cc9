#pragma once
// Folders for the Windows-side tests under the generated test data.
#include <windows.h>

#include <string>

#include "support/test_paths.h"

namespace korvella::test {

// The folder `name` (may have several levels, "e2e\\mp3") under the test data, made if missing
// and emptied of the files a previous run left in it.
inline std::string EmptyFolder(const std::string& name) {
    for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
        CreateDirectoryA(TestData(name.substr(0, at)).c_str(), nullptr);
    const std::string dir = TestData(name);
    CreateDirectoryA(dir.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    return dir;
}

}  // namespace korvella::test
