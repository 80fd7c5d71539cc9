#pragma once
// The probe program's side of its pipes: one path per line in, one answer line out for each,
// written as soon as that file is probed. A file that crashes or hangs the probe then costs only
// itself: the files before it have their answers already.
#include <windows.h>

#include <string>

#include "media/probe_answer.h"

namespace korvella::media {

// Answers the path lines read from `input` through `probe` (ProbeAnswer(const std::string&)),
// in their order, until the input ends. False when an answer cannot be written.
template <class Probe>
bool AnswerRequests(HANDLE input, HANDLE output, Probe probe) {
    std::string received;
    char buffer[4096];
    for (DWORD count = 0; ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0;) {
        received.append(buffer, count);
        size_t start = 0;
        for (size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string answer = AnswerLine(probe(received.substr(start, end - start)));
            DWORD written = 0;
            if (!WriteFile(output, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr) ||
                written != answer.size())
                return false;
        }
        received.erase(0, start);
    }
    return true;
}

}  // namespace korvella::media
