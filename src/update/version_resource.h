#pragma once
// GetVersionStrings: the version strings of a program file's version resource.
#include <string>
#include <vector>

namespace korvella::update {

// Fills list with the "FileVersion", "LegalCopyright", "ProductName" and "ProductVersion"
// strings found, in that order, in the version resource of file (empty: this process's own
// program file). Returns false when the file has no readable version resource.
bool GetVersionStrings(std::vector<std::string>& list, const std::string& file = {});

}  // namespace korvella::update
