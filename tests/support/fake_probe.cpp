// fake_probe.exe: a stand-in for the probe program that misbehaves on demand, for the tests of
// what the probe pool does when a helper hangs or dies. It takes requests and gives its answers
// exactly as the real one does (the same AnswerRequests), and answers each path with the path as
// its video codec and 1 as its duration (no library answers that), except where the file's name
// without its extension ends in
//   "hang":   it creates the file <path>.seen and then waits until it is ended;
//   "crash":  it ends at once, without an answer;
//   "slow":   the answer comes after half the probe's limit (KORVELLA_PROBE_LIMIT_MS).
#include <windows.h>

#include <string>

#include "media/probe_helper.h"
#include "media/probe_requests.h"

namespace {
bool StemEndsWith(const std::string& path, const std::string& end) {
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    const std::string stem = name.substr(0, name.rfind('.'));
    return stem.size() >= end.size() && stem.compare(stem.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

int main() {
    const bool answered = korvella::media::AnswerRequests(
        GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), [](const std::string& path) {
            if (StemEndsWith(path, "crash")) ExitProcess(3);
            if (StemEndsWith(path, "hang")) {
                CloseHandle(CreateFileA((path + ".seen").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
                Sleep(INFINITE);
            }
            if (StemEndsWith(path, "slow")) Sleep(korvella::media::ProbeLimit() / 2);
            korvella::media::ProbeAnswer answer;
            answer.videoCodec = path;
            answer.duration = 1;
            return answer;
        });
    return answered ? 0 : 1;
}
