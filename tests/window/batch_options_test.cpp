/*
 * Checks, without starting any process, the functions that turn a settings::config, and where a
 * probe answered a SourceAudio, into the encoder's option text, the target, partial and numbered
 * file names, the row's route and the loudness pass's options. Every case starts from Defaults()
 * and changes only the fields it is about, then compares whole strings, so a changed table entry
 * or option order shows as a mismatch. PlanRow chooses the route (copy, encode or decode to FLAC),
 * and RowArguments, TargetFile and RouteNote follow that choice. The loudness tests feed a
 * measuring pass's printed summary, through ParseLoudnessMeasure, into the second pass's options.
 */
#include "window/batch_options.h"

#include <gtest/gtest.h>

using namespace korvella;
using namespace korvella::window;

namespace {

// Pins the output folder to D:\Music whatever DefaultSettings picks from its two paths, so the
// expected targets below can name it.
settings::config Defaults() {
    settings::config c = settings::DefaultSettings({"E:\\Apps\\Conv\\", "D:\\Music"});
    c.output = "D:\\Music";
    return c;
}

}  // namespace

// The defaults give MP3 through libmp3lame at 128k, stereo, 44100 Hz; codec 1 (WAV) keeps the
// channel and rate options but drops both codec and bit rate.
TEST(BatchOptions, DefaultMp3AndWavOptionTexts) {
    settings::config c = Defaults();
    EXPECT_EQ(EncoderArguments(c, "D:\\Music\\clip.mp3"),
              "-acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"D:\\Music\\clip.mp3\"");
    c.codec = 1;
    EXPECT_EQ(EncoderArguments(c, "D:\\Music\\clip.wav"), "-vn -ac 2 -ar 44100 \"D:\\Music\\clip.wav\"");
}

// Worked from the cases: for MP3, srate 6 selects 8000 Hz, 3 selects 22050 and 0 selects 48000;
// mode 0 is mono and 1 is stereo; bitrate 0, 7 and 13 select 320k, 96k and 32k. srate 7, mode 2
// and bitrate 14 are past their tables and fall back to 44100, stereo and 128k, as -1 does.
TEST(BatchOptions, EachIndexSelectsItsTableEntry) {
    const struct { int codec, srate, mode, bitrate; const char* expected; } cases[] = {
        {0, 6, 0, 13, "-acodec libmp3lame -ab 32k -ac 1 -ar 8000 \"t\""},
        {0, 0, 1, 0, "-acodec libmp3lame -ab 320k -ac 2 -ar 48000 \"t\""},
        {0, 3, 1, 7, "-acodec libmp3lame -ab 96k -ac 2 -ar 22050 \"t\""},
        {1, 6, 0, 13, "-vn -ac 1 -ar 8000 \"t\""},
        {1, 0, 1, 0, "-vn -ac 2 -ar 48000 \"t\""},
        // Out-of-range indices (hand-edited registry) fall back to each field's default.
        {0, 7, 2, 14, "-acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"t\""},
        {1, -1, -1, 0, "-vn -ac 2 -ar 44100 \"t\""},
    };
    // The MP3 and WAV fields get the same index so that one row checks both tables; only MP3 reads
    // a bit rate.
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.codec = k.codec;
        c.mp3srate = c.wavsrate = k.srate;
        c.mp3mode = c.wavmode = k.mode;
        c.mp3bitrate = k.bitrate;
        EXPECT_EQ(EncoderArguments(c, "t"), k.expected) << k.codec << " " << k.srate << " " << k.mode;
    }
}

// Looks for each option by substring, so the check does not depend on the order of the WAV
// options.
TEST(BatchOptions, WavNamesNeitherCodecNorBitRate) {
    settings::config c = Defaults();
    c.codec = 1;
    const std::string args = EncoderArguments(c, "x.wav");
    EXPECT_EQ(args.find("-acodec"), std::string::npos);
    EXPECT_EQ(args.find("-ab"), std::string::npos);
    EXPECT_NE(args.find("-vn"), std::string::npos);
}

// With samefolder the target sits beside the source and the dialog folder is the source's folder
// with a trailing backslash; otherwise both use the output folder, which has none. Only the last
// dot in the file's own name is an extension: movie.part1.flv becomes movie.part1.wav, and the dot
// in D:\v.d is not one, so noext gains .mp3. A source already ending in the output extension maps
// onto itself.
TEST(BatchOptions, TargetInOutputFolderOrBesideSource) {
    const struct { bool same; int codec; const char* source; const char* target; const char* folder; } cases[] = {
        {false, 0, "D:\\Video\\clip.flv", "D:\\Music\\clip.mp3", "D:\\Music"},
        {false, 1, "D:\\Video\\clip.flv", "D:\\Music\\clip.wav", "D:\\Music"},
        {true, 0, "D:\\Video\\clip.flv", "D:\\Video\\clip.mp3", "D:\\Video\\"},
        {true, 1, "D:\\Video\\movie.part1.flv", "D:\\Video\\movie.part1.wav", "D:\\Video\\"},
        {true, 0, "D:\\Video\\noext", "D:\\Video\\noext.mp3", "D:\\Video\\"},
        {false, 0, "D:\\v.d\\noext", "D:\\Music\\noext.mp3", "D:\\Music"},
        // Same folder, a source that already has the output extension: the target is the source.
        {true, 0, "D:\\Video\\song.mp3", "D:\\Video\\song.mp3", "D:\\Video\\"},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.samefolder = k.same;
        c.codec = k.codec;
        EXPECT_EQ(TargetFile(c, k.source), k.target) << k.source;
        EXPECT_EQ(DialogFolder(c, k.source), k.folder) << k.source;
    }
}

// The encoder writes beside the target under a name that keeps its extension; targets that differ
// (the save dialog takes any name) never share a partial name, nor is one the partial of another.
TEST(BatchOptions, PartialNameKeepsTheExtensionAndIsTheTargetsOwn) {
    // The partial name inserts .korvella-partial before the file's last extension and appends it
    // when there is none; dots in folder names and forward slashes are left as they are.
    const struct { const char* target; const char* partial; } cases[] = {
        {"D:\\Music\\clip.mp3", "D:\\Music\\clip.korvella-partial.mp3"},
        {"D:\\Music\\clip.wav", "D:\\Music\\clip.korvella-partial.wav"},
        {"D:\\My.Music\\a.b.mp3", "D:\\My.Music\\a.b.korvella-partial.mp3"},
        {"D:/Music/clip.mp3", "D:/Music/clip.korvella-partial.mp3"},
        {"D:\\Music\\clip", "D:\\Music\\clip.korvella-partial"},
        {"D:\\Music\\clip.korvella-partial", "D:\\Music\\clip.korvella-partial.korvella-partial"},
        {"D:\\Music\\clip.korvella-partial.mp3", "D:\\Music\\clip.korvella-partial.korvella-partial.mp3"},
        {"clip.mp3", "clip.korvella-partial.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(PartialFile(c.target), c.partial) << c.target;
    // Every pair of distinct targets must give distinct partials, including targets that already
    // look like partials: clip.mp3 gives clip.korvella-partial.mp3, while a target of that very
    // name gives clip.korvella-partial.korvella-partial.mp3.
    for (const auto& a : cases)
        for (const auto& b : cases)
            if (std::string(a.target) != b.target) EXPECT_NE(PartialFile(a.target), PartialFile(b.target));
}

// A copy fits only for Layer 3 MPEG audio at the chosen rate and channels whose known bit rate is
// not above the chosen one. Bitrate index 5 is 128 kbit/s, since the 128000 source fits exactly
// there. A bit rate of 0 means unknown and never fits, nor does an empty SourceAudio, the setting
// turned off, or WAV output.
TEST(BatchOptions, Mp3AudioThatFitsTheSettingsIsCopied) {
    const SourceAudio fits{"MPEG Audio", "Layer 3", 44100, 2, 128000};
    const struct { const char* what; SourceAudio audio; int codec; bool copy; int bitrate; bool fits; } cases[] = {
        {"fits exactly", fits, 0, true, 5, true},
        {"lower bit rate", {"MPEG Audio", "Layer 3", 44100, 2, 96000}, 0, true, 5, true},
        {"higher bit rate", {"MPEG Audio", "Layer 3", 44100, 2, 160000}, 0, true, 5, false},
        {"bit rate asked lower", fits, 0, true, 7, false},  // 96 kbit/s
        {"bit rate asked higher", fits, 0, true, 0, true},  // 320 kbit/s
        {"unknown bit rate", {"MPEG Audio", "Layer 3", 44100, 2, 0}, 0, true, 5, false},
        {"other rate", {"MPEG Audio", "Layer 3", 22050, 2, 64000}, 0, true, 5, false},
        {"mono", {"MPEG Audio", "Layer 3", 44100, 1, 64000}, 0, true, 5, false},
        {"layer 2", {"MPEG Audio", "Layer 2", 44100, 2, 128000}, 0, true, 5, false},
        {"AAC", {"AAC", "LC", 44100, 2, 128000}, 0, true, 5, false},
        {"no audio", {}, 0, true, 5, false},
        {"setting off", fits, 0, false, 5, false},
        {"WAV output", fits, 1, true, 5, false},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.codec = k.codec;
        c.mp3copy = k.copy;
        c.mp3bitrate = k.bitrate;
        EXPECT_EQ(CopyFits(c, k.audio), k.fits) << k.what;
    }
    // Mode 0 and srate 3 choose mono at 22050 Hz, so a mono 22050 source now fits: the comparison
    // is with the chosen settings, not with stereo 44100.
    settings::config mono = Defaults();
    mono.mp3mode = 0;
    mono.mp3srate = 3;
    EXPECT_TRUE(CopyFits(mono, {"MPEG Audio", "Layer 3", 22050, 1, 64000}));
    // The MP3 copy text names no stream map and no container.
    EXPECT_EQ(CopyArguments("D:\\Music\\clip.mp3"), "-vn -acodec copy \"D:\\Music\\clip.mp3\"");
}

// M4A, Opus and FLAC options each start with -map 0:a:0 -vn and end with an explicit -f container
// before the quoted target. Opus is always given -ar 48000, and its bitrate indices 7 and 0 give
// 32k and 256k. FLAC defaults to level 5 and s16 with no -ac or -ar; flacbits 1 gives s32,
// flacmode 1 and 2 give mono and stereo, flacsrate 1 and 2 give 48000 and 44100, and level 9 or
// flacbits 2 fall back to the defaults. M4A index 8 is already out of range.
TEST(BatchOptions, NewFormatsNameTheirStreamEncoderAndContainer) {
    const struct { int codec; void (*set)(settings::config&); const char* expected; } cases[] = {
        {2, [](settings::config&) {},
         "-map 0:a:0 -vn -c:a aac -b:a 192k -ac 2 -ar 44100 -movflags +faststart -f ipod \"t\""},
        {2, [](settings::config& c) { c.m4abitrate = 7; c.m4amode = 0; c.m4asrate = 6; },
         "-map 0:a:0 -vn -c:a aac -b:a 96k -ac 1 -ar 8000 -movflags +faststart -f ipod \"t\""},
        {2, [](settings::config& c) { c.m4abitrate = 8; c.m4asrate = -1; },  // out of range: defaults
         "-map 0:a:0 -vn -c:a aac -b:a 192k -ac 2 -ar 44100 -movflags +faststart -f ipod \"t\""},
        {3, [](settings::config&) {}, "-map 0:a:0 -vn -c:a libopus -b:a 128k -ac 2 -ar 48000 -f opus \"t\""},
        {3, [](settings::config& c) { c.opusbitrate = 7; c.opusmode = 0; },
         "-map 0:a:0 -vn -c:a libopus -b:a 32k -ac 1 -ar 48000 -f opus \"t\""},
        {3, [](settings::config& c) { c.opusbitrate = 0; },
         "-map 0:a:0 -vn -c:a libopus -b:a 256k -ac 2 -ar 48000 -f opus \"t\""},
        {4, [](settings::config&) {}, "-map 0:a:0 -vn -c:a flac -compression_level 5 -sample_fmt s16 -f flac \"t\""},
        {4, [](settings::config& c) { c.flaclevel = 8; c.flacbits = 1; c.flacmode = 1; c.flacsrate = 2; },
         "-map 0:a:0 -vn -c:a flac -compression_level 8 -sample_fmt s32 -ac 1 -ar 44100 -f flac \"t\""},
        {4, [](settings::config& c) { c.flaclevel = 0; c.flacmode = 2; c.flacsrate = 1; },
         "-map 0:a:0 -vn -c:a flac -compression_level 0 -sample_fmt s16 -ac 2 -ar 48000 -f flac \"t\""},
        {4, [](settings::config& c) { c.flaclevel = 9; c.flacbits = 2; },
         "-map 0:a:0 -vn -c:a flac -compression_level 5 -sample_fmt s16 -f flac \"t\""},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.codec = k.codec;
        k.set(c);
        EXPECT_EQ(EncoderArguments(c, "t"), k.expected);
        // With no probe answer (nullopt), RowArguments must give exactly the plain encoder
        // options.
        EXPECT_EQ(RowArguments(c, std::nullopt, "t"), k.expected);
    }
}

// The copy for M4A and Opus as for MP3: the same codec at the chosen rate and channels, with a
// known bit rate not above the chosen one; the copy names the stream and container too.
TEST(BatchOptions, AacAndOpusThatFitAreCopied) {
    // M4A copies AAC and Opus copies Opus under the same rule as MP3: same codec, rate and
    // channels, with a known bit rate not above the chosen one (192k for M4A and 128k for Opus by
    // default). FLAC never copies.
    const struct { const char* what; int codec; SourceAudio audio; bool copy; } cases[] = {
        {"AAC fits M4A", 2, {"AAC", "LC", 44100, 2, 192000}, true},
        {"AAC at a lower rate", 2, {"AAC", "LC", 44100, 2, 96000}, true},
        {"AAC above the bit rate", 2, {"AAC", "LC", 44100, 2, 256000}, false},
        {"AAC other sample rate", 2, {"AAC", "LC", 48000, 2, 128000}, false},
        {"AAC mono", 2, {"AAC", "LC", 44100, 1, 64000}, false},
        {"AAC unknown bit rate", 2, {"AAC", "LC", 44100, 2, 0}, false},
        {"MP3 for M4A", 2, {"MPEG Audio", "Layer 3", 44100, 2, 128000}, false},
        {"Opus fits Opus", 3, {"Opus", "", 48000, 2, 96000}, true},
        {"Opus above the bit rate", 3, {"Opus", "", 48000, 2, 160000}, false},
        {"Opus mono", 3, {"Opus", "", 48000, 1, 64000}, false},
        {"AAC for Opus", 3, {"AAC", "LC", 48000, 2, 96000}, false},
        {"FLAC never copies", 4, {"FLAC", "", 44100, 2, 900000}, false},
    };
    for (const auto& k : cases) {
        // The mp3copy field gates copying for M4A and Opus too, so each case is run with it on and
        // off.
        for (const bool setting : {true, false}) {
            settings::config c = Defaults();
            c.codec = k.codec;
            c.mp3copy = setting;
            // The route is expected to be Copy only when the audio fits and the setting is on.
            const bool copy = k.copy && setting;
            EXPECT_EQ(CopyFits(c, k.audio), copy) << k.what;
            const RowPlan plan = PlanRow(c, k.audio);
            EXPECT_EQ(plan.route, copy ? AudioRoute::Copy : AudioRoute::Encode) << k.what;
            // RowArguments differs from the encoder text exactly when the row copies.
            EXPECT_EQ(RowArguments(c, k.audio, "t") == EncoderArguments(c, "t"), !copy) << k.what;
        }
    }
    // The M4A copy keeps -movflags +faststart and the ipod muxer, and the Opus copy keeps -f opus,
    // so only the codec option changes.
    settings::config c = Defaults();
    c.codec = 2;
    EXPECT_EQ(RowArguments(c, SourceAudio{"AAC", "LC", 44100, 2, 128000}, "D:\\Music\\clip.m4a"),
              "-map 0:a:0 -vn -c:a copy -movflags +faststart -f ipod \"D:\\Music\\clip.m4a\"");
    c.codec = 3;
    EXPECT_EQ(RowArguments(c, SourceAudio{"Opus", "", 48000, 2, 128000}, "t"), "-map 0:a:0 -vn -c:a copy -f opus \"t\"");
    // MP3 keeps its old copy text, without -map, unlike the newer formats.
    c.codec = 0;  // the MP3 copy keeps its option text
    EXPECT_EQ(RowArguments(c, SourceAudio{"MPEG Audio", "Layer 3", 44100, 2, 128000}, "t"), "-vn -acodec copy \"t\"");
}

// Original audio: the source's codec copied into its own container, FLAC where it has none or
// the probe did not say.
TEST(BatchOptions, OriginalAudioGoesIntoTheContainerOfItsCodec) {
    // For Original audio (codec 5) each probed codec is copied into its own container. PCM with no
    // byte order named, or Little, goes to WAV, while Big-endian PCM is decoded to FLAC, as are
    // Layer 2, Nellymoser, Speex, ADPCM, WMA and a row the probe found no audio in.
    const struct { SourceAudio audio; const char* target; const char* args; AudioRoute route; } cases[] = {
        {{"AAC", "LC", 44100, 2, 96000}, "D:\\Music\\clip.m4a", "-c:a copy -movflags +faststart -f ipod", AudioRoute::Copy},
        {{"MPEG Audio", "Layer 3", 22050, 1, 32000}, "D:\\Music\\clip.mp3", "-c:a copy -f mp3", AudioRoute::Copy},
        {{"Opus", "", 48000, 2, 0}, "D:\\Music\\clip.opus", "-c:a copy -f opus", AudioRoute::Copy},
        {{"Vorbis", "", 44100, 2, 0}, "D:\\Music\\clip.ogg", "-c:a copy -f ogg", AudioRoute::Copy},
        {{"FLAC", "", 96000, 2, 0}, "D:\\Music\\clip.flac", "-c:a copy -f flac", AudioRoute::Copy},
        {{"PCM", "", 44100, 2, 1411200}, "D:\\Music\\clip.wav", "-c:a copy -f wav", AudioRoute::Copy},
        {{"PCM", "Little", 48000, 2, 1536000}, "D:\\Music\\clip.wav", "-c:a copy -f wav", AudioRoute::Copy},
        {{"PCM", "Big", 48000, 2, 1536000}, "D:\\Music\\clip.flac", "-c:a flac -f flac", AudioRoute::DecodeToFlac},
        {{"AC-3", "", 48000, 6, 384000}, "D:\\Music\\clip.ac3", "-c:a copy -f ac3", AudioRoute::Copy},
        {{"MPEG Audio", "Layer 2", 48000, 2, 192000}, "D:\\Music\\clip.flac", "-c:a flac -f flac", AudioRoute::DecodeToFlac},
        {{"Nellymoser", "", 22050, 1, 0}, "D:\\Music\\clip.flac", "-c:a flac -f flac", AudioRoute::DecodeToFlac},
        {{"Speex", "", 16000, 1, 0}, "D:\\Music\\clip.flac", "-c:a flac -f flac", AudioRoute::DecodeToFlac},
        {{"ADPCM", "", 22050, 1, 0}, "D:\\Music\\clip.flac", "-c:a flac -f flac", AudioRoute::DecodeToFlac},
        {{"WMA", "", 44100, 2, 128000}, "D:\\Music\\clip.flac", "-c:a flac -f flac", AudioRoute::DecodeToFlac},
        {{}, "D:\\Music\\clip.flac", "-c:a flac -f flac", AudioRoute::DecodeToFlac},  // no audio the probe saw
    };
    for (const auto& k : cases) {
        // Each case runs with the copy setting both on and off to show that Original audio ignores
        // it.
        for (const bool setting : {true, false}) {  // the copy setting does not matter here
            settings::config c = Defaults();
            c.codec = 5;
            c.mp3copy = setting;
            // Original audio always needs a probe, because both the extension and the route depend
            // on the source codec.
            EXPECT_TRUE(NeedsProbe(c));
            EXPECT_EQ(TargetFile(c, "D:\\Video\\clip.flv", k.audio), k.target) << k.audio.format;
            EXPECT_EQ(RowArguments(c, k.audio, "t"), "-map 0:a:0 -vn " + std::string(k.args) + " \"t\"")
                << k.audio.format;
            EXPECT_EQ(PlanRow(c, k.audio).route, k.route) << k.audio.format;
        }
    }
    settings::config c = Defaults();
    c.codec = 5;
    // Without a probe answer, TargetFile falls back to .flac.
    EXPECT_EQ(TargetFile(c, "D:\\Video\\clip.flv"), "D:\\Music\\clip.flac");  // no probe answer
    // The save dialog's filter follows the probed codec even when the bit rate is unknown.
    EXPECT_EQ(PlanRow(c, SourceAudio{"AAC", "LC", 44100, 2, 0}).filter, "M4A files (*.m4a)|*.m4a");
    EXPECT_EQ(RouteNote(AudioRoute::Copy), "audio copied");
    EXPECT_EQ(RouteNote(AudioRoute::DecodeToFlac), "decoded to FLAC");
    // An encoded row gets no note, so the Format column shows only the source's formats.
    EXPECT_EQ(RouteNote(AudioRoute::Encode), "");
}

// NeedsProbe is true here only for formats that can copy with the copy setting on (MP3, M4A and
// Opus); WAV and FLAC never probe. Codec 6 is past the table and is handled as MP3, with the same
// extension, filter and probe need.
TEST(BatchOptions, EachFormatHasItsExtensionFilterAndProbeNeed) {
    const struct { int codec; bool copy; const char* ext; const char* filter; bool probe; } cases[] = {
        {0, true, "mp3", "MP3 files (*.mp3)|*.mp3", true},     {0, false, "mp3", "MP3 files (*.mp3)|*.mp3", false},
        {1, true, "wav", "WAV files (*.wav)|*.wav", false},    {2, true, "m4a", "M4A files (*.m4a)|*.m4a", true},
        {2, false, "m4a", "M4A files (*.m4a)|*.m4a", false},   {3, true, "opus", "Opus files (*.opus)|*.opus", true},
        {4, true, "flac", "FLAC files (*.flac)|*.flac", false}, {6, true, "mp3", "MP3 files (*.mp3)|*.mp3", true},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.codec = k.codec;
        c.mp3copy = k.copy;
        const RowPlan plan = PlanRow(c, std::nullopt);
        EXPECT_EQ(plan.extension, k.ext) << k.codec;
        EXPECT_EQ(plan.filter, k.filter) << k.codec;
        EXPECT_EQ(NeedsProbe(c), k.probe) << k.codec;
        EXPECT_EQ(TargetFile(c, "D:\\Video\\clip.flv"), std::string("D:\\Music\\clip.") + k.ext) << k.codec;
    }
}

// A row converted again shows the note of its latest run only.
TEST(BatchOptions, TheFormatColumnKeepsOneRouteNote) {
    // WithRouteNote replaces any earlier " - note" suffix rather than adding a second one, and an
    // empty note strips it. An empty format still gets the " - " separator.
    const struct { const char* format; const char* note; const char* shown; } cases[] = {
        {"Sorenson Spark/AAC", "audio copied", "Sorenson Spark/AAC - audio copied"},
        {"Sorenson Spark/AAC - audio copied", "audio copied", "Sorenson Spark/AAC - audio copied"},
        {"Sorenson Spark/AAC - audio copied", "", "Sorenson Spark/AAC"},
        {"/Nellymoser - decoded to FLAC", "audio copied", "/Nellymoser - audio copied"},
        {"/", "", "/"},
        {"", "decoded to FLAC", " - decoded to FLAC"},
    };
    for (const auto& k : cases) EXPECT_EQ(WithRouteNote(k.format, k.note), k.shown) << k.format;
}

// The check compares whole paths ignoring case and slash kind; a name that is only a prefix of the
// other does not count as equal.
TEST(BatchOptions, SamePathIgnoresCaseAndSlashKind) {
    EXPECT_TRUE(SamePath("D:\\Video\\Song.MP3", "d:/video/song.mp3"));
    EXPECT_FALSE(SamePath("D:\\Video\\song.mp3", "D:\\Video\\song.mp"));
    EXPECT_FALSE(SamePath("D:\\Video\\song.mp3", "D:\\Music\\song.mp3"));
}

// With keeptree, a scanned file keeps its place under the scanned folder's own name; files added
// by themselves, same-folder mode and keeptree off write where they always did.
TEST(BatchOptions, KeptTreeTargetsStartWithTheScannedFoldersName) {
    const struct { bool keep, same; const char* root; const char* source; const char* target; } cases[] = {
        {true, false, "D:\\Lectures", "D:\\Lectures\\Week 1\\intro.flv", "D:\\Music\\Lectures\\Week 1\\intro.mp3"},
        {true, false, "D:\\Lectures\\", "D:\\Lectures\\Week 2\\a\\intro.flv",
         "D:\\Music\\Lectures\\Week 2\\a\\intro.mp3"},
        {true, false, "D:\\Lectures", "D:\\Lectures\\top.flv", "D:\\Music\\Lectures\\top.mp3"},
        {true, false, "d:/lectures", "D:\\Lectures\\Week 1/intro.flv", "D:\\Music\\lectures\\Week 1\\intro.mp3"},
        {true, false, "E:\\", "E:\\Week 1\\intro.flv", "D:\\Music\\E\\Week 1\\intro.mp3"},
        {true, false, "", "D:\\Lectures\\Week 1\\intro.flv", "D:\\Music\\intro.mp3"},
        {false, false, "D:\\Lectures", "D:\\Lectures\\Week 1\\intro.flv", "D:\\Music\\intro.mp3"},
        {true, true, "D:\\Lectures", "D:\\Lectures\\Week 1\\intro.flv", "D:\\Lectures\\Week 1\\intro.mp3"},
    };
    for (const auto& k : cases) {
        settings::config c = Defaults();
        c.keeptree = k.keep;
        c.samefolder = k.same;
        EXPECT_EQ(TargetFile(c, k.source, std::nullopt, k.root), k.target) << k.source << " under " << k.root;
    }
}

TEST(BatchOptions, AScannedFileBelongsToTheLongestFolderHoldingIt) {
    // ScanRoot returns the longest listed folder that holds the file as a whole path component,
    // compared without case, with its trailing backslash dropped. Talks2 does not fall under
    // Talks, and a file under no listed folder gets an empty root.
    const std::vector<std::string> folders = {"D:\\Video", "D:\\Video\\Talks\\", "D:\\Vid", "C:\\Other"};
    const struct { const char* file; const char* root; } cases[] = {
        {"D:\\Video\\a.flv", "D:\\Video"},
        {"d:\\video\\Talks\\b.flv", "D:\\Video\\Talks"},
        {"D:\\Video\\Talks2\\c.flv", "D:\\Video"},  // a name that only starts like a folder's
        {"D:\\Vid\\d.flv", "D:\\Vid"},
        {"F:\\e.flv", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(ScanRoot(folders, k.file), k.root) << k.file;
}

// " (n)" goes before the last extension of the file's own name; a name without one gets it at the
// end, and the dot in My.Music is left alone.
TEST(BatchOptions, NumberedNamesGoBeforeTheExtension) {
    EXPECT_EQ(NumberedName("D:\\Music\\song.mp3", 2), "D:\\Music\\song (2).mp3");
    EXPECT_EQ(NumberedName("D:\\Music\\a.b.flac", 3), "D:\\Music\\a.b (3).flac");
    EXPECT_EQ(NumberedName("D:\\My.Music\\song", 2), "D:\\My.Music\\song (2)");
}

namespace {

// What the measuring filter prints when its input ends, inside the encoder's other output.
const char* const kMeasured = "size=N/A time=00:05:00.00 bitrate=N/A speed=41x    \r\n"
                              "[Parsed_ebur128_0 @ 0x56065ac85580] Summary:\r\n\r\n"
                              "  Integrated loudness:\r\n    I:         -27.5 LUFS\r\n"
                              "    Threshold: -37.8 LUFS\r\n\r\n"
                              "  Loudness range:\r\n    LRA:         6.3 LU\r\n"
                              "    Threshold: -47.6 LUFS\r\n    LRA low:   -31.2 LUFS\r\n    LRA high:  -24.9 LUFS\r\n\r\n"
                              "  True peak:\r\n    Peak:       -4.2 dBFS\r\n";

// Replaces only the first occurrence. from must occur in text, because replace given npos as its
// position throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

}  // namespace

// The parser must take the first Threshold line (-37.8, the integrated one) and not the loudness
// range's -47.6, and must read LRA and Peak from their own sections.
TEST(BatchOptions, LoudnessMeasurementIsReadFromTheFiltersSummary) {
    const auto m = ParseLoudnessMeasure(kMeasured);
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->integrated, -27.5);
    EXPECT_DOUBLE_EQ(m->threshold, -37.8);
    EXPECT_DOUBLE_EQ(m->range, 6.3);
    EXPECT_DOUBLE_EQ(m->truePeak, -4.2);
    EXPECT_FALSE(MeasuredSilence(kMeasured));
    // Silence, a cut-off summary or none at all is no measurement.
    const std::string silent = Replaced(Replaced(kMeasured, "-27.5", "-70.0"), "-4.2", "-inf");
    // Integrated loudness of -70 with a true peak of -inf counts as silence, and
    // ParseLoudnessMeasure rejects that output as no measurement.
    EXPECT_TRUE(MeasuredSilence(silent));
    // Cutting the summary before its True peak section must leave no measurement, so every field
    // is needed.
    const std::string cut = std::string(kMeasured).substr(0, std::string(kMeasured).find("  True peak:"));
    for (const std::string& output : {silent, cut, std::string("size=N/A time=00:00:01.00")}) {
        EXPECT_FALSE(ParseLoudnessMeasure(output)) << output;
        // The silent output is skipped here because it was already shown to count as silence.
        if (output != silent) EXPECT_FALSE(MeasuredSilence(output)) << output;
    }
}

// Only the Input section's first audio stream counts: the Output section's 192000 Hz is ignored.
// An input with no audio stream, or empty output, gives 0.
TEST(BatchOptions, InputSampleRateIsTheFirstAudioStreamsOfTheInput) {
    const struct { const char* output; int32_t rate; } cases[] = {
        {"Input #0, flv, from 'a.flv':\n  Stream #0:0: Video: flv1, yuv420p, 320x240\n"
         "  Stream #0:1: Audio: mp3, 22050 Hz, stereo, fltp, 64 kb/s\nOutput #0, null, to 'pipe:':\n"
         "  Stream #0:0: Audio: pcm_s16le, 192000 Hz, stereo\n",
         22050},
        {"Input #0, wav, from 'b.wav':\n  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 8000 Hz, 1 channels\n",
         8000},
        {"Input #0, flv, from 'c.flv':\n  Stream #0:0: Video: flv1\n", 0},
        {"", 0},
    };
    for (const auto& k : cases) EXPECT_EQ(InputSampleRate(k.output), k.rate) << k.output;
}

// The second pass applies one gain where the true peak stays under the limit, and the loudness
// filter's dynamic mode only where it would not; every format's output is at its own rate.
TEST(BatchOptions, LoudnessSecondPassIsOneGainWhereThePeakAllows) {
    // Loudness 1 aims at -16 LUFS, and the measuring pass writes to the null muxer with a
    // per-frame log and true-peak metering.
    settings::config c = Defaults();
    c.loudness = 1;  // -16 LUFS
    EXPECT_EQ(LoudnessMeasureArguments(c), "-map 0:a:0 -vn -af ebur128=peak=true:framelog=verbose -f null -");
    // Field order follows the loudnorm text below: integrated, true peak, range, threshold.
    const LoudnessMeasure quiet{-35, -25, 0, -45}, edge{-35, -20, 0, -45}, loudPeaks{-30, -2, 8, -40},
        loud{-8.2, -8.1, 0, -18.2};
    // The gain is the target minus the integrated loudness (-16 - -35 = 19 dB); it fits when the
    // peak plus that gain stays at or under the -1.5 dBTP limit that TP=-1.50 names.
    EXPECT_TRUE(LinearGainFits(-16, quiet));       // -25 + 19 = -6 dBTP
    EXPECT_FALSE(LinearGainFits(-16, edge));       // -20 + 19 = -1 dBTP, over -1.5
    EXPECT_FALSE(LinearGainFits(-16, loudPeaks));  // -2 + 14 = +12 dBTP
    EXPECT_EQ(LoudnessOptions(c, quiet, 44100), "-af volume=19.00dB ");
    // Loud input gets a negative gain: -16 - -8.2 = -7.8 dB, which takes its peak to -15.9.
    EXPECT_EQ(LoudnessOptions(c, loud, 44100), "-af volume=-7.80dB ");
    EXPECT_EQ(LoudnessOptions(c, loudPeaks, 44100),
              "-af loudnorm=I=-16:TP=-1.50:LRA=11:measured_I=-30.00:measured_TP=-2.00:measured_LRA=8.00:"
              "measured_thresh=-40.00:linear=false ");
    c.loudness = 3;
    // Loudness 3 aims at -23 LUFS: -23 - -8.2 = -14.8 dB.
    EXPECT_EQ(LoudnessOptions(c, loud, 44100), "-af volume=-14.80dB ");
    // FLAC at the source's rate comes back to it from the dynamic mode's 192 kHz; one gain keeps it.
    c.codec = settings::kFlac;
    // Loudness 3 is still set, so the quiet measure gets -23 - -35 = 12 dB. A single gain keeps
    // the source's rate, so no -ar is added.
    EXPECT_EQ(LoudnessOptions(c, quiet, 22050), "-af volume=12.00dB ");
    // With the dynamic mode and FLAC at the source's rate, the source's 22050 Hz is named again;
    // when that rate is unknown (0), 48000 is used.
    EXPECT_NE(LoudnessOptions(c, loudPeaks, 22050).find(":linear=false -ar 22050 "), std::string::npos);
    EXPECT_NE(LoudnessOptions(c, loudPeaks, 0).find(" -ar 48000 "), std::string::npos);
    c.flacsrate = 2;  // 44100 chosen: the format's own option names it
    // Once a FLAC rate is chosen, the format's own options carry -ar, so the loudness options add
    // none.
    EXPECT_EQ(LoudnessOptions(c, loudPeaks, 22050).find("-ar"), std::string::npos);
}

// With loudness on every format but Original audio is re-encoded, even audio that would fit a
// copy, and such a row needs no probe; Original audio leaves loudness alone.
TEST(BatchOptions, LoudnessReencodesAllButOriginalAudio) {
    // With loudness on, MP3 audio that would otherwise fit is re-encoded, so no probe is needed.
    // The loudness text is put in front of the encoder options, ahead of the codec.
    settings::config c = Defaults();
    c.loudness = 2;
    const SourceAudio mp3{"MPEG Audio", "Layer 3", 44100, 2, 128000};
    EXPECT_EQ(PlanRow(c, mp3).route, AudioRoute::Encode);
    EXPECT_FALSE(NeedsProbe(c));
    EXPECT_EQ(RowArguments(c, mp3, "t.mp3", "-af loudnorm=X "),
              "-af loudnorm=X -acodec libmp3lame -ab 128k -ac 2 -ar 44100 \"t.mp3\"");
    // Original audio still probes and copies even with loudness on.
    c.codec = settings::kOriginalAudio;
    EXPECT_TRUE(NeedsProbe(c));
    EXPECT_EQ(PlanRow(c, mp3).route, AudioRoute::Copy);
    c.loudness = 0;
    c.codec = settings::kMp3;
    EXPECT_EQ(PlanRow(c, mp3).route, AudioRoute::Copy);
    // Loudness 7 is past the table and turns it off, so there is no target.
    c.loudness = 7;  // out of range: off
    EXPECT_FALSE(LoudnessTarget(c));
}
