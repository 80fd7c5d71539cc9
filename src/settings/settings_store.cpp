/*
 * Chooses where the settings record lives and hands it to LoadRecord or SaveRecord. That is the
 * portable file when PortableSettingsFile names one, otherwise the settingsKey key under
 * HKEY_CURRENT_USER, read through a RegistryKeyStore. The file also supplies the machine values
 * the record's defaults are built from: the program folder, the My Music folder and the processor
 * count.
 */
#include "settings/settings_store.h"

#include "settings/registry_store.h"
#include "settings/settings_file.h"
#include "win/file_paths.h"
#include "win/reg_key.h"

#include <shlobj.h>

namespace korvella::settings {

namespace {
std::string ProgramFolder() {
    const std::string file = win::ProgramFile();
    // Keeps the trailing separator: "C:\Apps\korvella.exe" gives "C:\Apps\". A name with no
    // separator gives an empty string, since npos + 1 is 0.
    return file.substr(0, file.find_last_of("\\/:") + 1);
}

std::string Trimmed(std::string text) {
    // Every byte up to and including the space counts as blank, control characters included.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    return text.substr(first);
}

std::string MyMusicFolder() {
    char folder[MAX_PATH] = {};  // the call's documented buffer size
    // Empty when the folder cannot be found.
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_MYMUSIC, FALSE)) return {};
    return Trimmed(folder);
}
}  // namespace

PlatformDefaults MachineDefaults() { return {ProgramFolder(), MyMusicFolder()}; }

int32_t LogicalProcessors() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int32_t>(info.dwNumberOfProcessors);
}

std::vector<std::string> LoadSettings(config& c) {
    if (const std::string file = PortableSettingsFile(); !file.empty()) return LoadSettingsFile(file, c);
    HKEY key = nullptr;
    // Creates the key when it is missing, but asks only for read access.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        // Without the key the program still runs as on a first start (a record of zeros
        // would give a window of no size and empty encoder settings).
        MemoryKeyStore nothingStored;
        return LoadRecord(nothingStored, MachineDefaults(), c);
    }
    // owner is declared before store, so the key stays open until store is gone.
    win::UniqueKey owner(key);
    RegistryKeyStore store(key);
    return LoadRecord(store, MachineDefaults(), c);
}

std::vector<std::string> SaveSettings(config c) {
    if (const std::string file = PortableSettingsFile(); !file.empty()) return SaveSettingsFile(file, c);
    HKEY key = nullptr;
    // The key is only opened here: when it is missing or cannot be opened for writing, nothing is
    // written and no message is returned.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settingsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return {};
    win::UniqueKey owner(key);
    RegistryKeyStore store(key);
    return SaveRecord(store, c);
}

}  // namespace korvella::settings
