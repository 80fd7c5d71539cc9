#pragma once
// A row's audio tracks: which one it converts, how the list and the row's menu name them.
// Portable: no Windows headers.
#include <string>
#include <vector>

#include "media/probe_answer.h"
#include "window/batch_options.h"

namespace korvella::window {

// The track a row converts until the user picks another: the one marked as the default, else
// the first (0 for a file with none).
int DefaultTrack(const std::vector<media::AudioTrack>& tracks);

// The Format column: "H.264/AAC" for a file with one audio track (or none), and with several
// which one is converted: "H.264 / AAC, 2 of 3 tracks: English".
std::string FormatText(const media::ProbeAnswer& probe, int chosen);

// A track's entry in the row's menu: number, language, title, codec and channels, as far as
// they are known: "2: English - Commentary - AAC, 2 channels".
std::string TrackEntryText(const media::AudioTrack& track, int index);

// What the batch needs of the chosen track's audio; the first stream's when the probe named no
// tracks.
SourceAudio ChosenAudio(const media::ProbeAnswer& probe, int chosen);

}  // namespace korvella::window
