// End-to-end: Korvella used from a console. Through cmd, "korvella" finds korvella.com, which
// waits for korvella.exe, passes its lines on (UTF-8 to a pipe, UTF-16 to a console) and returns
// its exit code, a crash's too. korvella.exe started from a console writes there without joining
// it for good: Ctrl+C in that console does not end a batch.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_processes.h"
#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "win/text.h"

using korvella::test::DistFile;
using korvella::test::EmptyFolder;
using korvella::test::Exists;
using korvella::test::Program;
using korvella::test::Settings;
using korvella::test::TestData;
using korvella::test::TestTool;
using korvella::test::Wait;

namespace {

// Outside code pages 437 and 850: a console showing one of them gets these only as UTF-16.
const std::string kForeignName = "Dvo\xC5\x99\xC3\xA1k \xE2\x80\x93 \xC5\x82\xC3\xB3" "d\xC5\xBA";

// A batch file run by cmd /c in a folder, its output (both streams) read through a pipe.
class CmdRun {
public:
    CmdRun(const std::string& folder, const std::string& batch) {
        std::ofstream(folder + "\\run.cmd") << "@echo off\r\n" << batch << "\r\necho code=%ERRORLEVEL%\r\n";
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE writer = nullptr;
        EXPECT_TRUE(CreatePipe(&reader_, &writer, &inherited, 0));
        SetHandleInformation(reader_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = writer;
        std::string command = "cmd.exe /c run.cmd";
        EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   folder.c_str(), &startup, &cmd_));
        CloseHandle(writer);
        thread_ = std::thread([this] {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(reader_, buffer, sizeof buffer, &got, nullptr) && got) {
                std::lock_guard<std::mutex> lock(mutex_);
                output_.append(buffer, got);
            }
        });
    }
    ~CmdRun() {
        if (cmd_.hProcess && WaitForSingleObject(cmd_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(cmd_.hProcess, 1);
        if (thread_.joinable()) thread_.join();
        CloseHandle(reader_);
        CloseHandle(cmd_.hThread);
        CloseHandle(cmd_.hProcess);
    }
    DWORD Id() const { return cmd_.dwProcessId; }
    std::string Output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    // Waits for cmd's end and for the end of its output: nothing korvella.exe started holds it.
    std::string Ended(DWORD guardMs = 180000) {
        if (WaitForSingleObject(cmd_.hProcess, guardMs) != WAIT_OBJECT_0) return "(cmd still running)";
        if (thread_.joinable()) thread_.join();
        return Output();
    }

private:
    PROCESS_INFORMATION cmd_{};
    HANDLE reader_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::string output_;
};

// A folder with korvella.com and, as its korvella.exe, the scripted stand-in: each case's
// script says what "korvella.exe" writes and how it ends.
std::string CompanionWithStandIn() {
    const std::string folder = EmptyFolder("e2e\\console-standin");
    EXPECT_TRUE(CopyFileA(DistFile("korvella.com").c_str(), (folder + "\\korvella.com").c_str(), FALSE));
    EXPECT_TRUE(CopyFileA(TestTool("fake_encoder.exe").c_str(), (folder + "\\korvella.exe").c_str(), FALSE));
    return folder;
}

// The rows of this process's console up to the cursor, blanks at their ends cut.
std::vector<std::string> ConsoleLines(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    std::vector<std::string> lines;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(info.dwSize.X, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, COORD{0, y}, &read);
        const size_t end = row.find_last_not_of(L' ');
        if (end != std::wstring::npos) lines.push_back(korvella::win::WideToUtf8(row.substr(0, end + 1)));
    }
    return lines;
}

// A console of this test's own, wide enough for long paths on one row, which the programs it
// starts share. Ctrl+C there reaches this test too: it only notes it.
class OwnConsole {
public:
    OwnConsole() {
        FreeConsole();
        EXPECT_TRUE(AllocConsole());
        screen_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(screen_, INVALID_HANDLE_VALUE);
        SetConsoleScreenBufferSize(screen_, COORD{1000, 100});
        SetConsoleCtrlHandler(NoteEvent, TRUE);
    }
    ~OwnConsole() {
        SetConsoleCtrlHandler(NoteEvent, FALSE);
        CloseHandle(screen_);
        FreeConsole();
    }
    std::vector<std::string> Lines() const { return ConsoleLines(screen_); }
    bool HasLineStartingWith(const std::string& start) const {
        for (const std::string& line : Lines())
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }

private:
    static BOOL WINAPI NoteEvent(DWORD) { return TRUE; }
    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

std::string Dist() { return DistFile(""); }

// Starts a program in this test's console, its output the console as cmd gives it.
PROCESS_INFORMATION StartInConsole(std::string command, const std::string& folder) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = screen;
    PROCESS_INFORMATION started{};
    EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                               &started));
    CloseHandle(screen);
    CloseHandle(started.hThread);
    return started;
}

DWORD ExitCodeOf(HANDLE process, DWORD guardMs = 60000) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, guardMs) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    return code;
}

}  // namespace

// The real korvella.exe through korvella.com: the lines and the exit code reach cmd, and a
// name outside the console's code page arrives as the UTF-8 it is.
TEST(ConsoleCompanion, CmdGetsTheLinesAndTheExitCodeOfARealRun) {
    const std::string in = TestData("e2e\\console-in"), out = TestData("e2e\\console-out");
    const struct {
        const char* name;
        std::vector<std::string> clips, texts;
        std::vector<std::string> lines;  // in this order
        const char* code;
    } cases[] = {
        {"every row done", {kForeignName + ".flv"}, {},
         {"Done!  " + in + "\\" + kForeignName + ".flv -> " + out + "\\" + kForeignName + ".mp3", "1 converted in 0:"},
         "code=0"},
        {"a failure", {"a.flv"}, {"b.flv"},
         {"Done!  " + in + "\\a.flv -> " + out + "\\a.mp3",
          "Failed " + in + "\\b.flv (not a video or audio file, or damaged)", "1 converted, 1 failed in 0:"},
         "code=2"},
        {"nothing to convert", {}, {}, {"Nothing to convert"}, "code=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyFolder("e2e\\console-in");
        EmptyFolder("e2e\\console-out");
        for (const std::string& clip : c.clips)
            ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), (in + "\\" + clip).c_str(), FALSE));
        for (const std::string& text : c.texts) std::ofstream(in + "\\" + text) << "not a video";
        Settings::Remove();
        Settings::Set("output", out);
        Settings::Set("continueonerror", 1);
        Settings::Set("jobs", 1);
        CmdRun run(Dist(), "korvella /AUTOMATE /EXIT \"" + in + "\"");
        const std::string output = run.Ended();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = output.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << output;
        }
        EXPECT_NE(output.find(std::string(c.code) + "\r\n", at), std::string::npos) << output;
    }
}

// The usage goes to the console, whichever way it is asked for, and ends with exit code 0; no
// window opens.
TEST(ConsoleCompanion, PrintsTheUsage) {
    for (const char* ask : {"/?", "-h", "--HELP"}) {
        SCOPED_TRACE(ask);
        CmdRun run(Dist(), std::string("korvella ") + ask);
        const std::string output = run.Ended();
        EXPECT_NE(output.find("korvella /AUTOMATE [/EXIT] file or folder ...\r\n"), std::string::npos) << output;
        EXPECT_NE(output.find("3 the output folder is missing."), std::string::npos) << output;
        EXPECT_NE(output.find("code=0\r\n"), std::string::npos) << output;
    }
}

// korvella.com with a scripted korvella.exe: the arguments as typed, its exit code whatever it
// is, a crash never 0.
TEST(ConsoleCompanion, PassesArgumentsAsTypedAndTheExitCodeOn) {
    const std::string folder = CompanionWithStandIn();
    const struct {
        const char* name;
        std::string script, arguments, line, code;
    } cases[] = {
        {"arguments as typed", "cmdline\nexit 3", "/AUTOMATE -i script.txt \"two  blanks\" \"\" \"D:\\\" /exit",
         "\\korvella.exe\" /AUTOMATE -i script.txt \"two  blanks\" \"\" \"D:\\\" /exit\n", "code=3"},
        {"a line without an end", "out last words\nexit 2", "/automate -i script.txt", "last words", "code=2"},
        // An exception code: negative as cmd shows it.
        {"a crash", "out about to crash\\r\\n\ncrash", "/AUTOMATE -i script.txt", "about to crash\r\n", "code=-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder + "\\script.txt") << c.script << "\n";
        CmdRun run(folder, "korvella " + c.arguments);
        const std::string output = run.Ended();
        EXPECT_NE(output.find(c.line), std::string::npos) << output;
        EXPECT_NE(output.find(c.code), std::string::npos) << output;
    }
}

// Lines reach cmd while korvella.exe still runs; ended from outside, its code is still passed on.
TEST(ConsoleCompanion, PassesLinesOnAsTheyCome) {
    const std::string folder = CompanionWithStandIn();
    std::ofstream(folder + "\\script.txt") << "out first line\\r\\n\nhang\n";
    CmdRun run(folder, "korvella /AUTOMATE -i script.txt");
    ASSERT_TRUE(Wait([&] { return run.Output().find("first line\r\n") != std::string::npos; })) << run.Output();
    std::vector<DWORD> companion, standIn;
    ASSERT_TRUE(Wait([&] { return !(companion = korvella::test::ChildProcesses(run.Id(), "korvella.com")).empty(); }));
    ASSERT_TRUE(Wait([&] { return !(standIn = korvella::test::ChildProcesses(companion[0], "korvella.exe")).empty(); }));
    const HANDLE program = OpenProcess(PROCESS_TERMINATE, FALSE, standIn[0]);
    ASSERT_TRUE(program);
    EXPECT_EQ(run.Output().find("code="), std::string::npos);  // still waiting for the program
    TerminateProcess(program, 7);
    CloseHandle(program);
    EXPECT_NE(run.Ended().find("code=7\r\n"), std::string::npos) << run.Output();
}

// Without "/AUTOMATE" the window is the user's: korvella.com gives the prompt back at once.
TEST(ConsoleCompanion, WithoutTheAutomatedRunReturnsAtOnce) {
    const std::string folder = CompanionWithStandIn();
    const std::string go = folder + "\\go";
    std::ofstream(folder + "\\script.txt") << "wait-for " << go << "\nexit 5\n";  // runs on until the test says
    CmdRun run(folder, "korvella -i script.txt");
    // Under Wine the stand-in holds cmd's output too, so its end is not waited for here.
    EXPECT_TRUE(Wait([&] { return run.Output().find("code=") != std::string::npos; }, 60000)) << run.Output();
    std::ofstream(go) << "";
    EXPECT_NE(run.Output().find("code=0\r\n"), std::string::npos) << run.Output();
}

// Without korvella.exe beside it, korvella.com says so and ends with its own code, never 0.
TEST(ConsoleCompanion, WithoutKorvellaExeItSaysSo) {
    const std::string folder = EmptyFolder("e2e\\console-alone");
    ASSERT_TRUE(CopyFileA(DistFile("korvella.com").c_str(), (folder + "\\korvella.com").c_str(), FALSE));
    for (const char* arguments : {"/AUTOMATE /EXIT clip.flv", "clip.flv"}) {
        SCOPED_TRACE(arguments);
        CmdRun run(folder, std::string("korvella ") + arguments);
        const std::string output = run.Ended(60000);
        EXPECT_NE(output.find("korvella: cannot start " + folder + "\\korvella.exe\r\n"), std::string::npos) << output;
        EXPECT_NE(output.find("code=4\r\n"), std::string::npos) << output;
    }
}

// In a real console korvella.com writes through WriteConsoleW: the console shows the name
// whatever its code page.
TEST(ConsoleCompanion, AConsoleShowsNamesOutsideItsCodePage) {
    const std::string folder = CompanionWithStandIn();
    const std::string line = "Done!  D:\\" + kForeignName + ".flv -> D:\\" + kForeignName + ".mp3";
    std::ofstream(folder + "\\script.txt") << "out " << line << "\\r\\n\n";
    const OwnConsole console;
    const HANDLE companion = StartInConsole("\"" + folder + "\\korvella.com\" /AUTOMATE -i script.txt", folder).hProcess;
    EXPECT_EQ(ExitCodeOf(companion), 0u);
    CloseHandle(companion);
    EXPECT_EQ(console.Lines(), std::vector<std::string>{line});
}

// korvella.exe started from a console writes its lines there in UTF-16, and is in that console
// only while it writes: Ctrl+C there neither ends the batch nor loses the settings.
TEST(StartedFromAConsole, CtrlCDoesNotEndTheBatchAndNamesShowRight) {
    const std::string in = EmptyFolder("e2e\\console-in"), out = EmptyFolder("e2e\\console-out");
    const std::vector<std::string> names = {"a", "b", "c", kForeignName};
    for (const std::string& name : names)
        ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), (in + "\\" + name + ".flv").c_str(), FALSE));
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("jobs", 1);
    const OwnConsole console;
    Program program("/AUTOMATE /EXIT \"" + in + "\"", "", false);
    // The first line has been written (the program was in the console then); three rows wait.
    ASSERT_TRUE(Wait([&] { return console.HasLineStartingWith("Done!  "); })) << ::testing::PrintToString(console.Lines());
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    ASSERT_TRUE(program.Exited(180000));
    EXPECT_EQ(program.ExitCode(), 0u);
    for (const std::string& name : names) EXPECT_TRUE(Exists(out + "\\" + name + ".mp3")) << name;
    EXPECT_NE(Settings::Number("width"), 0xdeadbeefu);  // closed as the user would: settings saved
    const std::vector<std::string> lines = console.Lines();
    // The clip's MP3 audio fits the default MP3 settings: it is copied, and the line says so.
    const std::string foreign =
        "Done!  " + in + "\\" + kForeignName + ".flv -> " + out + "\\" + kForeignName + ".mp3 (audio copied)";
    EXPECT_NE(std::find(lines.begin(), lines.end(), foreign), lines.end()) << ::testing::PrintToString(lines);
}

// Ctrl+C while korvella.com waits ends the wait only: korvella.com says so and ends as Ctrl+C
// ends programs; korvella.exe, not in the console, finishes its batch by itself and saves.
TEST(StartedFromAConsole, CtrlCEndsOnlyTheWaitOfKorvellaCom) {
    const std::string exe = korvella::test::ProgramWithScriptedEncoder("e2e\\console-scripted");
    ASSERT_FALSE(exe.empty());
    const std::string folder = exe.substr(0, exe.rfind('\\'));
    ASSERT_TRUE(CopyFileA(DistFile("korvella.com").c_str(), (folder + "\\korvella.com").c_str(), FALSE));
    const std::string go = folder + "\\go";
    std::ofstream(folder + "\\one.flv") << "exit 0\n";
    std::ofstream(folder + "\\two.flv") << "wait-for " << go << "\nexit 0\n";  // the batch waits for the test
    Settings::Remove();
    Settings::Set("output", EmptyFolder("e2e\\console-scripted-out"));
    Settings::Set("jobs", 1);
    Settings::Set("continueonerror", 1);
    const OwnConsole console;
    const PROCESS_INFORMATION companion =
        StartInConsole("\"" + folder + "\\korvella.com\" /AUTOMATE /EXIT one.flv two.flv", folder);
    // The first row's line: the batch runs, and its second row waits for the test.
    ASSERT_TRUE(Wait([&] {
        for (const std::string& line : console.Lines())
            if (line.find("\\one.flv") != std::string::npos) return true;
        return false;
    })) << ::testing::PrintToString(console.Lines());
    std::vector<DWORD> started;
    ASSERT_TRUE(Wait([&] { return !(started = korvella::test::ChildProcesses(companion.dwProcessId, "korvella.exe")).empty(); }));
    const HANDLE program = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, started[0]);
    ASSERT_TRUE(program);

    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(ExitCodeOf(companion.hProcess), 0xC000013Au);
    CloseHandle(companion.hProcess);
    EXPECT_TRUE(console.HasLineStartingWith("korvella: stopped waiting")) << ::testing::PrintToString(console.Lines());
    EXPECT_EQ(WaitForSingleObject(program, 0), WAIT_TIMEOUT);  // its second row still converts

    std::ofstream(go) << "";
    const DWORD code = ExitCodeOf(program);
    CloseHandle(program);
    EXPECT_TRUE(code == 0 || code == 2) << code;  // its own end, as its rows went
    EXPECT_NE(Settings::Number("width"), 0xdeadbeefu);  // closed as the user would: settings saved
}
