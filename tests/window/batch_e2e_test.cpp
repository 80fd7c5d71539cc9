// End-to-end: batches in the real korvella.exe, driven from another process as a user would:
// several conversions at once, failures with and without "Go on with the next file when one
// fails", rows with one target. Settings are put in the registry before each start.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using namespace korvella::test;

namespace {

using Strings = std::vector<std::string>;

// Copies of a fixture under the given names (which may name a subfolder) in a fresh folder.
std::string FolderOf(const std::string& name, const std::string& fixture, const Strings& copies) {
    const std::string dir = EmptyFolder(name);
    for (const std::string& copy : copies) {
        const size_t slash = copy.rfind('\\');
        if (slash != std::string::npos) CreateDirectoryA((dir + "\\" + copy.substr(0, slash)).c_str(), nullptr);
        EXPECT_TRUE(CopyFileA(TestData(fixture).c_str(), (dir + "\\" + copy).c_str(), FALSE)) << copy;
    }
    return dir;
}

// The program's command line adding these files.
std::string Quoted(const std::string& folder, const Strings& names) {
    std::string line;
    for (const std::string& name : names) line += (line.empty() ? "\"" : " \"") + folder + "\\" + name + "\"";
    return line;
}

DWORD ProcessId(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// The encoders (ffmpeg.exe) a process has started and that still run.
std::vector<DWORD> Encoders(DWORD parent) { return korvella::test::ChildProcesses(parent, "ffmpeg.exe"); }

void Close(Program& program) {
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

}  // namespace

// With "Simultaneous conversions" at 2, two rows convert at once, each through its own encoder;
// Stop ends both, each row shows "Stopped" and its partial file is removed.
TEST(BatchEndToEnd, TwoRowsConvertAtOnceAndStopEndsBoth) {
    const std::string in = FolderOf("e2e\\jobs-in", "clip300.flv", {"a.flv", "b.flv", "c.flv"});
    const std::string out = EmptyFolder("e2e\\jobs-out");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("jobs", 2);
    Program program(Quoted(in, {"a.flv", "b.flv", "c.flv"}));
    ASSERT_TRUE(program.Main());
    ASSERT_EQ(program.Rows(), 3);
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Processing...", "Processing...", "Ready"}; }));
    ASSERT_TRUE(Wait([&] { return Encoders(ProcessId(program.Main())).size() == 2; }));

    program.Command(IDM_STOP);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Stopped", "Stopped", "Ready"}; }))
        << program.Cell(0, 4) << " " << program.Cell(1, 4) << " " << program.Cell(2, 4);
    // Details say why: the row Stop did not let start says so.
    ASSERT_TRUE(Wait([&] { return program.Column(5)[2] == "not started"; })) << program.Cell(2, 5);
    EXPECT_EQ(program.Column(5), (Strings{"stopped before the end; the unfinished file was removed",
                                          "stopped before the end; the unfinished file was removed", "not started"}));
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) EXPECT_FALSE(Exists(out + "\\" + name)) << name;
    Close(program);
    EXPECT_EQ(Settings::Number("jobs"), 2u);
}

// A row that fails ends the batch; with "Go on with the next file when one fails" the next rows
// are converted.
TEST(BatchEndToEnd, AFailedRowEndsTheBatchUnlessToldToGoOn) {
    const std::string in = FolderOf("e2e\\failing-in", "clip20.flv", {"good.flv"});
    std::ofstream(in + "\\broken.flv") << "this is a text file, not a video\n";
    const std::string out = EmptyFolder("e2e\\failing-out");
    for (const DWORD goOn : {0u, 1u}) {
        SCOPED_TRACE(goOn ? "going on" : "stopping");
        Settings::Remove();
        Settings::Set("output", out);
        Settings::Set("jobs", 1);
        Settings::Set("askoverwrite", 0);
        Settings::Set("continueonerror", goOn);
        Program program(Quoted(in, {"broken.flv", "good.flv"}));
        ASSERT_TRUE(program.Main());
        program.Command(IDM_CONVERT);
        const Strings expected = goOn ? Strings{"Failed", "Done!"} : Strings{"Failed", "Ready"};
        ASSERT_TRUE(Wait([&] { return program.Statuses() == expected; }))
            << program.Cell(0, 4) << " " << program.Cell(1, 4);
        // The failed row says why; a row the halted batch never took up says so.
        const Strings details = goOn ? Strings{"not a video or audio file, or damaged", "audio copied"}
                                     : Strings{"not a video or audio file, or damaged", "not started"};
        ASSERT_TRUE(Wait([&] { return program.Column(5) == details; })) << program.Cell(0, 5) << "|" << program.Cell(1, 5);
        EXPECT_EQ(Exists(out + "\\good.mp3"), goOn != 0);
        // The status bar under the list says what the batch came to (WM_GETTEXT, which the system
        // carries across processes: GetWindowText would not ask the control).
        char status[128] = "";
        SendMessageA(GetDlgItem(program.Main(), IDC_STATUSBAR), WM_GETTEXT, sizeof status,
                     reinterpret_cast<LPARAM>(status));
        EXPECT_EQ(std::string(status).rfind(goOn ? "1 converted, 1 failed in 0:" : "1 failed in 0:", 0), 0u) << status;
        Close(program);
    }
}

// clip.flv from two folders into one output folder, two conversions at once, asked before
// overwriting: the batch's own file is never the one overwritten, so the second is written as
// clip (2).mp3 without a question.
TEST(BatchEndToEnd, RowsWithOneTargetKeepBothWithoutAQuestion) {
    const std::string in = FolderOf("e2e\\same-in", "clip20.flv", {"one\\clip.flv", "two\\clip.flv"});
    const std::string out = EmptyFolder("e2e\\same-out");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("jobs", 2);
    Settings::Set("askoverwrite", 1);
    Program program(Quoted(in, {"one\\clip.flv", "two\\clip.flv"}));
    ASSERT_TRUE(program.Main());
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Done!", "Done!"}; }));
    EXPECT_EQ(program.Cell(1, 5).rfind("clip.mp3 was written by this batch: written as clip (2).mp3", 0), 0u)
        << program.Cell(1, 5);
    EXPECT_TRUE(Exists(out + "\\clip.mp3"));
    EXPECT_TRUE(Exists(out + "\\clip (2).mp3"));
    Close(program);
}

// MP3 audio that already fits the MP3 settings is copied, and re-encoded when the settings
// differ; copy_outputs.sh then compares the outputs' audio packets with the sources' (Debian's
// ffmpeg) and checks the re-encoded bit rate.
TEST(BatchEndToEnd, Mp3AudioThatFitsIsCopiedAndOtherwiseReencoded) {
    const struct { const char* folder; DWORD bitrate; } runs[] = {
        {"e2e\\copy", 5},            // 128 kbit/s, as the sources
        {"e2e\\copy-reencode", 7},   // 96 kbit/s
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.folder);
        const std::string out = EmptyFolder(run.folder);
        Settings::Remove();
        Settings::Set("output", out);
        Settings::Set("mp3bitrate", run.bitrate);
        Program program(Quoted(TestData(""), {"clip20.flv", "clip300.flv"}));
        ASSERT_TRUE(program.Main());
        program.Command(IDM_CONVERT);
        ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Done!", "Done!"}; }, 180000))
            << program.Cell(0, 4) << " " << program.Cell(1, 4);
        Close(program);
        EXPECT_EQ(Settings::Number("mp3copy"), 1u);  // on unless turned off
    }
}

// Opus whose container names no bit rate (Ogg, audio-only WebM) is copied when its measured rate
// is below the chosen 128 kbit/s, and re-encoded when above; the files come in through the open
// dialog, which takes any name. copy_outputs.sh then compares the outputs' audio packets.
TEST(BatchEndToEnd, OpusThatFitsIsCopiedAndOtherwiseReencoded) {
    const struct {
        const char* fixture;
        const char* name;  // in the batch's folder; the output is its .opus
        bool copied;
    } rows[] = {
        {"opus64.opus", "ogg64.opus", true},
        {"opus64.webm", "webm64.webm", true},
        {"opus160.opus", "ogg160.opus", false},
    };
    const std::string in = EmptyFolder("e2e\\opus-copy-in");
    const std::string out = EmptyFolder("e2e\\opus-copy");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("codec", 3);  // Opus, 128 kbit/s stereo unless chosen
    Program program;
    ASSERT_TRUE(program.Main());
    for (const auto& row : rows) {
        ASSERT_TRUE(CopyFileA(TestData(row.fixture).c_str(), (in + "\\" + row.name).c_str(), FALSE)) << row.name;
        program.AddThroughDialog(in + "\\" + row.name);
    }
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Done!", "Done!", "Done!"}; }, 180000))
        << program.Cell(0, 4) << " " << program.Cell(1, 4) << " " << program.Cell(2, 4);
    for (int i = 0; i < 3; ++i) {
        const std::string format = program.Cell(i, 1);
        const bool says = format.size() > 15 && format.substr(format.size() - 15) == " - audio copied";
        EXPECT_EQ(says, rows[i].copied) << rows[i].name << ": " << format;
    }
    Close(program);
}

// ---------------------------------------------------------------------------------------------
// Encoder containment

namespace {

// An encoder that says how long its input is and then neither writes nor ends.
void StuckScript(const std::string& path) {
    std::ofstream(path, std::ios::binary) << "out Duration: 00:05:00.00, start: 0.000000\\n\nhang\n";
}

}  // namespace

// Ending korvella.exe hard (a crash, Task Manager) during a conversion ends its encoders too.
TEST(BatchEndToEnd, EndingTheProgramHardEndsItsEncoders) {
    const std::string exe = ProgramWithScriptedEncoder("e2e\\contained");
    ASSERT_FALSE(exe.empty());
    const std::string folder = exe.substr(0, exe.rfind('\\'));
    StuckScript(folder + "\\one.flv");
    StuckScript(folder + "\\two.flv");
    Settings::Remove();
    Settings::Set("output", EmptyFolder("e2e\\contained-out"));
    Settings::Set("jobs", 2);
    Program program(Quoted(folder, {"one.flv", "two.flv"}), "", true, exe);
    ASSERT_TRUE(program.Main());
    const DWORD pid = ProcessId(program.Main());
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return Encoders(pid).size() == 2; }));
    std::vector<HANDLE> encoders;
    for (const DWORD encoder : Encoders(pid)) encoders.push_back(OpenProcess(SYNCHRONIZE, FALSE, encoder));

    const HANDLE self = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    ASSERT_TRUE(TerminateProcess(self, 1));
    CloseHandle(self);
    for (const HANDLE encoder : encoders) {
        ASSERT_TRUE(encoder);
        EXPECT_EQ(WaitForSingleObject(encoder, 30000), WAIT_OBJECT_0);  // guard only: it goes at once
        CloseHandle(encoder);
    }
}

// An encoder that writes nothing for the silence limit (shortened for the test through
// KORVELLA_ENCODER_SILENCE_MS) is ended and its row shows "Failed".
TEST(BatchEndToEnd, ASilentEncoderIsEndedAndItsRowFails) {
    const std::string exe = ProgramWithScriptedEncoder("e2e\\silent");
    ASSERT_FALSE(exe.empty());
    const std::string folder = exe.substr(0, exe.rfind('\\'));
    StuckScript(folder + "\\stuck.flv");
    Settings::Remove();
    Settings::Set("output", EmptyFolder("e2e\\silent-out"));
    SetEnvironmentVariableA("KORVELLA_ENCODER_SILENCE_MS", "2000");
    Program program(Quoted(folder, {"stuck.flv"}), "", true, exe);
    SetEnvironmentVariableA("KORVELLA_ENCODER_SILENCE_MS", nullptr);
    ASSERT_TRUE(program.Main());
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Failed"}; })) << program.Cell(0, 4);
    EXPECT_TRUE(Encoders(ProcessId(program.Main())).empty());
    Close(program);
}

// ---------------------------------------------------------------------------------------------
// A file under the target's name is always complete

// korvella.exe ended hard mid-conversion (a crash, Task Manager, a power cut) leaves no file under
// the target's name, only its partial file, which the next batch that writes the target removes.
TEST(BatchEndToEnd, AProgramEndedHardLeavesNoFileUnderTheTargetsName) {
    const std::string exe = ProgramWithScriptedEncoder("e2e\\killed");
    ASSERT_FALSE(exe.empty());
    const std::string folder = exe.substr(0, exe.rfind('\\'));
    const std::string out = EmptyFolder("e2e\\killed-out");
    const std::string target = out + "\\one.mp3", partial = out + "\\one.korvella-partial.mp3";
    std::ofstream(folder + "\\one.flv", std::ios::binary)
        << "out Duration: 00:05:00.00, start: 0.000000\\n\noutput the first part\nhang\n";
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("jobs", 1);
    {
        Program program(Quoted(folder, {"one.flv"}), "", true, exe);
        ASSERT_TRUE(program.Main());
        const DWORD pid = ProcessId(program.Main());
        program.Command(IDM_CONVERT);
        ASSERT_TRUE(Wait([&] { return Exists(partial); }));
        std::vector<HANDLE> encoders;
        for (const DWORD encoder : Encoders(pid)) encoders.push_back(OpenProcess(SYNCHRONIZE, FALSE, encoder));
        const HANDLE self = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        ASSERT_TRUE(TerminateProcess(self, 1));
        CloseHandle(self);
        for (const HANDLE encoder : encoders) {  // nothing writes there any more
            EXPECT_EQ(WaitForSingleObject(encoder, 30000), WAIT_OBJECT_0);
            CloseHandle(encoder);
        }
        ASSERT_TRUE(program.Exited());
    }
    EXPECT_FALSE(Exists(target));
    EXPECT_TRUE(Exists(partial));  // recognisable as unfinished

    // The next batch for that target removes the leftover before its encoder starts.
    std::ofstream(folder + "\\one.flv", std::ios::binary) << "hang\n";
    Program program(Quoted(folder, {"one.flv"}), "", true, exe);
    ASSERT_TRUE(program.Main());
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return Encoders(ProcessId(program.Main())).size() == 1; }));
    EXPECT_FALSE(Exists(partial));
    program.Command(IDM_STOP);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Stopped"}; })) << program.Cell(0, 4);
    EXPECT_FALSE(Exists(target));
    EXPECT_FALSE(Exists(partial));
    Close(program);
}

// An output folder on a file system that fills up (a 200 KB tmpfs, mounted by small_disk.sh as a
// CTest fixture): the real encoder cannot write a 20-second MP3 there, so its row fails and leaves
// nothing; with "Go on with the next file when one fails" the next row, a 3-second one, is tried
// and fits in the space the failed row gave back.
TEST(BatchEndToEnd, AFullDiskFailsTheRowAndLeavesNothing) {
    const std::string out = TestData("small-disk");
    ULARGE_INTEGER total{};
    if (!GetDiskFreeSpaceExA((out + "\\").c_str(), nullptr, &total, nullptr) || total.QuadPart > 1024 * 1024)
        GTEST_SKIP() << "no small file system at " << out << ": mounting one needs root (see small_disk.sh's output)";
    const std::string in = EmptyFolder("e2e\\full-in");
    ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), (in + "\\big.flv").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(TestData("audio_only.flv").c_str(), (in + "\\small.flv").c_str(), FALSE));
    for (const char* name : {"big.mp3", "big.korvella-partial.mp3", "small.mp3"}) DeleteFileA((out + "\\" + name).c_str());
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("jobs", 1);
    Settings::Set("continueonerror", 1);
    Program program(Quoted(in, {"big.flv", "small.flv"}));
    ASSERT_TRUE(program.Main());
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Failed", "Done!"}; }))
        << program.Cell(0, 4) << " " << program.Cell(1, 4);
    EXPECT_EQ(program.Cell(0, 5), "the disk is full");
    EXPECT_FALSE(Exists(out + "\\big.mp3"));
    EXPECT_FALSE(Exists(out + "\\big.korvella-partial.mp3"));
    EXPECT_TRUE(Exists(out + "\\small.mp3"));
    Close(program);
    DeleteFileA((out + "\\small.mp3").c_str());
}

// Each failed row says why in its Details column, in words for the common causes; a new batch
// clears what the last one said of the rows it takes up, and without "Go on with the next file
// when one fails" (on by default) every row is tried.
TEST(BatchEndToEnd, FailedRowsSayWhy) {
    const struct { const char* fixture; const char* name; const char* format; const char* details; } cases[] = {
        {"empty.flv", "empty.flv", "/", "the file is empty"},
        {"not_media.flv", "text.flv", "/", "not a video or audio file, or damaged"},
        {"wild\\video-only.flv", "silent.flv", "/no sound", "it has no sound"},
        {"clip20.flv", "good.flv", "/", "audio copied"},
    };
    const std::string in = EmptyFolder("e2e\\why-in");
    const std::string out = EmptyFolder("e2e\\why-out");
    Strings names;
    for (const auto& c : cases) {
        ASSERT_TRUE(CopyFileA(TestData(c.fixture).c_str(), (in + "\\" + c.name).c_str(), FALSE)) << c.fixture;
        names.push_back(c.name);
    }
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 0);
    Settings::Set("jobs", 1);
    Program program(Quoted(in, names));
    ASSERT_TRUE(program.Main());
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Failed", "Failed", "Failed", "Done!"}; }))
        << program.Cell(0, 4) << " " << program.Cell(1, 4) << " " << program.Cell(2, 4) << " " << program.Cell(3, 4);
    for (int row = 0; row < 4; ++row) {
        const auto& c = cases[row];
        EXPECT_EQ(program.Cell(row, 5), c.details) << c.name;
        EXPECT_TRUE(Wait([&] { return program.Cell(row, 1).find(c.format) != std::string::npos; }))
            << c.name << ": " << program.Cell(row, 1);
    }
    // The good file is replaced by text: its row fails this time, and the failed ones keep failing.
    std::ofstream(in + "\\good.flv", std::ios::trunc) << "not a video";
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Cell(3, 5) == "not a video or audio file, or damaged"; }))
        << program.Cell(3, 5);
    EXPECT_EQ(program.Cell(0, 5), "the file is empty");
    Close(program);
}

// MP3 allows at most 160 kbit/s at 16 to 24 kHz and 64 kbit/s at 8 to 12 kHz: a row encoded lower
// than chosen says so; one whose rates go together says nothing.
TEST(BatchEndToEnd, Mp3EncodedLowerThanChosenSaysSo) {
    const struct { DWORD srate, bitrate; const char* details; } cases[] = {
        {3, 0, "encoded at 160 kbit/s, the most 22050 Hz allows"},  // 22050 Hz, 320 kbit/s
        {5, 5, "encoded at 64 kbit/s, the most 11025 Hz allows"},   // 11025 Hz, 128 kbit/s
        {1, 0, ""},                                                 // 44100 Hz, 320 kbit/s
    };
    const std::string in = FolderOf("e2e\\rates-in", "clip20.flv", {"clip.flv"});
    const std::string out = EmptyFolder("e2e\\rates-out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.details);
        Settings::Remove();
        Settings::Set("output", out);
        Settings::Set("askoverwrite", 0);
        Settings::Set("mp3srate", c.srate);
        Settings::Set("mp3bitrate", c.bitrate);
        Settings::Set("mp3copy", 0);  // encoded, never copied
        Program program(Quoted(in, {"clip.flv"}));
        ASSERT_TRUE(program.Main());
        program.Command(IDM_CONVERT);
        ASSERT_TRUE(Wait([&] { return program.Cell(0, 4) == "Done!"; })) << program.Cell(0, 4);
        EXPECT_EQ(program.Cell(0, 5), c.details);
        Close(program);
    }
}
