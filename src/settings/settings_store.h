#pragma once
// Loading and saving the settings record under HKEY_CURRENT_USER\Software\Quorvane\korvella\Settings,
// or in the korvella.ini beside the program when one lies there (settings_file.h).
#include "settings/config.h"

#include <string>
#include <vector>

namespace korvella::settings {

inline constexpr char settingsKey[] = "Software\\Quorvane\\korvella\\Settings";

// The running program's folder (with a trailing separator) and the user's My Music folder.
PlatformDefaults MachineDefaults();

// The machine's logical processors: how many conversions "automatic" runs at once (JobLimit).
int32_t LogicalProcessors();

// Opens the key (creating it when missing) and fills c from it; see LoadRecord. When the key can
// be neither opened nor created, c gets the defaults of a first start. Returns one message per
// value that could not be read ("Invalid data type for 'codec'"), for the window to show.
std::vector<std::string> LoadSettings(config& c);

// Writes all 42 values into the key when it can be opened (it is not created here). Returns one
// message per value that could not be written ("Failed to set data for '...'").
std::vector<std::string> SaveSettings(config c);

}  // namespace korvella::settings
