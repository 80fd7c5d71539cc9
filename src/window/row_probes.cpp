#include "window/row_probes.h"

#include "window/list_text.h"

namespace korvella::window {

RowProbes::RowProbes(win::GuiHandoff& gui, ListRows& rows, int threads, std::string helper,
                     std::function<void(uint32_t id)> answered)
    : rows_(rows), answered_(std::move(answered)),
      answers_(gui, [this](std::vector<Answer> answers) { Fill(std::move(answers)); }),
      pool_(std::make_unique<media::ProbePool>(
          threads, [answers = answers_](uint32_t id, media::ProbeAnswer probe) { answers.Push({id, std::move(probe)}); },
          std::move(helper))) {}

RowProbes::~RowProbes() {
    answers_.Close();
    pool_.reset();
}

void RowProbes::Probe(uint32_t id, const std::string& path) { pool_->Add(id, path); }

std::optional<SourceAudio> RowProbes::Audio(uint32_t id) const {
    const auto found = audio_.find(id);
    if (found == audio_.end()) return std::nullopt;
    return found->second;
}

std::optional<media::ProbeAnswer> RowProbes::Probed(uint32_t id) const {
    const auto found = probed_.find(id);
    if (found == probed_.end()) return std::nullopt;
    return found->second;
}

void RowProbes::Hurry(uint32_t id) { pool_->Hurry(id); }

void RowProbes::Forget(uint32_t id) {
    audio_.erase(id);
    probed_.erase(id);
}

void RowProbes::ForgetAll() {
    pool_->DropAll();
    audio_.clear();
    probed_.clear();
}

void RowProbes::Fill(std::vector<Answer> answers) {
    for (Answer& a : answers) {
        if (rows_.Has(a.id)) {
            // A file the probe cannot read shows "/" and 0:00.
            rows_.SetTextOf(a.id, kFormatColumn, FormatText(a.probe.videoCodec, a.probe.audioCodec));
            rows_.SetTextOf(a.id, kDurationColumn, DurationText(a.probe.duration));
            audio_[a.id] = SourceAudio{a.probe.audioFormat, a.probe.audioProfile, a.probe.samplingRate,
                                       a.probe.channels, a.probe.bitRate};
            probed_[a.id] = std::move(a.probe);
        }
        answered_(a.id);
    }
}

}  // namespace korvella::window
