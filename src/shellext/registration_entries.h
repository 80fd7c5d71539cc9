#pragma once
// The extension's class identifier and the registry entries by which the shell finds it.
// Only the list of keys and values lives here; writing them is registration.cpp's job.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvella::shellext {

struct GuidFields {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// {9851930A-411E-4D40-94DD-23FA3A84E57D}
inline constexpr GuidFields kHandlerClsid = {
    0x9851930A, 0x411E, 0x4D40, {0x94, 0xDD, 0x23, 0xFA, 0x3A, 0x84, 0xE5, 0x7D}};

inline constexpr char kClassDescription[] = "Convert FLV Files To MP3...";

// Braces, upper-case hexadecimal, groups of 8-4-4-4-12 digits.
std::string GuidText(const GuidFields& guid);

enum class Hive { ClassesRoot, LocalMachine };

struct RegistryEntry {
    Hive hive;
    std::string key;
    std::string valueName;  // empty: the key's default value
    std::string data;       // always a string value
};

// What registering writes, in order. moduleRegistryPath is the module's path as it is to be
// registered (already in its short form when the full path has a blank).
std::vector<RegistryEntry> RegistrationEntries(std::string_view moduleRegistryPath);

// The class's server key, whose presence in a registry view means a build is registered there.
std::string ServerKey();

// What unregistering deletes under HKEY_CLASSES_ROOT, subkeys before their parents. The approval
// value under HKEY_LOCAL_MACHINE stays.
// The class keys: on 64-bit Windows each registry view (32- and 64-bit) holds its own.
std::vector<std::string> ClassKeys();
// The handler keys under "*" and "folder": one copy shared by both views, so they are deleted
// only when neither view still registers the class.
std::vector<std::string> SharedHandlerKeys();

}  // namespace korvella::shellext
