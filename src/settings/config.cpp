/*
 * Builds the settings record's defaults, bounds its encoder indices, and moves the record to and
 * from a KeyStore. LoadRecord starts from DefaultSettings, overlays each stored value in
 * ForEachValue's order, derives `recent` when none was read, then runs FixIndices. SaveRecord
 * writes in that same order. Both turn each ERegistryError into a message and go on with the next
 * value.
 */
#include "settings/config.h"

#include "settings/file_types.h"

#include <type_traits>

namespace korvella::settings {

config cfg;

config DefaultSettings(const PlatformDefaults& platform) {
    config c;
    c.path = platform.programFolder;
    c.user = "User";
    c.bitrate = "1394";
    c.output = platform.myMusic;
    c.recent = c.path;
    c.samefolder = false;
    c.width = -1;
    c.height = -1;
    c.openfolder = false;
    c.col = {130, 160, 0, 80, 80, 120};  // Path starts hidden; File makes room for Details
    c.codec = 0;                    // MP3
    c.mp3srate = 1;                 // 44100 Hz
    c.mp3mode = 1;                  // stereo
    c.mp3bitrate = 5;               // 128 kbit/s
    c.wavsrate = 1;
    c.wavmode = 1;
    c.recurse = false;
    c.askoverwrite = true;
    c.jobs = 0;  // one conversion per logical processor
    c.continueonerror = true;  // a batch goes on past a failed row
    c.mp3copy = true;
    c.m4asrate = 1;     // 44100 Hz
    c.m4amode = 1;      // stereo
    c.m4abitrate = 3;   // 192 kbit/s
    c.opusmode = 1;     // stereo
    c.opusbitrate = 3;  // 128 kbit/s
    c.flaclevel = 5;
    c.flacsrate = 0;    // as the source
    c.flacmode = 0;     // as the source
    c.flacbits = 0;     // 16-bit
    c.tags = true;
    c.nametags = true;
    c.cover = false;
    c.loudness = 0;     // off
    c.keeptree = false;
    c.whenexists = kOverwrite;
    c.filetypes = kDefaultFileTypes;
    return c;
}

void FixIndices(config& c) {
    // An empty PlatformDefaults is enough here: only the index fields are copied from it, and none
    // of them depends on the platform.
    const config defaults = DefaultSettings({});
    // A value that is negative, or at least count, falls back to its default; for example,
    // mp3bitrate 14 with 14 entries becomes 5.
    auto fix = [&](int32_t config::*field, size_t count) {
        if (c.*field < 0 || static_cast<size_t>(c.*field) >= count) c.*field = defaults.*field;
    };
    fix(&config::codec, formats.size());
    fix(&config::mp3srate, samplerates.size());
    fix(&config::mp3mode, modes.size());
    fix(&config::mp3bitrate, mp3bitrates.size());
    fix(&config::wavsrate, samplerates.size());
    fix(&config::wavmode, modes.size());
    // Here 0 means automatic, so 0..kMaxJobs are all valid, which is a count of kMaxJobs + 1.
    fix(&config::jobs, kMaxJobs + 1);
    fix(&config::m4asrate, samplerates.size());
    fix(&config::m4amode, modes.size());
    fix(&config::m4abitrate, m4abitrates.size());
    fix(&config::opusmode, modes.size());
    fix(&config::opusbitrate, opusbitrates.size());
    fix(&config::flaclevel, kMaxFlacLevel + 1);
    fix(&config::flacsrate, flacsrates.size());
    fix(&config::flacmode, flacmodes.size());
    fix(&config::flacbits, flacbits.size());
    fix(&config::loudness, loudnesstargets.size());
    fix(&config::whenexists, kWhenExistsCount);
    // Drops invalid or repeated extensions and lower-cases the rest; a list with none left becomes
    // kDefaultFileTypes.
    c.filetypes = FileTypes(c.filetypes).Text();
}

namespace {
int32_t Number(std::string_view text) {
    int32_t n = 0;
    for (const char c : text) n = n * 10 + (c - '0');
    return n;
}
}  // namespace

std::string Mp3BitRateEntry(size_t bitrate, size_t samplerate) {
    const std::string_view entry = mp3bitrates.at(bitrate);
    // Example: bitrate 0 ("320") at samplerate 3 ("22050"): Mp3MaxBitRate gives 160, and 320 >
    // 160, so the entry is "320 (gives 160)". An index past its list makes .at throw
    // std::out_of_range.
    const int32_t most = Mp3MaxBitRate(Number(samplerates.at(samplerate)));
    if (Number(entry) <= most) return std::string(entry);
    return std::string(entry) + " (gives " + std::to_string(most) + ")";
}

std::string Mp3RateAllowance(size_t samplerate) {
    const std::string_view rate = samplerates.at(samplerate);
    return std::string(rate) + " Hz allows at most " + std::to_string(Mp3MaxBitRate(Number(rate))) + " kbit/s.";
}

// Example: jobs 0 on 32 processors wants 32 and is held to 16; jobs 0 with 0 processors gives 1.
int32_t JobLimit(int32_t jobs, int32_t processors) {
    const int32_t wanted = jobs == 0 ? processors : jobs;
    return wanted < 1 ? 1 : wanted > kMaxJobs ? kMaxJobs : wanted;
}

std::vector<std::string> LoadRecord(KeyStore& store, const PlatformDefaults& platform, config& c) {
    // A field that is absent from the store, or fails to read, is left at this default.
    config loaded = DefaultSettings(platform);
    bool recentStored = false;
    std::vector<std::string> problems;
    ForEachValue(loaded, [&](std::string_view name, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        try {
            if constexpr (std::is_same_v<Field, std::string>) {
                if (auto text = store.ReadText(name)) {
                    field = *text;
                    // Set only after a successful read, so a `recent` that is absent or unreadable
                    // follows the loaded `path`.
                    if (name == "recent") recentStored = true;
                }
            } else if (auto number = store.ReadInteger(name)) {
                // Any nonzero integer is true. Column widths take the integer as read; FixIndices
                // bounds only the indices.
                if constexpr (std::is_same_v<Field, bool>)
                    field = *number != 0;
                else
                    field = *number;
            }
        } catch (const ERegistryError& e) {
            problems.push_back(e.what());
        }
    });
    // `recent` follows `path` as it was settled: stored or defaulted.
    if (!recentStored) loaded.recent = loaded.path;
    FixIndices(loaded);
    // Assigned only here, so an exception other than ERegistryError leaves the caller's record
    // unchanged.
    c = std::move(loaded);
    return problems;
}

std::vector<std::string> SaveRecord(KeyStore& store, const config& c) {
    std::vector<std::string> problems;
    ForEachValue(c, [&](std::string_view name, const auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        try {
            if constexpr (std::is_same_v<Field, std::string>)
                store.WriteText(name, field);
            else
                store.WriteInteger(name, static_cast<int32_t>(field));  // a flag as 0 or 1
        } catch (const ERegistryError& e) {
            // A failing write is noted, and the following values are still written.
            problems.push_back(e.what());
        }
    });
    return problems;
}

}  // namespace korvella::settings
