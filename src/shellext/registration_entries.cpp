/*
 * Builds the registry key names and the ordered list of entries for the handler class, all derived
 * from one class identifier. ClassKey, ServerKey and the handler values all use GuidText of
 * kHandlerClsid, so every place that names the class holds the same text.
 */
#include "shellext/registration_entries.h"

#include <cstdio>

namespace korvella::shellext {
namespace {

std::string ClassKey() { return "CLSID\\" + GuidText(kHandlerClsid); }

constexpr char kFileHandlerKey[] = "*\\shellex\\ContextMenuHandlers\\korvella";
constexpr char kFolderHandlerKey[] = "folder\\shellex\\ContextMenuHandlers\\korvella";
constexpr char kApprovedKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

}  // namespace

std::string GuidText(const GuidFields& g) {
    // 38 characters plus the terminator: two braces, 32 hex digits and four hyphens.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                  g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

std::vector<RegistryEntry> RegistrationEntries(std::string_view moduleRegistryPath) {
    const std::string clsid = GuidText(kHandlerClsid);
    // The class key comes before its InprocServer32 subkey, and the handler keys come after,
    // naming the class by the same text.
    return {
        {Hive::ClassesRoot, ClassKey(), "", kClassDescription},
        {Hive::ClassesRoot, ServerKey(), "", std::string(moduleRegistryPath)},
        {Hive::ClassesRoot, ServerKey(), "ThreadingModel", "Apartment"},
        {Hive::ClassesRoot, kFileHandlerKey, "", clsid},
        {Hive::ClassesRoot, kFolderHandlerKey, "", clsid},
        {Hive::LocalMachine, kApprovedKey, clsid, kClassDescription},
    };
}

std::string ServerKey() { return ClassKey() + "\\InprocServer32"; }

// Server key listed first because RegDeleteKeyW fails on a key that still has subkeys.
std::vector<std::string> ClassKeys() { return {ServerKey(), ClassKey()}; }

std::vector<std::string> SharedHandlerKeys() { return {kFileHandlerKey, kFolderHandlerKey}; }

}  // namespace korvella::shellext
