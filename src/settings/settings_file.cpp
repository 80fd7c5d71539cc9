#include "settings/settings_file.h"

#include "settings/ini_store.h"
#include "settings/settings_store.h"
#include "win/file_paths.h"
#include "win/handle.h"

#include <windows.h>

namespace korvella::settings {
namespace {

// What the start found, for the save at close.
bool fileUnreadable = false;
bool folderUnwritableSaid = false;

std::string NewFile(const std::string& file) { return file + ".new"; }

std::string ProgramFolder() {
    const std::string program = win::ProgramFile();
    return program.substr(0, program.find_last_of("\\/:") + 1);
}

bool ReadWhole(const std::string& file, std::string& text) {
    win::UniqueHandle h(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    text.clear();
    char chunk[16384];
    DWORD got = 0;
    while (ReadFile(h.get(), chunk, sizeof chunk, &got, nullptr)) {
        if (got == 0) return true;
        text.append(chunk, got);
    }
    return false;
}

bool WriteWhole(const std::string& file, const std::string& text) {
    win::UniqueHandle h(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!h) return false;
    DWORD written = 0;
    return WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size() && FlushFileBuffers(h.get());
}

// Whether a file can be made in the settings file's folder. The new file of a save that was cut
// off is removed on the way.
bool FolderWritable(const std::string& file) {
    win::UniqueHandle h(CreateFileA(NewFile(file).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return h || GetLastError() != ERROR_ACCESS_DENIED;  // held by another program: tried again at close
}

}  // namespace

std::string PortableSettingsFile() {
    // Decided once: a file removed while the program runs does not send the save to the registry.
    static const std::string decided = [] {
        const std::string file = ProgramFolder() + kSettingsFileName;
        const DWORD attributes = GetFileAttributesA(file.c_str());
        return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ? std::string()
                                                                                                : file;
    }();
    return decided;
}

std::vector<std::string> LoadSettingsFile(const std::string& file, config& c) {
    std::string text;
    fileUnreadable = !ReadWhole(file, text);
    if (fileUnreadable) {
        MemoryKeyStore nothingStored;
        LoadRecord(nothingStored, MachineDefaults(), c);
        return {"Cannot read the settings file " + file +
                "; Korvella runs with its default settings and leaves the file as it is"};
    }
    IniKeyStore store(text);
    std::vector<std::string> problems = store.Problems();
    for (std::string& problem : LoadRecord(store, MachineDefaults(), c)) problems.push_back(std::move(problem));
    folderUnwritableSaid = !FolderWritable(file);
    if (folderUnwritableSaid)
        problems.push_back("Korvella cannot write to its folder, so the settings changed in this session are not "
                           "saved in " + file);
    return problems;
}

std::vector<std::string> SaveSettingsFile(const std::string& file, const config& c) {
    if (fileUnreadable) return {};
    // The file as it is now: comments and lines put there by hand stay.
    std::string text;
    ReadWhole(file, text);
    IniKeyStore store(text);
    std::vector<std::string> problems = SaveRecord(store, c);
    const std::string fresh = NewFile(file);
    if (WriteWhole(fresh, store.Text()) &&
        MoveFileExA(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return problems;
    DeleteFileA(fresh.c_str());
    if (!folderUnwritableSaid) problems.push_back("Failed to save the settings in " + file);
    return problems;
}

}  // namespace korvella::settings
