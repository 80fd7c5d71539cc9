// fake_probe.exe: a stand-in for the probe program that misbehaves on demand, for the tests of
// what the probe pool does when a helper hangs or dies. It reads path lines as the real one does
// and answers each with the path as its video codec and 1 as its duration, except:
//   a path ending in "hang"   creates the file <path>.seen and then waits until it is ended;
//   a path ending in "crash"  ends the program at once, without an answer.
#include <windows.h>

#include <string>

#include "media/probe_answer.h"

namespace {
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

int main() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string received;
    char buffer[4096];
    for (DWORD count = 0; ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0;) {
        received.append(buffer, count);
        for (size_t end; (end = received.find('\n')) != std::string::npos;) {
            const std::string path = received.substr(0, end);
            received.erase(0, end + 1);
            if (EndsWith(path, "crash")) return 3;
            if (EndsWith(path, "hang")) {
                CloseHandle(CreateFileA((path + ".seen").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
                Sleep(INFINITE);
            }
            korvella::media::ProbeAnswer answer;
            answer.videoCodec = path;
            answer.duration = 1;
            const std::string line = korvella::media::AnswerLine(answer);
            DWORD written = 0;
            WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        }
    }
    return 0;
}
