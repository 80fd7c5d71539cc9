#pragma once
// Where Windows-side tests find the staged product, generated fixtures and test tools.
// CTest passes Unix paths in the environment; Wine sees the Unix root as drive Z:.
#include <cstdlib>
#include <string>

namespace korvella::test {

inline std::string WindowsPath(std::string unixPath) {
    for (char& c : unixPath)
        if (c == '/') c = '\\';
    return unixPath.size() > 1 && unixPath[1] == ':' ? unixPath : "Z:" + unixPath;
}

inline std::string FromEnv(const char* name, const std::string& file) {
    const char* dir = std::getenv(name);
    return WindowsPath(std::string(dir ? dir : ".") + "/" + file);
}

// A file staged beside korvella.exe (ffmpeg.exe, MediaInfo.dll, ...).
inline std::string DistFile(const std::string& name) { return FromEnv("KORVELLA_DIST", name); }
// A fixture generated before the tests run.
inline std::string TestData(const std::string& name) { return FromEnv("KORVELLA_TESTDATA", name); }
// A helper program built beside the tests (fake_encoder.exe, ...).
inline std::string TestTool(const std::string& name) { return FromEnv("KORVELLA_TOOLS", name); }

}  // namespace korvella::test
