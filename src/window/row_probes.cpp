/*
 * Keeps what background probes learn about each conversion-list row. Probe hands a row's path to
 * the probe pool, whose threads push each answer into a batching handoff. Fill then runs on the
 * window's thread: it writes the row's Format and Duration columns and stores the answer with its
 * chosen audio track in known_. The query methods read only known_, so they report nothing for a
 * row until Fill has handled its answer, and nothing again after Forget or ForgetAll.
 */
#include "window/row_probes.h"

#include "window/audio_tracks.h"
#include "window/list_text.h"

namespace korvella::window {

// The pool's callback captures answers_ by value, not this, so the pool's threads only push into
// the handoff. answers_ is declared before pool_ and is therefore built first, ready before any
// probe can answer.
RowProbes::RowProbes(win::GuiHandoff& gui, ListRows& rows, int threads, std::string helper,
                     std::function<void(uint32_t id)> answered)
    : rows_(rows), answered_(std::move(answered)),
      answers_(gui, [this](std::vector<Answer> answers) { Fill(std::move(answers)); }),
      pool_(std::make_unique<media::ProbePool>(
          threads, [answers = answers_](uint32_t id, media::ProbeAnswer probe) { answers.Push({id, std::move(probe)}); },
          std::move(helper))) {}

// The handoff is closed first and the pool reset second. The reset happens here in the body, so
// the pool's threads have ended while answers_ and known_ still exist.
RowProbes::~RowProbes() {
    answers_.Close();
    pool_.reset();
}

void RowProbes::Probe(uint32_t id, const std::string& path) { pool_->Add(id, path); }

// Returns nothing for a row that has not answered or has been forgotten. Otherwise ChosenAudio
// derives the audio from the stored answer and the chosen track.
std::optional<SourceAudio> RowProbes::Audio(uint32_t id) const {
    const auto found = known_.find(id);
    if (found == known_.end()) return std::nullopt;
    return ChosenAudio(found->second.probe, found->second.chosen);
}

const std::vector<media::AudioTrack>& RowProbes::Tracks(uint32_t id) const {
    // The static empty vector lets an unknown id still get a reference. A returned reference dies
    // when Forget, ForgetAll or a later Fill replaces or erases the entry that owns it.
    static const std::vector<media::AudioTrack> none;
    const auto found = known_.find(id);
    return found == known_.end() ? none : found->second.probe.tracks;
}

int RowProbes::ChosenTrack(uint32_t id) const {
    const auto found = known_.find(id);
    return found == known_.end() ? 0 : found->second.chosen;
}

void RowProbes::ChooseTrack(uint32_t id, int track) {
    const auto found = known_.find(id);
    // A row without an answer, or a track outside the probe's list, changes nothing. With two
    // tracks, for example, -1 and 2 are both ignored.
    if (found == known_.end() || track < 0 || track >= static_cast<int>(found->second.probe.tracks.size())) return;
    found->second.chosen = track;
    rows_.SetTextOf(id, kFormatColumn, FormatText(found->second.probe, track));
}

std::optional<media::ProbeAnswer> RowProbes::Probed(uint32_t id) const {
    const auto found = known_.find(id);
    if (found == known_.end()) return std::nullopt;
    return found->second.probe;
}

void RowProbes::Hurry(uint32_t id) { pool_->Hurry(id); }

void RowProbes::Forget(uint32_t id) { known_.erase(id); }

// Queued probes are dropped before the map is cleared. Answers still arriving reach Fill, which
// writes columns only for rows that rows_ still has.
void RowProbes::ForgetAll() {
    pool_->DropAll();
    known_.clear();
}

void RowProbes::Fill(std::vector<Answer> answers) {
    for (Answer& a : answers) {
        // A row that has left the list gets no columns and no entry in known_. A repeated answer
        // for the same id replaces the earlier one and resets its track to the default.
        if (rows_.Has(a.id)) {
            // Either name may be empty; a file the probe cannot read shows "/" and 0:00.
            const int chosen = DefaultTrack(a.probe.tracks);
            rows_.SetTextOf(a.id, kFormatColumn, FormatText(a.probe, chosen));
            rows_.SetTextOf(a.id, kDurationColumn, DurationText(a.probe.duration));
            known_[a.id] = Known{std::move(a.probe), chosen};
        }
        // Runs for every answer in the batch, whether or not its row still exists.
        answered_(a.id);
    }
}

}  // namespace korvella::window
