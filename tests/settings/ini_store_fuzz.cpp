// libFuzzer target: arbitrary file texts through the settings file's store. Besides crashes and
// sanitizer reports it checks that a record saved into any file loads back unchanged.
#include "settings/config.h"
#include "settings/ini_store.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvella::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const PlatformDefaults machine{"C:\\P\\", "C:\\M"};
    IniKeyStore store(input);
    config loaded;
    LoadRecord(store, machine, loaded);
    // The texts the file gave, written back as they were read, must read back the same.
    if (!SaveRecord(store, loaded).empty()) return 0;  // a text with a line break is refused
    IniKeyStore again(store.Text());
    config reloaded;
    if (!LoadRecord(again, machine, reloaded).empty() || !(reloaded == loaded)) std::abort();
    return 0;
}
