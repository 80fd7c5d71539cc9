#pragma once
// The file types the program takes (the setting `filetypes`): a list of extensions such as
// "flv;mp4;mkv". Header-only and portable, so that the shell extension, which builds alone for
// 64-bit Windows, reads the value exactly as the program does.
#include <string>
#include <string_view>
#include <vector>

namespace korvella::settings {

inline constexpr char kDefaultFileTypes[] =
    "flv;f4v;mp4;m4v;mov;mkv;webm;avi;wmv;asf;mpg;mpeg;ts;mts;m2ts;3gp;ogv;m4a;aac;mp3;ogg;opus;flac;wma;wav;ac3";

class FileTypes {
public:
    // Extensions are separated by ';', ',' or blanks, with or without "*." or "."; case does not
    // matter. One that holds anything but letters, digits, '_' or '-' (or is longer than 16) is
    // left out; a list left with none is the default list.
    explicit FileTypes(std::string_view list) {
        Read(list);
        if (extensions_.empty()) Read(kDefaultFileTypes);
    }

    // Whether the extension of the path's file name is in the list, compared without case.
    bool Takes(std::string_view path) const {
        const size_t nameStart = path.find_last_of("\\/:");
        const std::string_view name = nameStart == std::string_view::npos ? path : path.substr(nameStart + 1);
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos) return false;
        const std::string extension = Lower(name.substr(dot + 1));
        for (const std::string& taken : extensions_)
            if (taken == extension) return true;
        return false;
    }

    const std::vector<std::string>& Extensions() const { return extensions_; }

    // The list as it is stored: "flv;mp4".
    std::string Text() const { return Joined("", ";"); }
    // The list as an open dialog's pattern: "*.flv;*.mp4".
    std::string Pattern() const { return Joined("*.", ";"); }

private:
    static char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
    static std::string Lower(std::string_view text) {
        std::string lower(text);
        for (char& c : lower) c = LowerChar(c);
        return lower;
    }
    static bool IsSeparator(char c) { return c == ';' || c == ',' || c == ' ' || c == '\t'; }
    static bool Valid(std::string_view extension) {
        if (extension.empty() || extension.size() > 16) return false;
        for (const char c : extension)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
        return true;
    }

    void Read(std::string_view list) {
        size_t i = 0;
        while (i < list.size()) {
            while (i < list.size() && IsSeparator(list[i])) ++i;
            const size_t start = i;
            while (i < list.size() && !IsSeparator(list[i])) ++i;
            std::string_view item = list.substr(start, i - start);
            if (item.starts_with("*")) item.remove_prefix(1);
            if (item.starts_with(".")) item.remove_prefix(1);
            std::string extension = Lower(item);
            if (!Valid(extension)) continue;
            bool listed = false;
            for (const std::string& taken : extensions_) listed = listed || taken == extension;
            if (!listed) extensions_.push_back(std::move(extension));
        }
    }

    std::string Joined(std::string_view prefix, std::string_view separator) const {
        std::string text;
        for (const std::string& extension : extensions_) {
            if (!text.empty()) text += separator;
            text += prefix;
            text += extension;
        }
        return text;
    }

    std::vector<std::string> extensions_;
};

}  // namespace korvella::settings
