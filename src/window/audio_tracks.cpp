/*
 * Picks the audio track a row converts and turns a probe's answer into the Format column text, a
 * menu entry per track, and the audio the batch plans with. The chosen index goes from
 * DefaultTrack into FormatText and ChosenAudio; each of them falls back to the probe's
 * stream-level values when the index names no track.
 */
#include "window/audio_tracks.h"

#include "window/list_text.h"

namespace korvella::window {

int DefaultTrack(const std::vector<media::AudioTrack>& tracks) {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].isDefault) return static_cast<int>(i);
    return 0;
}

std::string FormatText(const media::ProbeAnswer& probe, int chosen) {
    const auto count = static_cast<int>(probe.tracks.size());
    // With fewer than two tracks, or an index outside them, the plain codec pair is shown, so "1
    // of 1 tracks" never appears.
    if (count < 2 || chosen < 0 || chosen >= count) return window::FormatText(probe.videoCodec, probe.audioCodec);
    const media::AudioTrack& track = probe.tracks[static_cast<size_t>(chosen)];
    std::string text = probe.videoCodec + " / " + track.codec + ", " + std::to_string(chosen + 1) + " of " +
                       std::to_string(count) + " tracks";
    // The language wins; the title names only a track without one.
    const std::string& name = !track.language.empty() ? track.language : track.title;
    if (!name.empty()) text += ": " + name;
    return text;
}

std::string TrackEntryText(const media::AudioTrack& track, int index) {
    std::string text = std::to_string(index + 1) + ":";
    std::string separator = " ";
    for (const std::string* part : {&track.language, &track.title, &track.codec}) {
        if (part->empty()) continue;
        text += separator + *part;
        // After the first part written, the rest join with " - ", as in "2: English - AAC".
        separator = " - ";
    }
    // A separator still " " means no part was written, giving "1: 2 channels"; otherwise ", 2
    // channels" is added.
    if (track.channels > 0)
        text += (separator == " " ? " " : ", ") + std::to_string(track.channels) +
                (track.channels == 1 ? " channel" : " channels");
    return text;
}

SourceAudio ChosenAudio(const media::ProbeAnswer& probe, int chosen) {
    const auto count = static_cast<int>(probe.tracks.size());
    // Any index when the probe lists no tracks is out of range, so this reports track 0 with the
    // stream-level values.
    if (chosen < 0 || chosen >= count)
        return SourceAudio{probe.audioFormat, probe.audioProfile, probe.samplingRate, probe.channels, probe.bitRate,
                           0, count};
    const media::AudioTrack& t = probe.tracks[static_cast<size_t>(chosen)];
    return SourceAudio{t.format, t.profile, t.samplingRate, t.channels, t.bitRate, chosen, count};
}

}  // namespace korvella::window
