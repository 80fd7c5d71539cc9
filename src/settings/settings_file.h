#pragma once
// The settings kept in korvella.ini beside the program instead of the registry: read once at
// start and written once at close, as the registry key is.
#include "settings/config.h"

#include <string>
#include <vector>

namespace korvella::settings {

// The path of the settings file beside the running program when one lies there; empty when
// the settings live in the registry. Decided at the first call, for the whole run.
std::string PortableSettingsFile();

// Fills c from the file (see LoadRecord). Returns one message per problem: a line or value
// that could not be read, a file that cannot be read at all (defaults then, and the file is
// not written over at close), a folder the program cannot write (said here, once).
std::vector<std::string> LoadSettingsFile(const std::string& file, config& c);

// Writes all values into a new file beside the old one and moves it over the old one, so that
// a save cut off halfway leaves the old file whole. Returns the problems: a value that cannot
// be stored, or a file that could not be written (not said again when the start said it).
std::vector<std::string> SaveSettingsFile(const std::string& file, const config& c);

}  // namespace korvella::settings
