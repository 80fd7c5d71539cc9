#pragma once
// The settings KeyStore over the text of a settings file (korvella.ini): `name=value` lines under
// `[Settings]`, numbers in decimal, texts as UTF-8. Portable: reading and writing the file itself
// is settings_file.h's job.
#include "settings/key_store.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvella::settings {

inline constexpr char kSettingsFileName[] = "korvella.ini";
inline constexpr char kSettingsSection[] = "Settings";

class IniKeyStore : public KeyStore {
public:
    // Parses a file's text. Nothing in it is fatal: a line that is neither blank, a comment
    // (`;` or `#`), a `[section]` nor `name=value` is left out and named in Problems().
    explicit IniKeyStore(std::string_view text = {});

    // A text is taken as stored; surrounding blanks are dropped unless it is in double quotes.
    std::optional<std::string> ReadText(std::string_view name) override;
    // A decimal number of 32 bits (negative, or as large as an unsigned one); anything else is
    // InvalidDataType, as a registry value of the wrong type is.
    std::optional<int32_t> ReadInteger(std::string_view name) override;
    // Replaces the value's line, or adds one at the end of [Settings]. A text holding a line
    // break cannot be stored in one line: FailedToSet.
    void WriteText(std::string_view name, std::string_view value) override;
    void WriteInteger(std::string_view name, int32_t value) override;

    // The file's text as it is to be written: the lines read (comments and other sections
    // kept, unreadable lines left out) with the values written since, lines ending in CR LF.
    std::string Text() const;
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    struct Line {
        std::string text;
        bool kept = true;
    };
    void SetLine(std::string_view name, std::string line);
    static std::string Key(std::string_view name);

    std::vector<Line> lines_;
    size_t sectionEnd_ = 0;  // where a new value's line goes; lines_.size() when no section was read
    bool hasSection_ = false;
    std::unordered_map<std::string, size_t> valueLines_;  // lower-cased name -> its line
    std::unordered_map<std::string, std::string> values_;  // lower-cased name -> raw value text
    std::vector<std::string> problems_;
};

}  // namespace korvella::settings
