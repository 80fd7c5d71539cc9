#pragma once
// RowProbes: the conversion list's rows probed in the background. A row is added at once with
// its name, path and "Ready"; its probe runs on the probe pool (one thread per logical
// processor), and when it answers, the row's Format and Duration fill in and what the batch needs
// to know of its audio is kept for it. The probes run in helper processes (`helper`, the probe
// program), or in this process where that program cannot be started.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "media/probe_pool.h"
#include "win/gui_batches.h"
#include "win/gui_handoff.h"
#include "window/batch_options.h"
#include "window/list_rows.h"

namespace korvella::window {

class RowProbes {
public:
    // `answered` runs on the window's thread after a row's answer has been filled in (also for a
    // row that has left the list meanwhile).
    RowProbes(win::GuiHandoff& gui, ListRows& rows, int threads, std::string helper,
              std::function<void(uint32_t id)> answered);
    // Probes still waiting are dropped; those running are waited for; no answer arrives any more.
    ~RowProbes();
    RowProbes(const RowProbes&) = delete;
    RowProbes& operator=(const RowProbes&) = delete;

    void Probe(uint32_t id, const std::string& path);
    // The row's audio as its probe answered, of the track it converts; nothing while it has not
    // answered.
    std::optional<SourceAudio> Audio(uint32_t id) const;
    // The row's probe answer whole (its tags, its video); nothing while it has not answered.
    std::optional<media::ProbeAnswer> Probed(uint32_t id) const;
    // The row's audio tracks (none while its probe has not answered) and the one it converts.
    const std::vector<media::AudioTrack>& Tracks(uint32_t id) const;
    int ChosenTrack(uint32_t id) const;
    // The row converts track `track` from now on; its Format column says so.
    void ChooseTrack(uint32_t id, int track);
    // The row's probe runs next.
    void Hurry(uint32_t id);
    // The row has left the list / every row has.
    void Forget(uint32_t id);
    void ForgetAll();

private:
    struct Answer {
        uint32_t id;
        media::ProbeAnswer probe;
    };
    void Fill(std::vector<Answer> answers);

    ListRows& rows_;
    std::function<void(uint32_t)> answered_;
    win::GuiBatches<Answer> answers_;
    struct Known {
        media::ProbeAnswer probe;
        int chosen = 0;
    };
    std::unordered_map<uint32_t, Known> known_;
    std::unique_ptr<media::ProbePool> pool_;  // last: its threads push into answers_
};

}  // namespace korvella::window
