#include "win/dropped_files.h"

#include <shlobj.h>

#include "win/text.h"

namespace korvella::win {

namespace {

// The names that follow the header: strings of Char, each ended by a zero, the list by an empty
// one; false when the block ends before the list does.
template <class Char, class Convert>
bool ReadNames(const char* begin, const char* end, Convert convert, std::vector<std::string>& paths) {
    const auto* at = reinterpret_cast<const Char*>(begin);
    const auto* last = reinterpret_cast<const Char*>(end);
    while (at < last && *at) {
        const Char* name = at;
        while (at < last && *at) ++at;
        if (at == last) return false;
        paths.push_back(convert(std::basic_string_view<Char>(name, static_cast<size_t>(at - name))));
        ++at;
    }
    return at < last;
}

std::vector<std::string> AskEachName(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string path(length + 1, '\0');
        path.resize(DragQueryFileA(drop, i, path.data(), length + 1));
        paths.push_back(path);
    }
    return paths;
}

}  // namespace

std::vector<std::string> DroppedPaths(HDROP drop) {
    const SIZE_T size = GlobalSize(drop);
    const auto* header = static_cast<const DROPFILES*>(GlobalLock(drop));
    if (!header) return AskEachName(drop);
    std::vector<std::string> paths;
    bool read = false;
    if (size >= sizeof(DROPFILES) && header->pFiles >= sizeof(DROPFILES) && header->pFiles < size) {
        const char* begin = reinterpret_cast<const char*>(header) + header->pFiles;
        const char* end = reinterpret_cast<const char*>(header) + size;
        read = header->fWide
                   ? ReadNames<wchar_t>(begin, end, [](std::wstring_view name) { return WideToAnsi(name); }, paths)
                   : ReadNames<char>(begin, end, [](std::string_view name) { return std::string(name); }, paths);
    }
    GlobalUnlock(drop);
    // A block laid out otherwise: the system's own reading.
    return read ? paths : AskEachName(drop);
}

}  // namespace korvella::win
