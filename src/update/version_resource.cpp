/*
 * Reads a program file's version resource into a buffer and takes the first language and code page
 * pair from its translation table. It then looks up four fixed names in the string table for that
 * pair and appends each value found.
 */
#include "update/version_resource.h"

#include <windows.h>

#include <cstdio>

#include "win/file_paths.h"

namespace korvella::update {

bool GetVersionStrings(std::vector<std::string>& list, const std::string& file) {
    list.clear();
    std::string path = file;
    // An empty path from ProgramFile as well ends the call with false and an empty list.
    if (path.empty()) path = win::ProgramFile();
    if (path.empty()) return false;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return false;

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        length < sizeof(Translation))
        return true;  // the resource was read; it names no string table
    char key[9];
    // Eight hex digits plus the terminator fill key exactly; language 0x0007 and code page 0x04E4
    // give "000704E4".
    std::snprintf(key, sizeof key, "%04X%04X", translation->language, translation->codePage);

    for (const char* name : {"FileVersion", "LegalCopyright", "ProductName", "ProductVersion"}) {
        const std::string query = std::string("StringFileInfo\\") + key + "\\" + name;
        char* value = nullptr;
        UINT valueLength = 0;
        // A name that is absent is skipped, so the list keeps the fixed order but positions shift.
        if (VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &valueLength) && value)
            list.emplace_back(value);
    }
    return true;
}

}  // namespace korvella::update
