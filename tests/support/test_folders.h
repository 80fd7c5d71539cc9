#pragma once
// Folders for the Windows-side tests under the generated test data, and a copy of the program
// with the scripted encoder.
#include <windows.h>

#include <string>

#include "support/test_paths.h"

namespace korvella::test {

// Whether a file or folder of that name exists.
inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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

// korvella.exe installed in the folder `name` under the test data, whose ffmpeg.exe is the
// scripted encoder (fake_encoder.exe): each conversion runs the script that the row's file holds,
// whatever the program asks of it. Returns the program's path.
inline std::string ProgramWithScriptedEncoder(const std::string& name) {
    const std::string folder = EmptyFolder(name);
    bool copied = true;
    for (const char* file : {"korvella.exe", "MediaInfo.dll"})
        copied &= CopyFileA(DistFile(file).c_str(), (folder + "\\" + file).c_str(), FALSE) != 0;
    copied &= CopyFileA(TestTool("fake_encoder.exe").c_str(), (folder + "\\ffmpeg.exe").c_str(), FALSE) != 0;
    return copied ? folder + "\\korvella.exe" : std::string();
}

}  // namespace korvella::test
