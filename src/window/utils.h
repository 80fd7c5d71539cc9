#pragma once
// Small shell helpers behind the window's commands: the help viewer and the Tools menu's
// companion programs.
#include <windows.h>

#include <array>
#include <string>

#include "win/user_dialogs.h"

namespace korvella::window {

// Opens a help file in the help viewer, at topic when one is given. Throws
// std::runtime_error("Unable to open help file <file>") when the file is missing or the
// viewer cannot be started.
void openhelp(const std::string& file, const std::string& topic = "");

// A companion program of the same maker, started from the Tools menu.
struct Companion {
    const char* caption;  // as in the Tools menu
    const char* key;      // its settings key under HKEY_CURRENT_USER; value "path" is its folder
    const char* program;  // its program file in that folder
    const char* argument;
    const char* webpage;  // where to get it
};

// The Tools menu's entries, in menu order (ids IDM_TOOL_FIRST ...).
extern const std::array<Companion, 7> kCompanions;

// Starts the companion from the folder its settings name; when it has none, tells the user it
// is not installed and opens its web page.
void runcompanion(win::UserDialogs& dialogs, HWND owner, const std::string& key, const std::string& program,
                  const std::string& argument, const std::string& webpage);

}  // namespace korvella::window
