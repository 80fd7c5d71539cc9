// End-to-end: the real korvella.exe started as its own process and driven from outside, as a
// user would: commands through the window, files through the real open dialog, answers in the
// real message boxes, rows read from the list across the process boundary. The files written
// here are checked afterwards with ffprobe (probe_outputs.sh).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using korvella::test::DistFile;
using korvella::test::Program;
using korvella::test::Wait;
using korvella::test::Box;
using korvella::test::kFilenameBox;
using korvella::test::TestData;
using korvella::test::EmptyFolder;
using korvella::test::Exists;
using korvella::test::Settings;
using korvella::test::ProgramWithScriptedEncoder;

namespace {

std::string Checksum(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
    return std::to_string(h) + ":" + std::to_string(data.size());
}

using Strings = std::vector<std::string>;

}  // namespace

// Each format and settings set converts two files into its own folder; probe_outputs.sh then
// checks codec, rate, channels, bit rate and duration against the sources.
TEST(EndToEnd, BatchesConvertEveryRowWithTheStoredEncoderSettings) {
    const struct { const char* folder; DWORD codec, srate, mode, bitrate; } runs[] = {
        {"e2e\\mp3-default", 0, 1, 1, 5},
        {"e2e\\wav-default", 1, 1, 1, 5},
        {"e2e\\mp3-mono-8000-32k", 0, 6, 0, 13},
        {"e2e\\wav-mono-8000", 1, 6, 0, 13},
    };
    const std::string a = TestData("clip20.flv"), b = TestData("clip300.flv");
    const std::string sums = Checksum(a) + Checksum(b);
    for (const auto& run : runs) {
        SCOPED_TRACE(run.folder);
        Settings::Remove();
        Settings::Set("output", EmptyFolder(run.folder));
        Settings::Set("codec", run.codec);
        Settings::Set("mp3srate", run.srate);
        Settings::Set("wavsrate", run.srate);
        Settings::Set("mp3mode", run.mode);
        Settings::Set("wavmode", run.mode);
        Settings::Set("mp3bitrate", run.bitrate);
        Program program;
        ASSERT_TRUE(program.Main());
        program.AddThroughDialog(a);
        program.AddThroughDialog(b);
        EXPECT_EQ(program.Cell(0, 0), "clip20");
        // The probes answer in the background.
        EXPECT_TRUE(Wait([&] { return program.Cell(0, 3) == "0:20" && program.Cell(1, 3) == "5:00"; }))
            << program.Cell(0, 3) << " " << program.Cell(1, 3);
        program.Command(IDM_CONVERT);
        ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Done!", "Done!"}; }, 180000))
            << program.Cell(0, 4) << " " << program.Cell(1, 4);
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Exited());
    }
    EXPECT_EQ(Checksum(a) + Checksum(b), sums);  // sources untouched
}

TEST(EndToEnd, RefusalsAndTheBusyWindowShowTheirBoxes) {
    // The output folder is missing, even when an earlier run left files in it.
    const std::string out = EmptyFolder("e2e\\refusals");
    RemoveDirectoryA(out.c_str());
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 0);
    Program program("", "", true, ProgramWithScriptedEncoder("e2e\\scripted-program"));
    ASSERT_TRUE(program.Main());

    // Asked first whether to create it; No gives the message.
    program.Command(IDM_CONVERT);
    Box box = program.WaitBox();
    EXPECT_EQ(box.text, "The output folder " + out + " does not exist. Create it?");
    EXPECT_EQ(box.caption, "Confirmation");
    program.Answer(box, IDNO);
    box = program.WaitBox();
    EXPECT_EQ(box.text, "Output folder does not exists! Please select another folder.");
    EXPECT_EQ(box.caption, "Error!");
    // Icon handles mean nothing in another process; within the program the system's icons
    // are shared, so the error box's icon is one handle and the warning boxes' another.
    const HICON errorIcon = box.icon;
    EXPECT_TRUE(errorIcon);
    program.Answer(box, IDOK);

    EmptyFolder("e2e\\refusals");
    program.Command(IDM_CONVERT);
    box = program.WaitBox();
    EXPECT_EQ(box.text, "Conversion list is empty. Please add files before start conversion.");
    EXPECT_EQ(box.caption, "Warning!");
    const HICON warningIcon = box.icon;
    EXPECT_TRUE(warningIcon);
    EXPECT_NE(warningIcon, errorIcon);
    program.Answer(box, IDOK);
    EXPECT_EQ(program.Rows(), 0);

    // A conversion that runs until it is stopped, however fast the machine: the encoder's script
    // names a duration, writes the output file (under its partial name) and waits. A second
    // Convert and closing are refused.
    const std::string partial = out + "\\long.korvella-partial.mp3";
    const std::string clip = EmptyFolder("e2e\\refusals-in") + "\\long.flv";
    std::ofstream(clip) << "out   Duration: 00:05:00.00, start: 0.000000, bitrate: 64 kb/s\\n\n"
                        << "output part\nhang\n";
    program.AddThroughDialog(clip);
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] {
        return program.Cell(0, 4) == "Processing..." && GetFileAttributesA(partial.c_str()) != INVALID_FILE_ATTRIBUTES;
    }));
    program.Command(IDM_CONVERT);
    box = program.WaitBox();
    EXPECT_EQ(box.text, "Conversion already started");
    EXPECT_EQ(box.caption, "Operation in progress");
    EXPECT_EQ(box.icon, warningIcon);
    program.Answer(box, IDOK);

    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    box = program.WaitBox();
    EXPECT_EQ(box.text, "Operation in progress. Please wait...");
    EXPECT_EQ(box.caption, "Operation in progress");
    EXPECT_EQ(box.icon, warningIcon);
    program.Answer(box, IDOK);
    EXPECT_FALSE(program.Exited(500));
    EXPECT_TRUE(IsWindowVisible(program.Main()));

    // Stop: the row says so, its partial output is gone, and now the window closes.
    program.Command(IDM_STOP);
    ASSERT_TRUE(Wait([&] { return program.Cell(0, 4) == "Stopped"; }));
    EXPECT_EQ(GetFileAttributesA(partial.c_str()), INVALID_FILE_ATTRIBUTES);
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

// Yes to the question creates the missing output folder, however deep, and the batch runs into it.
TEST(EndToEnd, AMissingOutputFolderIsCreatedOnYes) {
    const std::string parent = EmptyFolder("e2e\\created");
    const std::string out = parent + "\\music\\new";
    DeleteFileA((out + "\\clip20.mp3").c_str());  // an earlier run's
    RemoveDirectoryA(out.c_str());
    RemoveDirectoryA((parent + "\\music").c_str());
    Settings::Remove();
    Settings::Set("output", out);
    Program program("\"" + TestData("clip20.flv") + "\"");
    ASSERT_TRUE(program.Main());
    ASSERT_TRUE(Wait([&] { return program.Rows() == 1; }));
    program.Command(IDM_CONVERT);
    const Box box = program.WaitBox();
    EXPECT_EQ(box.text, "The output folder " + out + " does not exist. Create it?");
    EXPECT_EQ(GetWindow(box.hwnd, GW_OWNER), program.Main());
    program.Answer(box, IDYES);
    ASSERT_TRUE(Wait([&] { return program.Cell(0, 4) == "Done!"; })) << program.Cell(0, 4);
    EXPECT_NE(GetFileAttributesA((out + "\\clip20.mp3").c_str()), INVALID_FILE_ATTRIBUTES);
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

TEST(EndToEnd, FirstStartHasTheDesignSizeAndTheNextRestoresTheSavedOne) {
    Settings::Remove();
    int savedWidth = 0, savedHeight = 0;
    {
        Program program;
        ASSERT_TRUE(program.Main());
        char caption[64] = "";
        GetWindowTextA(program.Main(), caption, sizeof caption);
        EXPECT_STREQ(caption, "Korvella 2.2.2.0");  // product name and file version
        RECT client;
        GetClientRect(program.Main(), &client);
        EXPECT_EQ(client.right, 597);
        EXPECT_EQ(client.bottom, 427);
        const int widths[] = {
            static_cast<int>(SendMessageA(program.List(), LVM_GETCOLUMNWIDTH, 2, 0)),  // Path: hidden
        };
        EXPECT_EQ(widths[0], 0);
        // Details, after Status, shows from the start.
        EXPECT_EQ(SendMessageA(program.List(), LVM_GETCOLUMNWIDTH, 5, 0), 120);
        EXPECT_EQ(Settings::ValueCount(), 0u);  // nothing saved before the window closes
        RECT outer;
        GetWindowRect(program.Main(), &outer);
        savedWidth = outer.right - outer.left + 103;
        savedHeight = outer.bottom - outer.top + 57;
        SetWindowPos(program.Main(), nullptr, 10, 10, savedWidth, savedHeight, SWP_NOZORDER);
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(program.Exited());
    }
    EXPECT_EQ(Settings::ValueCount(), 42u);  // the 22 kept from the start and the 20 added beside them
    EXPECT_EQ(Settings::Number("col5"), 120u);
    EXPECT_EQ(Settings::Number("width"), static_cast<DWORD>(savedWidth));
    EXPECT_EQ(Settings::Number("height"), static_cast<DWORD>(savedHeight));
    {
        Program program;
        ASSERT_TRUE(program.Main());
        RECT outer;
        GetWindowRect(program.Main(), &outer);
        EXPECT_EQ(outer.right - outer.left, savedWidth);
        EXPECT_EQ(outer.bottom - outer.top, savedHeight);
        EXPECT_NE(outer.left, 10);  // the position is not restored: centred again
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Exited());
    }
}

// The overwrite question and the save dialog, answered in the real boxes: No + a new name
// converts to that name, No + cancel skips the row, Yes overwrites.
TEST(EndToEnd, OverwriteQuestionInTheRealBoxes) {
    const std::string out = EmptyFolder("e2e\\overwrite");
    const std::string target = out + "\\clip20.mp3", renamed = out + "\\renamed.mp3";
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 1);
    std::ofstream(target) << "old";
    Program program;
    ASSERT_TRUE(program.Main());
    program.AddThroughDialog(TestData("clip20.flv"));
    auto size = [](const std::string& path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
    };
    auto question = [&] {
        const Box box = program.WaitBox();
        // The file it asks about, on a line of its own; owned by the main window, which it
        // disables, so no click reaches Stop or Convert under it.
        EXPECT_EQ(box.text, "This file already exists. Overwrite?\n" + target);
        EXPECT_EQ(box.caption, "Confirmation");
        EXPECT_EQ(GetWindow(box.hwnd, GW_OWNER), program.Main());
        EXPECT_FALSE(IsWindowEnabled(program.Main()));
        return box;
    };

    program.Command(IDM_CONVERT);
    program.Answer(question(), IDNO);
    Box save = program.WaitBox();
    ASSERT_TRUE(save.hwnd);
    SetDlgItemTextA(save.hwnd, kFilenameBox, renamed.c_str());
    PostMessageA(save.hwnd, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(Wait([&] { return program.Cell(0, 4) == "Done!"; }));
    EXPECT_GT(size(renamed), 200000u);
    EXPECT_EQ(size(target), 3u);

    program.Command(IDM_CONVERT);
    program.Answer(question(), IDNO);
    save = program.WaitBox();
    ASSERT_TRUE(save.hwnd);
    program.Answer(save, IDCANCEL);
    ASSERT_TRUE(Wait([&] { return program.Cell(0, 4) == "Skipped"; }));
    EXPECT_EQ(program.Cell(0, 5), "not overwritten; no other name was chosen");
    EXPECT_EQ(size(target), 3u);

    program.Command(IDM_CONVERT);
    program.Answer(question(), IDYES);
    ASSERT_TRUE(Wait([&] { return program.Cell(0, 4) == "Done!"; }));
    EXPECT_GT(size(target), 200000u);
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

// ---------------------------------------------------------------------------------------------
// The command line

namespace {

// A folder under the test data holding copies of clip20.flv under the given names.
std::string FolderWith(const std::string& name, const Strings& videos) {
    const std::string dir = EmptyFolder(name);
    for (const std::string& video : videos)
        EXPECT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), (dir + "\\" + video).c_str(), FALSE)) << video;
    return dir;
}

}  // namespace

// The shell extension's form (quoted full paths, one folder name with blanks) and a folder:
// the files are rows at once, the folder is scanned once the window shows; no batch starts.
TEST(EndToEnd, CommandLineAddsFilesAndScansFolders) {
    const std::string out = EmptyFolder("e2e\\cmdline-out");
    Settings::Remove();
    Settings::Set("output", out);
    const std::string blanks = FolderWith("e2e\\my clips", {"first.FLV"});
    const std::string scanned = FolderWith("e2e\\cmdline-scan", {"s1.flv", "s2.flv"});
    Program program("\"" + blanks + "\\first.FLV\" \"" + scanned + "\" \"" + blanks + "\\missing.txt\"");
    ASSERT_TRUE(program.Main());
    ASSERT_TRUE(Wait([&] { return program.Rows() == 3; }));
    EXPECT_EQ(program.Cell(0, 0), "first");
    EXPECT_TRUE(Wait([&] { return program.Cell(0, 3) == "0:20"; })) << program.Cell(0, 3);
    Strings scannedRows{program.Cell(1, 0), program.Cell(2, 0)};
    std::sort(scannedRows.begin(), scannedRows.end());
    EXPECT_EQ(scannedRows, (Strings{"s1", "s2"}));
    EXPECT_EQ(program.Statuses(), (Strings{"Ready", "Ready", "Ready"}));
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 0u);
}

// "/automate clip.flv" (a relative name, in any letter case) converts without a click; the
// switch in second place does nothing.
TEST(EndToEnd, AutomatedRunConvertsWithoutAClick) {
    const std::string out = EmptyFolder("e2e\\automate-out");
    const std::string in = FolderWith("e2e\\automate-in", {"clip.flv"});
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 0);
    {
        Program program("/automate clip.flv", in);
        ASSERT_TRUE(program.Main());
        ASSERT_TRUE(Wait([&] { return program.Rows() == 1 && program.Cell(0, 4) == "Done!"; }))
            << program.Cell(0, 4);
        EXPECT_NE(GetFileAttributesA((out + "\\clip.mp3").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(program.Exited(0));  // the window stays open after the batch
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(program.Exited());
        EXPECT_EQ(program.ExitCode(), 0u);
    }
    EmptyFolder("e2e\\automate-out");
    {
        Program program("clip.flv /AUTOMATE", in);
        ASSERT_TRUE(program.Main());
        ASSERT_EQ(program.Rows(), 1);
        // The window is idle: it closes at once (a running batch would refuse).
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(program.Exited());
        EXPECT_EQ(GetFileAttributesA((out + "\\clip.mp3").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// Nothing to convert: the process ends by itself with exit code 1, never waiting for the
// user, and the settings stay as they were.
TEST(EndToEnd, AutomatedRunWithNothingToConvertEndsWithExitCodeOne) {
    const std::string empty = EmptyFolder("e2e\\automate-empty");
    std::ofstream(empty + "\\notes.txt") << "no video here";
    for (const std::string& arguments : Strings{"/AUTOMATE", "/AUTOMATE \"" + empty + "\""}) {
        SCOPED_TRACE(arguments);
        Settings::Remove();
        Settings::Set("codec", 1);
        Program program(arguments, "", false);
        ASSERT_TRUE(program.Exited());
        EXPECT_EQ(program.ExitCode(), 1u);
        EXPECT_EQ(Settings::ValueCount(), 1u);  // nothing saved
        EXPECT_EQ(Settings::Number("codec"), 1u);
    }
}


// ---------------------------------------------------------------------------------------------
// Intake

// A scan of a share that has stopped answering (tests/window/stalled_share.py: reading its folder
// tree\dead waits while control\hold exists). The window goes on answering, shows and probes the
// files found before the dead folder, and refuses to close while the scan runs; Stop ends the
// scan at once, and the window then closes although the scan's thread still hangs.
TEST(EndToEnd, AScanOfADeadShareHoldsUpNeitherTheWindowNorStop) {
    const std::string tree = TestData("share\\tree"), hold = TestData("control\\hold");
    const std::string entered = TestData("control\\entered");
    if (!Exists(tree)) GTEST_SKIP() << "no stalled share on this machine (FUSE), see stalled_share.py";
    struct Release { std::string hold; ~Release() { DeleteFileA(hold.c_str()); } } release{hold};
    DeleteFileA(entered.c_str());
    std::ofstream(hold) << "";
    Settings::Remove();
    Settings::Set("recurse", 1);
    Program program("\"" + tree + "\"");
    ASSERT_TRUE(program.Main());
    ASSERT_TRUE(Wait([&] { return Exists(entered) && program.Rows() == 2; }));
    EXPECT_EQ(program.Cell(0, 0), "a");
    EXPECT_EQ(program.Cell(1, 0), "b");
    EXPECT_TRUE(Wait([&] { return program.Cell(0, 3) == "0:00" && program.Cell(1, 3) == "0:00"; }));
    DWORD_PTR rows = 0;
    EXPECT_TRUE(SendMessageTimeoutA(program.List(), LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 10000, &rows));
    EXPECT_EQ(rows, 2u);

    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    const Box box = program.WaitBox();
    EXPECT_EQ(box.text, "Operation in progress. Please wait...");
    program.Answer(box, IDOK);
    program.Command(IDM_STOP);
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Wait([&] { return !IsWindow(program.Main()); }, 30000));
    DeleteFileA(hold.c_str());
    ASSERT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 0u);
}

// Ten thousand files from one scan: every one is a row whose texts are read from outside the
// program as from any list, and every row is probed.
TEST(EndToEnd, TenThousandFilesAreRowsReadableFromOutside) {
    constexpr int kFiles = 10000;
    const std::string dir = TestData("ten-thousand");  // made by tests/fixtures/make
    Settings::Remove();
    Program program("\"" + dir + "\"");
    ASSERT_TRUE(program.Main());
    ASSERT_TRUE(Wait([&] { return program.Rows() == kFiles; }, 300000)) << program.Rows();
    Strings captions = program.Column(0);
    std::sort(captions.begin(), captions.end());
    ASSERT_EQ(captions.size(), static_cast<size_t>(kFiles));
    for (int i = 0; i < kFiles; i += 1111) {
        char name[16];
        wsprintfA(name, "%05d", i);
        EXPECT_EQ(captions[i], name);
    }
    EXPECT_EQ(captions.back(), "09999");
    EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()).size(), captions.size());
    EXPECT_EQ(program.Cell(kFiles - 1, 2).rfind(dir + "\\", 0), 0u);
    // The probes answer in about the order asked, each in its own time: the last row first,
    // then every row.
    ASSERT_TRUE(Wait([&] { return program.Cell(kFiles - 1, 3) == "0:00"; }, 300000));
    ASSERT_TRUE(Wait(
        [&] {
            const Strings durations = program.Column(3);
            return std::count(durations.begin(), durations.end(), "0:00") == kFiles;
        },
        60000));
    const Strings statuses = program.Column(4);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Ready"), kFiles);
    EXPECT_EQ(program.Cell(0, 1), "/");
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Exited());
}
