// End-to-end: automated runs a script can wait for. "/AUTOMATE ... /EXIT" ends the real
// korvella.exe when its batch is over, with an exit code that says how it went, never waiting
// for a click; started from a console it writes a line per finished file there.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"

using korvella::test::DistFile;
using korvella::test::EmptyFolder;
using korvella::test::Exists;
using korvella::test::Program;
using korvella::test::Settings;
using korvella::test::TestData;
using korvella::test::TestTool;
using korvella::test::Wait;

namespace {

// Sources in a folder of their own: copies of the 20-second clip, and files named .flv that are
// text. The arguments name them all in the order of their names (a folder's order is the file
// system's).
struct Sources {
    std::string folder, arguments;
    Sources(const std::vector<std::string>& clips, const std::vector<std::string>& texts = {})
        : folder(EmptyFolder("e2e\\exit-in")) {
        std::vector<std::string> names;
        for (const std::string& clip : clips) {
            CopyFileA(TestData("clip20.flv").c_str(), (folder + "\\" + clip).c_str(), FALSE);
            names.push_back(clip);
        }
        for (const std::string& text : texts) {
            std::ofstream(folder + "\\" + text) << "not a video";
            names.push_back(text);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) arguments += " \"" + folder + "\\" + name + "\"";
    }
};

}  // namespace

TEST(ExitWhenDone, TheExitCodeSaysHowTheRunEnded) {
    const struct {
        const char* name;
        std::vector<std::string> clips, texts;
        DWORD continueOnError;
        bool outputMissing;
        DWORD exitCode;
        std::vector<std::string> written;  // outputs that must exist afterwards
    } cases[] = {
        {"every row done", {"a.flv", "b.flv"}, {}, 0, false, 0, {"a.mp3", "b.mp3"}},
        // Rows go in list order (the folder's: a, b, c); b fails.
        {"a failure ends the batch", {"a.flv", "c.flv"}, {"b.flv"}, 0, false, 2, {"a.mp3"}},
        {"a failure with go on", {"a.flv", "c.flv"}, {"b.flv"}, 1, false, 2, {"a.mp3", "c.mp3"}},
        {"no output folder", {"a.flv"}, {}, 0, true, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sources in(c.clips, c.texts);
        const std::string out = EmptyFolder("e2e\\exit-out");
        Settings::Remove();
        Settings::Set("output", c.outputMissing ? out + "\\missing" : out);
        Settings::Set("continueonerror", c.continueOnError);
        Settings::Set("jobs", 1);
        Program program("/AUTOMATE" + in.arguments + " /exit", "", false);
        ASSERT_TRUE(program.Exited(120000));  // by itself: no box waits for a click
        EXPECT_EQ(program.ExitCode(), c.exitCode);
        for (const std::string& file : c.written) EXPECT_TRUE(Exists(out + "\\" + file)) << file;
        if (c.written.empty()) EXPECT_FALSE(Exists(out + "\\a.mp3"));
        // Closed as the user would: the settings were saved.
        EXPECT_NE(Settings::Number("width"), 0xdeadbeefu);
    }
}

// Rows the batch never started were not converted either: Stop while the first row waits for its
// probe (with the MP3 copy on) ends the run with 2, not with "every row done".
TEST(ExitWhenDone, RowsNeverStartedMakeTheCodeTwo) {
    // The program beside a probe program that starts and never answers, and waits for it longer
    // than the test runs.
    const std::string folder = EmptyFolder("e2e\\exit-unanswered");
    for (const char* file : {"korvella.exe", "MediaInfo.dll", "ffmpeg.exe"})
        ASSERT_TRUE(CopyFileA(DistFile(file).c_str(), (folder + "\\" + file).c_str(), FALSE)) << file;
    ASSERT_TRUE(CopyFileA(TestTool("fake_encoder.exe").c_str(), (folder + "\\korvella-probe.exe").c_str(), FALSE));
    std::ofstream(folder + "\\silent-probe.txt") << "hang\n";
    const Sources in({"a.flv", "b.flv"});
    const std::string out = EmptyFolder("e2e\\exit-out");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("mp3copy", 1);
    Settings::Set("jobs", 1);
    const std::string environment[][2] = {
        {"FAKE_ENCODER_SCRIPT", folder + "\\silent-probe.txt"},
        {"KORVELLA_PROBE_LIMIT_MS", "600000"},
        {"KORVELLA_PROBE_WAIT_MS", "600000"},
    };
    for (const auto& e : environment) SetEnvironmentVariableA(e[0].c_str(), e[1].c_str());
    Program program("/AUTOMATE" + in.arguments + " /EXIT", "", true, folder + "\\korvella.exe");
    for (const auto& e : environment) SetEnvironmentVariableA(e[0].c_str(), nullptr);
    ASSERT_TRUE(program.Main());  // shown once the batch has started: its first row waits
    DWORD pid = 0;
    GetWindowThreadProcessId(program.Main(), &pid);
    ASSERT_TRUE(Wait([&] { return !korvella::test::ChildProcesses(pid, "korvella-probe.exe").empty(); }));
    EXPECT_EQ(program.Statuses(), (std::vector<std::string>{"Ready", "Ready"}));
    program.Command(IDM_STOP);
    ASSERT_TRUE(program.Exited(60000));
    EXPECT_EQ(program.ExitCode(), 2u);
    EXPECT_FALSE(Exists(out + "\\a.mp3"));
}

TEST(ExitWhenDone, AnExistingFileIsSkippedInsteadOfAskedAbout) {
    const Sources in({"a.flv", "b.flv"});
    const std::string out = EmptyFolder("e2e\\exit-out");
    std::ofstream(out + "\\a.mp3") << "keep me";
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 1);
    Program program("/AUTOMATE /EXIT" + in.arguments, "", false);
    ASSERT_TRUE(program.Exited(120000));
    EXPECT_EQ(program.ExitCode(), 2u);
    std::ifstream kept(out + "\\a.mp3");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_TRUE(Exists(out + "\\b.mp3"));
}

TEST(ExitWhenDone, NothingToConvertStillEndsWithExitCodeOne) {
    const std::string empty = EmptyFolder("e2e\\exit-empty");
    Settings::Remove();
    Program program("/AUTOMATE /EXIT \"" + empty + "\"", "", false);
    ASSERT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 1u);
}

// Without "/AUTOMATE" first the switch does nothing, and it is no file either.
TEST(ExitWhenDone, WithoutTheAutomatedRunTheSwitchDoesNothing) {
    Settings::Remove();
    Program program("\"" + TestData("clip20.flv") + "\" /EXIT");
    ASSERT_TRUE(program.Main());
    ASSERT_TRUE(Wait([&] { return program.Rows() == 1; }));
    EXPECT_EQ(program.Cell(0, 4), "Ready");
    EXPECT_FALSE(program.Exited(0));
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 0u);
}

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs the program with the arguments in a console of this test's own, which the program finds
// as its starter's, until it ends by itself; the console's lines, and its exit code in `code`.
std::vector<std::string> ConsoleLinesOf(const std::string& arguments, DWORD& code) {
    std::vector<std::string> lines;
    FreeConsole();
    if (!AllocConsole()) return lines;
    HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(screen, INVALID_HANDLE_VALUE);
    SetConsoleScreenBufferSize(screen, COORD{1000, 100});  // long paths stay on one row
    {
        Program program(arguments, "", false);
        EXPECT_TRUE(program.Exited(120000));
        code = program.ExitCode();
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::string row(info.dwSize.X, ' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterA(screen, row.data(), info.dwSize.X, COORD{0, y}, &read);
        row.resize(row.find_last_not_of(' ') == std::string::npos ? 0 : row.find_last_not_of(' ') + 1);
        if (!row.empty()) lines.push_back(row);
    }
    CloseHandle(screen);
    FreeConsole();
    return lines;
}

}  // namespace

// Started from a console, the program writes a line per finished row and the summary there.
TEST(ExitWhenDone, StartedFromAConsoleItWritesALinePerFile) {
    const Sources in({"a.flv"}, {"b.flv"});
    const std::string out = EmptyFolder("e2e\\exit-out");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("continueonerror", 1);
    Settings::Set("jobs", 1);  // the rows finish in list order
    DWORD code = 0;
    const std::vector<std::string> lines = ConsoleLinesOf("/AUTOMATE /EXIT" + in.arguments, code);
    EXPECT_EQ(code, 2u);
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    // MP3 audio that fits the MP3 settings was copied, and the line says so.
    EXPECT_EQ(lines[0], "Done!  " + in.folder + "\\a.flv -> " + out + "\\a.mp3 (audio copied)");
    // The failed row's line says why, in the words of its Details column.
    EXPECT_EQ(lines[1], "Failed " + in.folder + "\\b.flv (not a video or audio file, or damaged)");
    EXPECT_EQ(lines[2].rfind("1 converted, 1 failed in 0:", 0), 0u) << lines[2];
}

// Beside itself, an audio file already in the output's format is its own target: it is skipped
// and left as it was, and its line says why. The other files of the folder still convert.
TEST(ExitWhenDone, AnAudioFileAlreadyInTheOutputFormatIsSkippedBesideItself) {
    const std::string folder = EmptyFolder("e2e\\same-folder");
    const std::string song = folder + "\\song.mp3", clip = folder + "\\clip.flv";
    ASSERT_TRUE(CopyFileA(TestData("tags.mp3").c_str(), song.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), clip.c_str(), FALSE));
    const std::string before = ReadAll(song);
    Settings::Remove();
    Settings::Set("samefolder", 1);
    Settings::Set("continueonerror", 1);
    Settings::Set("jobs", 1);
    DWORD code = 0;
    const std::vector<std::string> lines = ConsoleLinesOf("/AUTOMATE /EXIT \"" + clip + "\" \"" + song + "\"", code);
    EXPECT_EQ(code, 2u);  // not every file was converted
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("Done!  " + clip + " -> " + folder + "\\clip.mp3", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Skipped " + song + " (the file is already MP3)");
    EXPECT_EQ(lines[2].rfind("1 converted, 1 skipped in 0:", 0), 0u) << lines[2];
    EXPECT_EQ(ReadAll(song), before);
}
