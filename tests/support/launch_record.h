#pragma once
// Seeing what the shell starts: launch_recorder.exe registered as the handler of a URL scheme
// (http, mailto) or copied over a program, and the record it writes (see launch_recorder.cpp).
#include <windows.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/test_paths.h"
#include "win/reg_key.h"

namespace korvella::test {

// Points the shell's handler of a URL scheme at launch_recorder.exe while it lives; the
// recorder writes to `record`. The previous handler comes back afterwards.
class SchemeHandlerRecorder {
public:
    SchemeHandlerRecorder(const std::string& scheme, const std::string& record) {
        SetEnvironmentVariableA("KORVELLA_LAUNCH_RECORD", record.c_str());
        DeleteFileA(record.c_str());
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, (scheme + "\\shell\\open\\command").c_str(), 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
        key_.reset(key);
        char saved[4096];
        DWORD size = sizeof saved;
        DWORD type = 0;
        if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(saved), &size) == ERROR_SUCCESS)
            saved_ = std::string(saved, size ? size - 1 : 0);
        const std::string command = "\"" + TestTool("launch_recorder.exe") + "\" \"%1\"";
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
    }
    ~SchemeHandlerRecorder() {
        if (saved_)
            RegSetValueExA(key_.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_->c_str()),
                           static_cast<DWORD>(saved_->size() + 1));
        else
            RegDeleteValueA(key_.get(), nullptr);
    }
    SchemeHandlerRecorder(const SchemeHandlerRecorder&) = delete;
    SchemeHandlerRecorder& operator=(const SchemeHandlerRecorder&) = delete;

private:
    win::UniqueKey key_;
    std::optional<std::string> saved_;
};

// The command line launch_recorder.exe recorded (the record's first line); empty when none.
inline std::string RecordedCommandLine(const std::string& record) {
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace korvella::test
