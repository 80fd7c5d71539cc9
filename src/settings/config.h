#pragma once
// The settings record `config`, its one process-wide instance `cfg`, its defaults, the lists its
// encoder indices select from, and its load and save over a KeyStore.
// Portable: the registry and the platform's folders are reached through settings_store.h.
#include "settings/key_store.h"

#include <array>
#include <iterator>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvella::settings {

// Field order is the registry order. A value-initialised record has empty texts, zero
// integers and false flags.
struct config {
    std::string path;     // folder of the main program, with a trailing separator
    std::string user;     // carried from load to save unchanged
    std::string bitrate;  // carried from load to save unchanged
    std::string output;   // output folder
    std::string recent;   // folder the Add Files dialog opens in
    bool samefolder = false;
    int32_t width = 0;    // outer size of the main window; -1 keeps the designed size
    int32_t height = 0;
    bool openfolder = false;
    std::array<int32_t, 6> col{};  // list column widths: File, Format, Path, Duration, Status, Details
    int32_t codec = 0;       // index into formats (kOriginalAudio: the source's own codec)
    int32_t mp3srate = 0;    // index into samplerates
    int32_t mp3mode = 0;     // index into modes; channel count = index + 1
    int32_t mp3bitrate = 0;  // index into mp3bitrates
    int32_t wavsrate = 0;    // index into samplerates
    int32_t wavmode = 0;     // index into modes
    bool recurse = false;
    bool askoverwrite = false;
    // Beside the values above, under the same key:
    int32_t jobs = 0;              // conversions at once: 0 = one per logical processor, 1..kMaxJobs
    bool continueonerror = false;  // a failed row does not end the batch
    bool mp3copy = false;  // audio that already fits the MP3, M4A or Opus settings is copied, not re-encoded
    int32_t m4asrate = 0;     // index into samplerates
    int32_t m4amode = 0;      // index into modes
    int32_t m4abitrate = 0;   // index into m4abitrates
    int32_t opusmode = 0;     // index into modes
    int32_t opusbitrate = 0;  // index into opusbitrates
    int32_t flaclevel = 0;    // compression level 0..8
    int32_t flacsrate = 0;    // index into flacsrates
    int32_t flacmode = 0;     // index into flacmodes
    int32_t flacbits = 0;     // index into flacbits
    bool tags = false;      // the source's tags (or those the file name gives) go into the output
    bool nametags = false;  // artist and title from the file name where the source has none
    bool cover = false;     // a frame of the video goes into the output as its front cover
    int32_t loudness = 0;     // index into loudnesstargets: 0 leaves the loudness alone
    bool keeptree = false;    // a scanned folder's files keep their folders under the output folder
    int32_t whenexists = 0;   // with askoverwrite off, an existing target is: WhenExists
    std::string filetypes;    // extensions taken by drops, scans, the command line and the context menu

    bool operator==(const config&) const = default;
};

extern config cfg;

// The lists the encoder indices select from; the settings dialog shows them in this order.
inline constexpr std::array<std::string_view, 7> samplerates = {
    "48000", "44100", "32000", "22050", "16000", "11025", "8000"};
inline constexpr std::array<std::string_view, 14> mp3bitrates = {
    "320", "256", "224", "192", "160", "128", "112", "96", "80", "64", "56", "48", "40", "32"};
inline constexpr std::array<std::string_view, 2> modes = {"Mono", "Stereo"};
inline constexpr std::array<std::string_view, 8> m4abitrates = {"320", "256", "224", "192", "160", "128", "112", "96"};
inline constexpr std::array<std::string_view, 8> opusbitrates = {"256", "192", "160", "128", "96", "64", "48", "32"};
inline constexpr int32_t kMaxFlacLevel = 8;
// FLAC keeps the source's rate and channels unless one is chosen: entry 0, then the lists above.
inline constexpr std::array<std::string_view, 8> flacsrates = {
    "As the source", "48000", "44100", "32000", "22050", "16000", "11025", "8000"};
inline constexpr std::array<std::string_view, 3> flacmodes = {"As the source", "Mono", "Stereo"};
inline constexpr std::array<std::string_view, 2> flacbits = {"16", "24"};
// Integrated loudness targets in LUFS, by `loudness`; entry 0 is off.
inline constexpr std::array<int32_t, 4> loudnesstargets = {0, -16, -14, -23};
// What becomes of a target that exists before the batch when nobody is asked.
enum WhenExists : int32_t { kOverwrite = 0, kSkipExisting, kKeepBoth, kWhenExistsCount };

// The highest MP3 bit rate (kbit/s) a sample rate (Hz) allows: MPEG-1 Layer III at 32 to 48 kHz
// goes to 320, MPEG-2 at 16 to 24 kHz to 160, MPEG-2.5 at 8 to 12 kHz to 64. The encoder gives
// that rate where a higher one is chosen.
constexpr int32_t Mp3MaxBitRate(int32_t sampleRate) {
    return sampleRate >= 32000 ? 320 : sampleRate >= 16000 ? 160 : 64;
}

// The MP3 page's entry for bit rate `bitrate` (index into mp3bitrates) at sample rate `samplerate`
// (index into samplerates): the rate itself where it goes with that sample rate, "320 (gives 160)"
// where the encoder would give less.
std::string Mp3BitRateEntry(size_t bitrate, size_t samplerate);
// What the MP3 page says a sample rate (index into samplerates) allows: "22050 Hz allows at most
// 160 kbit/s."
std::string Mp3RateAllowance(size_t samplerate);

// The output formats, by `codec`. MP3 and WAV keep their places; the others follow.
enum Codec : int32_t { kMp3 = 0, kWav, kM4a, kOpus, kFlac, kOriginalAudio, kCodecCount };
inline constexpr std::array<std::string_view, kCodecCount> formats = {"MP3",  "WAV",  "M4A",
                                                                      "Opus", "FLAC", "Original audio"};

// Defaults that come from the machine.
struct PlatformDefaults {
    std::string programFolder;  // with a trailing separator
    std::string myMusic;        // empty when the shell reports none
};

// The record a first start gets: every value absent (`recent` defaults to `path`).
config DefaultSettings(const PlatformDefaults& platform);

// Most conversions a batch runs at once.
inline constexpr int32_t kMaxJobs = 16;

// How many conversions a batch runs at once for the setting `jobs` on a machine with that many
// logical processors: `jobs` itself, or for 0 (automatic) one per processor; 1 to kMaxJobs.
int32_t JobLimit(int32_t jobs, int32_t processors);

// Calls visit(name, field) for each of the 42 stored values in registry order; the field is a
// std::string&, int32_t& or bool& (const when the record is).
template <class Record, class Visit>
void ForEachValue(Record& c, Visit&& visit) {
    visit(std::string_view("path"), c.path);
    visit(std::string_view("user"), c.user);
    visit(std::string_view("bitrate"), c.bitrate);
    visit(std::string_view("output"), c.output);
    visit(std::string_view("recent"), c.recent);
    visit(std::string_view("samefolder"), c.samefolder);
    visit(std::string_view("width"), c.width);
    visit(std::string_view("height"), c.height);
    visit(std::string_view("openfolder"), c.openfolder);
    static constexpr std::string_view colNames[] = {"col0", "col1", "col2", "col3", "col4"};
    for (size_t i = 0; i < std::size(colNames); ++i) visit(colNames[i], c.col[i]);
    visit(std::string_view("codec"), c.codec);
    visit(std::string_view("mp3srate"), c.mp3srate);
    visit(std::string_view("mp3mode"), c.mp3mode);
    visit(std::string_view("mp3bitrate"), c.mp3bitrate);
    visit(std::string_view("wavsrate"), c.wavsrate);
    visit(std::string_view("wavmode"), c.wavmode);
    visit(std::string_view("recurse"), c.recurse);
    visit(std::string_view("askoverwrite"), c.askoverwrite);
    visit(std::string_view("jobs"), c.jobs);
    visit(std::string_view("continueonerror"), c.continueonerror);
    visit(std::string_view("mp3copy"), c.mp3copy);
    visit(std::string_view("m4asrate"), c.m4asrate);
    visit(std::string_view("m4amode"), c.m4amode);
    visit(std::string_view("m4abitrate"), c.m4abitrate);
    visit(std::string_view("opusmode"), c.opusmode);
    visit(std::string_view("opusbitrate"), c.opusbitrate);
    visit(std::string_view("flaclevel"), c.flaclevel);
    visit(std::string_view("flacsrate"), c.flacsrate);
    visit(std::string_view("flacmode"), c.flacmode);
    visit(std::string_view("flacbits"), c.flacbits);
    visit(std::string_view("tags"), c.tags);
    visit(std::string_view("nametags"), c.nametags);
    visit(std::string_view("cover"), c.cover);
    visit(std::string_view("loudness"), c.loudness);
    visit(std::string_view("keeptree"), c.keeptree);
    visit(std::string_view("whenexists"), c.whenexists);
    visit(std::string_view("col5"), c.col[5]);
    visit(std::string_view("filetypes"), c.filetypes);
}

// Puts every encoder index that lies outside its list (a `flaclevel` outside 0..kMaxFlacLevel,
// a `jobs` outside 0..kMaxJobs) back
// to the field's default, writes `filetypes` in its plain form (the default list when it names none), so the lists can be indexed with the record's values without a check.
void FixIndices(config& c);

// Fills c from the store: a stored value is taken as stored, an absent one gets its default.
// A value that cannot be read (wrong type, unreadable) gets its default too and the other
// values still load; the returned messages name each such value once, for the caller to show.
// Encoder indices end up inside their lists.
std::vector<std::string> LoadRecord(KeyStore& store, const PlatformDefaults& platform, config& c);

// Writes all 42 values: texts as text, integers as integers, flags as 0 or 1. A value that
// cannot be written does not stop the others; the returned messages name each such value.
std::vector<std::string> SaveRecord(KeyStore& store, const config& c);

}  // namespace korvella::settings
