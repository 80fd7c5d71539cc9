// TProcess and the pipe streams with real child processes: fake_encoder.exe runs a small
// script (see tests/support/fake_encoder.cpp) and tells what it got from its parent.
#include "engine/process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "support/test_paths.h"
#include "win/handle.h"

using namespace korvella::engine;
using korvella::test::TestTool;
using korvella::win::UniqueHandle;

namespace {

// A script file for fake_encoder.exe, removed again at the end of the test.
class Script {
public:
    // GetTempFileNameA with a zero unique value creates the file itself, so the name is reserved
    // before anything is written. CreateFileA with CREATE_ALWAYS then overwrites that empty file
    // with the script text.
    explicit Script(const std::string& text) {
        char dir[MAX_PATH];
        char file[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        GetTempFileNameA(dir, "fke", 0, file);
        path_ = file;
        // The handle closes when h leaves scope at the end of the constructor, so the script is
        // complete and no longer held open when a child reads it.
        UniqueHandle h(CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD done = 0;
        WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    }
    // The file is deleted here, so a Script must outlive every child that still has to read it.
    ~Script() { DeleteFileA(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string Encoder() { return TestTool("fake_encoder.exe"); }

// The command line by which the conversion worker starts the encoder.
std::string EncoderCommand(const Script& script) {
    // Both paths are quoted so spaces in them survive. fake_encoder takes the file named after -i
    // as its script.
    return "\"" + Encoder() + "\" -y -i \"" + script.Path() + "\"";
}

// With kPiped the child's stderr gets its own Stderr() stream. kMerged sends stderr into Output(),
// and Stderr() is then null, as MergedStderrArrivesOnOutput checks.
const TProcessOptions kPiped{poUsePipes, poNoConsole};
const TProcessOptions kMerged{poUsePipes, poStderrToOutPut, poNoConsole};

// The process comes back already started. With poWaitOnExit among the options, it has also already
// ended by the time it is returned.
std::unique_ptr<TProcess> Start(const Script& script, TProcessOptions options = kPiped) {
    auto process = std::make_unique<TProcess>();
    process->SetCommandLine(EncoderCommand(script));
    process->SetOptions(options);
    process->Execute();
    return process;
}

// Everything until the pipe's end.
std::string ReadAll(TInputPipeStream* stream) {
    // A loop on Read ends only when Read returns 0. The tests show that happens once every write
    // end of the pipe is closed, not when a read comes up short.
    std::string text;
    char buffer[1024];
    while (int32_t n = stream->Read(buffer, sizeof buffer)) text.append(buffer, n);
    return text;
}

// The message of the E raised by f, or a note that none was raised.
template <typename E>
std::string ErrorOf(const std::function<void()>& f) {
    // Only an exception of type E is caught. Any other exception propagates and fails the test. A
    // call that returns normally yields the marker text instead of a message.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<nothing raised>";
}

// The handles open in this process, found by asking about every possible handle value
// (GetProcessHandleCount answers 0 under Wine).
size_t OpenHandleCount() {
    size_t count = 0;
    DWORD flags;
    // Handle values are multiples of 4, so this probes every value below 0x10000.
    // GetHandleInformation succeeds only for a handle that is open in this process.
    for (uintptr_t value = 4; value < 0x10000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    return count;
}

std::string Lower(std::string s) {
    // Each char is cast to unsigned char before tolower, because a negative char value is not a
    // valid argument to tolower.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---------------------------------------------------------------------------------------
// Properties

TEST(ProcessProperties, OptionsAreNormalisedWhenWritten) {
    // The cases show the normalisation rules. poNewConsole wins over poNoConsole, and
    // poRunSuspended drops poWaitOnExit. Options without such a conflict, and the empty set, read
    // back unchanged.
    const struct {
        TProcessOptions written, read;
    } cases[] = {
        {{poNewConsole, poNoConsole}, {poNewConsole}},
        {{poRunSuspended, poWaitOnExit}, {poRunSuspended}},
        {{poRunSuspended, poWaitOnExit, poNewConsole, poNoConsole, poUsePipes},
         {poRunSuspended, poNewConsole, poUsePipes}},
        {{poNoConsole, poWaitOnExit, poUsePipes, poStderrToOutPut},
         {poNoConsole, poWaitOnExit, poUsePipes, poStderrToOutPut}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        TProcess p;
        p.SetOptions(c.written);
        // On a mismatch, the hex mask of the options as written tells which case failed.
        EXPECT_EQ(p.Options().Raw(), c.read.Raw()) << "written 0x" << std::hex << c.written.Raw();
    }
}

TEST(ProcessProperties, DefaultsAndWindowValuesThatMarkTheirStartupField) {
    TProcess fresh;
    EXPECT_EQ(fresh.Priority(), ppNormal);
    EXPECT_EQ(fresh.ShowWindow(), swoNone);
    EXPECT_EQ(fresh.Options().Raw(), 0);
    EXPECT_EQ(fresh.StartupOptions().Raw(), 0);
    EXPECT_FALSE(fresh.Running());
    EXPECT_FALSE(fresh.Active());
    // A component that has never started reports exit code 0, not the still-running value 259.
    EXPECT_EQ(fresh.ExitCode(), 0u);
    EXPECT_EQ(fresh.ProcessHandle(), nullptr);
    EXPECT_EQ(fresh.Output(), nullptr);

    // Each setter is reached through a member pointer. A nonzero value sets the setter's startup
    // flag, and writing 0 afterwards leaves that flag set. A 0 written first sets nothing.
    const struct {
        const char* name;
        void (TProcess::*set)(uint32_t);
        TStartupOption flag;
    } setters[] = {
        {"WindowLeft", &TProcess::SetWindowLeft, suoUsePosition},
        {"WindowTop", &TProcess::SetWindowTop, suoUsePosition},
        {"WindowWidth", &TProcess::SetWindowWidth, suoUseSize},
        {"WindowHeight", &TProcess::SetWindowHeight, suoUseSize},
        {"WindowColumns", &TProcess::SetWindowColumns, suoUseCountChars},
        {"WindowRows", &TProcess::SetWindowRows, suoUseCountChars},
    };
    for (const auto& s : setters) {
        TProcess p;
        (p.*s.set)(0);
        EXPECT_EQ(p.StartupOptions().Raw(), 0) << s.name << " = 0";
        (p.*s.set)(5);
        EXPECT_EQ(p.StartupOptions(), TStartupOptions{s.flag}) << s.name << " = 5";
        (p.*s.set)(0);
        EXPECT_EQ(p.StartupOptions(), TStartupOptions{s.flag}) << s.name << " back to 0";
    }
}

// ---------------------------------------------------------------------------------------
// What the child gets

TEST(ProcessStart, ChildSeesTheStartupInformation) {
    const struct {
        const char* name;
        std::function<void(TProcess&)> setup;
        const char* seen;
    } cases[] = {
        {"defaults", [](TProcess&) {},
         "flags=0x100 show=0 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x0"},
        {"show flag cleared by swoNone",
         [](TProcess& p) { p.SetStartupOptions({suoUseShowWindow}); },
         "flags=0x100 show=0 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x0"},
        {"show minimized", [](TProcess& p) { p.SetShowWindow(swoShowMinimized); },
         "flags=0x101 show=2 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x0"},
        {"hide", [](TProcess& p) { p.SetShowWindow(swoHIDE); },
         "flags=0x101 show=0 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x0"},
        {"min no active", [](TProcess& p) { p.SetShowWindow(swoshowMinNOActive); },
         "flags=0x101 show=7 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x0"},
        {"show normal", [](TProcess& p) { p.SetShowWindow(swoShowNormal); },
         "flags=0x101 show=1 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x0"},
        {"position",
         [](TProcess& p) {
             p.SetWindowLeft(5);
             p.SetWindowTop(7);
         },
         "flags=0x104 show=0 x=5 y=7 w=0 h=0 cols=0 rows=0 fill=0x0"},
        {"position back to zero keeps its flag",
         [](TProcess& p) {
             p.SetWindowLeft(5);
             p.SetWindowLeft(0);
         },
         "flags=0x104 show=0 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x0"},
        {"size and character counts",
         [](TProcess& p) {
             p.SetWindowWidth(640);
             p.SetWindowHeight(480);
             p.SetWindowColumns(80);
             p.SetWindowRows(25);
         },
         "flags=0x10A show=0 x=0 y=0 w=640 h=480 cols=80 rows=25 fill=0x0"},
        {"fill attribute", [](TProcess& p) { p.SetFillAttribute(0x1F); },
         "flags=0x110 show=0 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x1F"},
        {"startup options as given",
         [](TProcess& p) { p.SetStartupOptions({suoUseSize, suoUseFillAttribute}); },
         "flags=0x112 show=0 x=0 y=0 w=0 h=0 cols=0 rows=0 fill=0x0"},
    };
    // One script serves every case, and each case starts a fresh TProcess, so settings from one
    // case never leak into the next. The expected flags add up from the other cases: 0x100 is
    // present in all of them, position adds 0x4 and fill adds 0x10. "startup options as given"
    // then shows size is 0x2, so 0x10A = 0x100 + 0x2 (size) + 0x8 (character counts).
    Script script("startupinfo\n");
    for (const auto& c : cases) {
        TProcess p;
        p.SetCommandLine(EncoderCommand(script));
        p.SetOptions(kPiped);
        c.setup(p);
        p.Execute();
        // ReadAll returns only after the child has ended and closed its end of the output pipe, so
        // each case reads the child's whole report.
        EXPECT_EQ(ReadAll(p.Output()), std::string(c.seen) + "\n") << c.name;
    }
}

// (The priority class is passed too, but Wine starts every child at normal priority, so
// the child cannot show it here.)
TEST(ProcessStart, ChildGetsTheConsoleTitle) {
    Script script("title\n");
    TProcess p;
    p.SetCommandLine(EncoderCommand(script));
    p.SetOptions(kPiped);
    p.SetConsoleTitle("Korvella child");
    p.Execute();
    EXPECT_EQ(ReadAll(p.Output()), "Korvella child\n");
}

TEST(ProcessStart, EnvironmentEntriesReplaceTheParentsEnvironment) {
    // The variable is set in this test process, so a child that inherits the environment sees it.
    SetEnvironmentVariableA("KORVELLA_PARENT_ONLY", "parent");
    Script script("env KORVELLA_ONE\nenv KORVELLA_TWO\nenv KORVELLA_PARENT_ONLY\n");

    TProcess inherits;
    inherits.SetCommandLine(EncoderCommand(script));
    inherits.SetOptions(kPiped);
    inherits.Execute();
    // KORVELLA_ONE and KORVELLA_TWO are not set in the parent, so the inheriting child reports
    // them as unset.
    EXPECT_EQ(ReadAll(inherits.Output()), "<unset>\n<unset>\nparent\n");

    TProcess own;
    own.SetCommandLine(EncoderCommand(script));
    own.SetOptions(kPiped);
    // An empty entry must not end the block before the entries after it.
    own.SetEnvironment({"KORVELLA_ONE=first", "", "KORVELLA_TWO=second value"});
    own.Execute();
    // With its own entries, the child gets only those: the parent's variable is gone, and the
    // entry after the empty one still arrives.
    EXPECT_EQ(ReadAll(own.Output()), "first\nsecond value\n<unset>\n");
}

TEST(ProcessStart, WorkingDirectoryIsGivenOrInherited) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id in the name keeps concurrent test runs apart. CreateDirectoryA fails if the
    // folder already exists, which the ASSERT catches.
    const std::string dir =
        std::string(temp) + "korvella_cwd_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    char full[MAX_PATH];
    // The child reports an absolute path. The comparison uses the full form of dir, and both sides
    // are lowercased because the letter case may differ.
    GetFullPathNameA(dir.c_str(), MAX_PATH, full, nullptr);
    Script script("cwd\n");

    TProcess given;
    given.SetCommandLine(EncoderCommand(script));
    given.SetOptions(kPiped);
    given.SetCurrentDirectory(dir);
    given.Execute();
    EXPECT_EQ(Lower(ReadAll(given.Output())), Lower(std::string(full) + "\n"));

    char own[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, own);
    TProcess inherited;
    inherited.SetCommandLine(EncoderCommand(script));
    inherited.SetOptions(kPiped);
    inherited.Execute();
    EXPECT_EQ(Lower(ReadAll(inherited.Output())), Lower(std::string(own) + "\n"));

    given.WaitOnExit();  // let the child leave the folder before it goes
    RemoveDirectoryA(dir.c_str());
}

TEST(ProcessStart, ApplicationNameIsTheModuleAndTheCommandLineWhenThatIsEmpty) {
    // Without arguments fake_encoder prints the command line it was given.
    TProcess alone;
    // No command line is set, so the application name is also used as the command line. The child
    // therefore prints its own path.
    alone.SetApplicationName(Encoder());
    alone.SetOptions(kPiped);
    alone.Execute();
    EXPECT_EQ(ReadAll(alone.Output()), Encoder() + "\n");

    // With both, the module comes from ApplicationName whatever CommandLine names.
    Script script("out from the module\n");
    TProcess both;
    both.SetApplicationName(Encoder());
    // The command line names a program that does not exist. The child still starts because the
    // module comes from ApplicationName, and the rest of the line, -i and the script path, reaches
    // it as arguments.
    both.SetCommandLine("\"Z:\\no such folder\\other.exe\" -i \"" + script.Path() + "\"");
    both.SetOptions(kPiped);
    both.Execute();
    // The script writes "from the module" without a \n escape, so no newline follows.
    EXPECT_EQ(ReadAll(both.Output()), "from the module");
}

TEST(ProcessStart, EmptyCommandLineIsRefusedBeforeAnythingIsCreated) {
    TProcess p;
    p.SetOptions(kMerged);
    // This contrasts with the missing-program case: here the check fails before any pipe or handle
    // exists, so all three stay null.
    EXPECT_EQ(ErrorOf<EProcess>([&] { p.Execute(); }), "Cannot execute empty command-line");
    EXPECT_EQ(p.Output(), nullptr);
    EXPECT_EQ(p.Input(), nullptr);
    EXPECT_EQ(p.ProcessHandle(), nullptr);
    EXPECT_FALSE(p.Running());
}

TEST(ProcessStart, MissingProgramRaisesWithTheSystemErrorCode) {
    const std::string command = "\"" + TestTool("no_such_program.exe") + "\" -y";
    TProcess p;
    p.SetCommandLine(command);
    p.SetOptions(kPiped);
    // The message has the form "Failed to execute <command line> : <system error code>". Code 2 is
    // the system's file-not-found error.
    EXPECT_EQ(ErrorOf<EProcess>([&] { p.Execute(); }), "Failed to execute " + command + " : 2");
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.ProcessHandle(), nullptr);
    EXPECT_EQ(p.ExitCode(), 0u);
    // The streams exist, and no child end is left open behind them.
    ASSERT_NE(p.Output(), nullptr);
    char c;
    // The pipes were created before the start failed. The reads return 0 at once, instead of
    // blocking, because no write end is left open for the child.
    EXPECT_EQ(p.Output()->Read(&c, 1), 0);
    EXPECT_EQ(p.Stderr()->Read(&c, 1), 0);
    EXPECT_EQ(p.Input()->Write("x", 1), 0);

    // With only ApplicationName, the message names the command line that was used.
    TProcess named;
    named.SetApplicationName(TestTool("no_such_program.exe"));
    EXPECT_EQ(ErrorOf<EProcess>([&] { named.Execute(); }),
              "Failed to execute " + TestTool("no_such_program.exe") + " : 2");
}

TEST(ProcessLifetime, NoHandleIsLeftBehind) {
    Script script("out x\\n\nerr y\\n\nexit 1\n");
    const std::string missing = "\"" + TestTool("no_such_program.exe") + "\"";
    const auto cycles = [&] {
        TProcess p;  // the same component again and again, then freed
        p.SetOptions(kPiped);
        p.SetCommandLine(missing);
        // Three failed starts and then three successful ones on the same object exercise both the
        // error path and the replacing of earlier streams and handles.
        for (int i = 0; i < 3; ++i) EXPECT_THROW(p.Execute(), EProcess);
        p.SetCommandLine(EncoderCommand(script));
        for (int i = 0; i < 3; ++i) {
            p.Execute();
            EXPECT_EQ(ReadAll(p.Output()), "x\n");
            EXPECT_EQ(ReadAll(p.Stderr()), "y\n");
            p.WaitOnExit();
        }
    };
    cycles();  // the system keeps a few handles of its own after its first starts
    // The count is taken after the first round, so only handles the second round fails to release
    // change it.
    const size_t before = OpenHandleCount();
    cycles();
    EXPECT_EQ(OpenHandleCount(), before);
}

// ---------------------------------------------------------------------------------------
// Pipes

TEST(ProcessPipes, MergedStderrArrivesOnOutput) {
    // In a script, "\\n" in the source becomes a backslash-n in the file, which the encoder prints
    // as a newline. A real newline ends the command. With both streams in one pipe, the three
    // lines arrive in the order they were written.
    Script script("out one\\n\nerr two\\n\nout three\\n\n");
    auto p = Start(script, kMerged);
    EXPECT_EQ(p->Stderr(), nullptr);
    EXPECT_EQ(ReadAll(p->Output()), "one\ntwo\nthree\n");
}

TEST(ProcessPipes, SeparateStderrHasItsOwnStream) {
    Script script("out one\\n\nerr two\\n\nout three\\n\n");
    auto p = Start(script, kPiped);
    ASSERT_NE(p->Stderr(), nullptr);
    EXPECT_EQ(ReadAll(p->Output()), "one\nthree\n");
    EXPECT_EQ(ReadAll(p->Stderr()), "two\n");
}

TEST(ProcessPipes, OutputStaysReadableAfterTheChildEnded) {
    Script script("out buffered\\r\\n\tdone\nexit 6\n");
    auto p = Start(script, kMerged);
    ASSERT_TRUE(p->WaitOnExit());
    EXPECT_FALSE(p->Running());
    EXPECT_EQ(p->ExitCode(), 6u);
    // All 15 bytes are still buffered after the child has exited: "buffered" is 8, \r\n is 2, the
    // tab is 1 and "done" is 4.
    EXPECT_EQ(p->Output()->Available(), 15u);
    EXPECT_EQ(ReadAll(p->Output()), "buffered\r\n\tdone");
    // Position counts the bytes read so far. After the whole buffer has been read, it stays at 15.
    EXPECT_EQ(p->Output()->Position(), 15);
    char c;
    EXPECT_EQ(p->Output()->Read(&c, 1), 0);
    EXPECT_EQ(p->Output()->Available(), 0u);
}

TEST(ProcessPipes, ClosingInputEndsTheChildsInputWhileASiblingRuns) {
    Script echo("echo-stdin\nout |end\n");
    Script hang("hang\n");
    auto child = Start(echo, kMerged);
    // Started after the first child: it must not hold a copy of the first child's pipes.
    auto sibling = Start(hang, kMerged);

    EXPECT_EQ(child->Input()->Write("ping\n", 5), 5);
    // Closing the input releases the parent's write end. The child reads end-of-file only if no
    // other process also holds that end.
    child->CloseInput();
    EXPECT_EQ(child->Input(), nullptr);
    EXPECT_EQ(ReadAll(child->Output()), "ping\n|end");
    EXPECT_TRUE(child->WaitOnExit());
    EXPECT_EQ(child->ExitCode(), 0u);

    // The hanging sibling never ends by itself, so it is killed here.
    EXPECT_TRUE(sibling->Terminate(1));
    sibling->WaitOnExit();
}

TEST(ProcessPipes, WritingToAChildThatEndedWritesNothing) {
    Script script("exit 0\n");
    auto p = Start(script, kMerged);
    p->WaitOnExit();
    EXPECT_EQ(ReadAll(p->Output()), "");
    // Writing to a pipe whose reader has exited returns 0 bytes instead of raising an error.
    EXPECT_EQ(p->Input()->Write("lost", 4), 0);
}

TEST(ProcessPipes, StreamsRefuseTheWrongDirection) {
    Script script("exit 0\n");
    auto p = Start(script, kMerged);
    char buffer[4];
    // Output() is the stream the parent reads from, and Input() the one it writes to. Each refuses
    // the other direction with EStreamError, and seeking on Input() raises EPipeSeek.
    EXPECT_EQ(ErrorOf<EStreamError>([&] { p->Output()->Write("x", 1); }),
              "Cannot write to InputPipeStream");
    EXPECT_EQ(ErrorOf<EStreamError>([&] { p->Input()->Read(buffer, 1); }),
              "Cannot read from OutputPipeStream");
    EXPECT_EQ(ErrorOf<EPipeSeek>([&] { p->Input()->Seek(0, TSeekOrigin::soBeginning); }),
              "Cannot seek on pipes");
    p->WaitOnExit();
}

TEST(ProcessPipes, InputStreamSeeksForwardOnlyByReading) {
    std::string text;
    // The text repeats the alphabet, so reading from the wrong offset would show up as a mismatch.
    for (int i = 0; i < 300; ++i) text += static_cast<char>('A' + i % 26);
    Script script("out " + text + "\n");
    auto p = Start(script, kMerged);
    TInputPipeStream* out = p->Output();

    char head[20];
    int32_t got = 0;
    while (got < 20) got += out->Read(head + got, 20 - got);
    EXPECT_EQ(out->Position(), 20);

    // Backward, negative and end-relative seeks each raise an error. A forward seek, by contrast,
    // works by reading the skipped bytes and discarding them.
    for (auto [offset, origin] : {std::pair{10LL, TSeekOrigin::soBeginning},
                                  std::pair{-1LL, TSeekOrigin::soCurrent},
                                  std::pair{0LL, TSeekOrigin::soEnd}})
        EXPECT_EQ(ErrorOf<EPipeSeek>([&] { out->Seek(offset, origin); }), "Cannot seek on pipes")
            << offset;
    // A seek that leaves the position where it is, whether relative (0 from the current position)
    // or absolute (20 from the start), simply returns 20.
    EXPECT_EQ(out->Seek(0, TSeekOrigin::soCurrent), 20);
    EXPECT_EQ(out->Seek(20, TSeekOrigin::soBeginning), 20);

    // From position 20 this reads and discards 230 bytes, so ReadAll then yields the last 50.
    EXPECT_EQ(out->Seek(250, TSeekOrigin::soBeginning), 250);
    EXPECT_EQ(ReadAll(out), text.substr(250));
    EXPECT_EQ(out->Position(), 300);
    // Past the end the seek stops where the pipe ended.
    EXPECT_EQ(out->Seek(40, TSeekOrigin::soCurrent), 300);
}

TEST(ProcessPipes, SeekWaitsForOutputThatArrivesLater) {
    // A pipe delivers what has arrived: a short read in the middle is not the end. The second
    // write follows only once the first has been read.
    Script script("out " + std::string(150, 'a') + "\nflush\nout " + std::string(150, 'b') +
                  "\n");
    auto p = Start(script, kMerged);
    // Reaching 250 means reading all 150 'a's, waiting until the second write arrives after the
    // flush, and discarding 100 'b's, which leaves 50 'b's.
    EXPECT_EQ(p->Output()->Seek(250, TSeekOrigin::soCurrent), 250);
    EXPECT_EQ(ReadAll(p->Output()), std::string(50, 'b'));
}

// ---------------------------------------------------------------------------------------
// Lifetime

TEST(ProcessLifetime, TerminateKillsOnlyARunningChild) {
    Script script("hang\n");
    auto p = Start(script, kMerged);
    EXPECT_TRUE(p->Running());
    // While the child is still running, ExitCode reports 259.
    EXPECT_EQ(p->ExitCode(), 259u);
    EXPECT_TRUE(p->Terminate(7));
    EXPECT_EQ(ReadAll(p->Output()), "");  // ends when the killed child's pipe end closes
    EXPECT_TRUE(p->WaitOnExit());
    EXPECT_FALSE(p->Running());
    EXPECT_EQ(p->ExitCode(), 7u);
    // Once the child has ended, Terminate returns false and leaves the recorded exit code
    // unchanged.
    EXPECT_FALSE(p->Terminate(9));
    EXPECT_EQ(p->ExitCode(), 7u);

    TProcess never;
    EXPECT_FALSE(never.Terminate(1));
}

TEST(ProcessLifetime, ActiveStartsAndKills) {
    Script script("hang\n");
    TProcess p;
    p.SetCommandLine(EncoderCommand(script));
    p.SetOptions(kMerged);
    p.SetActive(false);  // not running: nothing happens
    EXPECT_EQ(p.ProcessHandle(), nullptr);

    p.SetActive(true);
    ASSERT_TRUE(p.Active());
    const uint32_t id = p.ProcessID();
    p.SetActive(true);  // already running: no second child
    EXPECT_EQ(p.ProcessID(), id);

    // Turning a running component off kills the child. The test then expects an exit code of 0.
    p.SetActive(false);
    EXPECT_TRUE(p.WaitOnExit());
    EXPECT_FALSE(p.Active());
    EXPECT_EQ(p.ExitCode(), 0u);
}

TEST(ProcessLifetime, WaitOnExitWaitsForTheEnd) {
    Script script("sleep 100\nout late\nexit 5\n");
    auto waited = Start(script, kMerged);
    EXPECT_TRUE(waited->WaitOnExit());
    EXPECT_FALSE(waited->Running());
    EXPECT_EQ(waited->ExitCode(), 5u);
    EXPECT_EQ(ReadAll(waited->Output()), "late");

    // With poWaitOnExit, Execute itself returns only after the end.
    auto inside = Start(script, {poUsePipes, poStderrToOutPut, poNoConsole, poWaitOnExit});
    EXPECT_FALSE(inside->Running());
    EXPECT_EQ(inside->ExitCode(), 5u);
    EXPECT_EQ(ReadAll(inside->Output()), "late");

    TProcess never;
    // WaitOnExit on a component that never started returns false instead of waiting.
    EXPECT_FALSE(never.WaitOnExit());
}

TEST(ProcessLifetime, ExitCode259IsNotMistakenForARunningChild) {
    Script script("exit 259\n");
    auto p = Start(script, kMerged);
    // Waiting on the handle first guarantees the child has ended. Running() must then say false
    // even though the exit code equals the still-running value 259.
    ASSERT_EQ(WaitForSingleObject(p->ProcessHandle(), INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(p->Running());
    EXPECT_EQ(p->ExitCode(), 259u);
    EXPECT_FALSE(p->Terminate(1));
}

TEST(ProcessLifetime, SuspendAndResumeReturnThePreviousCount) {
    Script script("out resumed\nexit 4\n");
    // poWaitOnExit is dropped beside poRunSuspended, so Execute returns at once.
    auto p = Start(script, {poUsePipes, poStderrToOutPut, poNoConsole, poRunSuspended,
                            poWaitOnExit});
    EXPECT_TRUE(p->Running());
    EXPECT_EQ(p->Output()->Available(), 0u);
    // A child started suspended has a suspend count of 1. Suspend returns that 1 and raises the
    // count to 2, the first Resume returns 2, and the second returns 1 and lets the child run.
    EXPECT_EQ(p->Suspend(), 1u);
    EXPECT_EQ(p->Resume(), 2u);
    EXPECT_EQ(p->Resume(), 1u);
    EXPECT_EQ(ReadAll(p->Output()), "resumed");
    EXPECT_TRUE(p->WaitOnExit());
    EXPECT_EQ(p->ExitCode(), 4u);
}

TEST(ProcessLifetime, ExecuteAgainReplacesTheStreams) {
    Script first("out first\n");
    Script second("out second\n");
    TProcess p;
    p.SetOptions(kPiped);
    p.SetCommandLine(EncoderCommand(first));
    p.Execute();
    const uint32_t firstId = p.ProcessID();
    p.WaitOnExit();
    p.SetCommandLine(EncoderCommand(second));
    p.Execute();
    // The second start uses a new child. Stderr() reads empty, showing it is a fresh stream for
    // the second child rather than the first child's.
    EXPECT_NE(p.ProcessID(), firstId);
    EXPECT_EQ(ReadAll(p.Output()), "second");
    EXPECT_EQ(ReadAll(p.Stderr()), "");
    EXPECT_TRUE(p.WaitOnExit());
    EXPECT_EQ(p.ExitCode(), 0u);
}

TEST(ProcessLifetime, DestructorLeavesTheChildRunningAndClosesThePipes) {
    Script hang("hang\n");
    Script echo("echo-stdin\nexit 3\n");
    // These access rights let the test wait on each child, read its exit code and kill it after
    // the TProcess objects are gone.
    const DWORD access = SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE;
    UniqueHandle hanging, echoing;
    {
        auto a = Start(hang, kPiped);
        auto b = Start(echo, kPiped);
        // The handles are opened while the components still exist, so the ids surely refer to the
        // live children.
        hanging.reset(OpenProcess(access, FALSE, a->ProcessID()));
        echoing.reset(OpenProcess(access, FALSE, b->ProcessID()));
        ASSERT_TRUE(hanging);
        ASSERT_TRUE(echoing);
    }
    // Not killed: still running.
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(hanging.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(GetExitCodeProcess(hanging.get(), &code));
    EXPECT_EQ(code, 259u);
    // The destructor did not kill this child, so the test does.
    TerminateProcess(hanging.get(), 1);

    // Its input was closed, so it read to the end and finished its script.
    ASSERT_EQ(WaitForSingleObject(echoing.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(echoing.get(), &code));
    // Exit code 3 is what the script ends with after reading its input to the end.
    EXPECT_EQ(code, 3u);
}

}  // namespace
