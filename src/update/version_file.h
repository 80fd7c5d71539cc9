#pragma once
// Reads the two values the update check needs from a downloaded PAD version file, through the
// platform's MSXML document. Runs on a thread where COM may be initialised (the window thread).
#include <stdexcept>
#include <string>

namespace korvella::update {

// The file is not well-formed XML, or Program_Info, Web_Info or Download_URLs is missing.
class EVersionFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct VersionFileValues {
    std::string version;      // Program_Info/Program_Version, empty when missing
    std::string downloadUrl;  // Web_Info/Download_URLs/Primary_Download_URL, empty when missing
};

// bytes: the file as downloaded; its encoding is taken from its declaration or byte-order mark.
// Values come back in the process's ANSI code page. Throws EVersionFile.
VersionFileValues ReadVersionFile(const std::string& bytes);

}  // namespace korvella::update
