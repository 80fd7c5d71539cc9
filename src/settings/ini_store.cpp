/*
 * Parses a settings file's text into its lines and, for each name under [Settings], the raw value
 * and the index of its line. Reads come from these maps, and writes edit lines_ so that Text()
 * gives the file back with comments, other sections and order kept. SetLine keeps sectionEnd_,
 * where new names go, in step with the stored indices. Names match without case.
 */
#include "settings/ini_store.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace korvella::settings {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The line as a message shows it: short, and without control characters.
std::string Shown(std::string_view line) {
    std::string shown;
    // Bytes below a blank become '?'; a line over 40 bytes is cut to 40 and ends in '...'.
    for (char c : line.substr(0, 40)) shown += static_cast<unsigned char>(c) < ' ' ? '?' : c;
    return line.size() > 40 ? shown + "..." : shown;
}

// A text that would not survive the reading as it is goes in double quotes.
std::string Stored(std::string_view value) {
    // Example: a value of one blank then x goes in quotes; ReadText trims the raw value, then
    // removes one outer pair, giving the blank back. A value with a leading quote is quoted too,
    // so only the added pair is removed.
    const bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"');
    return quote ? '"' + std::string(value) + '"' : std::string(value);
}

}  // namespace

std::string IniKeyStore::Key(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

IniKeyStore::IniKeyStore(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // an editor's UTF-8 mark
    bool inSettings = false;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        const std::string_view content = Trimmed(line);
        Line kept{std::string(line)};
        if (content.empty() || content.front() == ';' || content.front() == '#') {
        } else if (content.front() == '[' && content.back() == ']') {
            // A second [Settings] section is read too; a name repeated anywhere in the section
            // keeps its last value and line.
            inSettings = EqualNoCase(Trimmed(content.substr(1, content.size() - 2)), kSettingsSection);
            if (inSettings) hasSection_ = true;
        } else if (const size_t equals = content.find('='); equals != std::string_view::npos &&
                                                             !Trimmed(content.substr(0, equals)).empty()) {
            // name=value lines in other sections stay in lines_ but are not indexed. The raw value
            // keeps blanks after '=' but not trailing ones.
            if (inSettings) {
                const std::string key = Key(Trimmed(content.substr(0, equals)));
                valueLines_[key] = lines_.size();
                values_[key] = std::string(content.substr(equals + 1));
            }
        } else {
            problems_.push_back("Unreadable line " + std::to_string(number) + " in " + kSettingsFileName + ": '" +
                                Shown(line) + "'");
            // The line is still stored, so positions in lines_ stay equal to the recorded indices;
            // Text() skips it.
            kept.kept = false;
        }
        // Comments count and blank lines do not, so new values go before the section's trailing
        // blank lines.
        const bool meaningful = kept.kept && !content.empty();
        lines_.push_back(std::move(kept));
        // New values go right after the last meaningful line of the section.
        if (inSettings && meaningful) sectionEnd_ = lines_.size();
    }
    if (!hasSection_) sectionEnd_ = lines_.size();
}

std::optional<std::string> IniKeyStore::ReadText(std::string_view name) {
    const auto found = values_.find(Key(name));
    if (found == values_.end()) return std::nullopt;
    const std::string_view value = Trimmed(found->second);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return std::string(value.substr(1, value.size() - 2));
    return std::string(value);
}

std::optional<int32_t> IniKeyStore::ReadInteger(std::string_view name) {
    const auto found = values_.find(Key(name));
    if (found == values_.end()) return std::nullopt;
    std::string_view digits = Trimmed(found->second);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative || (!digits.empty() && digits.front() == '+')) digits.remove_prefix(1);
    // At most ten digits keep the magnitude below 10^10, so the uint64_t loop cannot overflow
    // before the range check.
    if (digits.empty() || digits.size() > 10) throw ERegistryError(InvalidDataType(name));
    uint64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') throw ERegistryError(InvalidDataType(name));
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    // As a registry DWORD holds it: -1 and 4294967295 are the same 32 bits.
    if (negative ? magnitude > 0x80000000ull : magnitude > 0xFFFFFFFFull) throw ERegistryError(InvalidDataType(name));
    // Example: "-1" gives magnitude 1, 0 - 1 wraps to all ones, and the low 32 bits read as -1.
    // "-2147483648" gives 0x80000000, the lowest int32_t.
    const uint32_t bits = negative ? static_cast<uint32_t>(0 - magnitude) : static_cast<uint32_t>(magnitude);
    return static_cast<int32_t>(bits);
}

void IniKeyStore::SetLine(std::string_view name, std::string line) {
    const std::string key = Key(name);
    // line must begin with name and '='. The map takes the text after it, so ReadText sees the
    // value just written.
    values_[key] = line.substr(name.size() + 1);
    // An existing name is rewritten in its own line, keeping its place among the comments.
    if (const auto found = valueLines_.find(key); found != valueLines_.end()) {
        lines_[found->second].text = std::move(line);
        return;
    }
    if (!hasSection_) {
        // A file without the section (a new or an empty one): it starts at the end.
        if (sectionEnd_ > 0 && !Trimmed(lines_[sectionEnd_ - 1].text).empty())
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd_++), Line{""});
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd_++),
                      Line{"[" + std::string(kSettingsSection) + "]"});
        hasSection_ = true;
    }
    // Inserting at sectionEnd_ shifts every later line by one, so their stored indices follow.
    // Advancing sectionEnd_ keeps new values in the order they were written.
    for (auto& [other, index] : valueLines_)
        if (index >= sectionEnd_) ++index;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd_), Line{std::move(line)});
    valueLines_[key] = sectionEnd_++;
}

void IniKeyStore::WriteText(std::string_view name, std::string_view value) {
    // The value is refused before any change, so the store stays as it was.
    if (value.find_first_of("\r\n") != std::string_view::npos) throw ERegistryError(FailedToSet(name));
    SetLine(name, std::string(name) + '=' + Stored(value));
}

void IniKeyStore::WriteInteger(std::string_view name, int32_t value) {
    SetLine(name, std::string(name) + '=' + std::to_string(value));
}

std::string IniKeyStore::Text() const {
    std::string text;
    for (const Line& line : lines_)
        if (line.kept) text += line.text + "\r\n";
    return text;
}

}  // namespace korvella::settings
