// End-to-end: where an automated run of the real korvella.exe writes its files, and how loud
// they come out. Two files of one name never end as one; a scanned tree keeps its folders with
// keeptree; a target already there is left as it is or kept beside the new file (whenexists);
// loudness brings quiet and loud sources to the target (loudness_outputs.sh then measures the
// files with Debian's ffmpeg).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"

using korvella::test::DistFile;
using korvella::test::EmptyFolder;
using korvella::test::Exists;
using korvella::test::Program;
using korvella::test::ProgramWithScriptedEncoder;
using korvella::test::Settings;
using korvella::test::TestData;

namespace {

using Strings = std::vector<std::string>;

// Copies a fixture to each path under `folder`, making the folders on the way.
void Place(const std::string& folder, const Strings& paths, const char* fixture = "clip20.flv") {
    for (const std::string& path : paths) {
        for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
            CreateDirectoryA((folder + "\\" + path.substr(0, at)).c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(TestData(fixture).c_str(), (folder + "\\" + path).c_str(), FALSE)) << path;
    }
}

// The files under `folder`, by their paths below it, sorted.
Strings FilesUnder(const std::string& folder, const std::string& below = "") {
    Strings files;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\" + below + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (const std::string& inner : FilesUnder(folder, below + name + "\\")) files.push_back(inner);
        } else {
            files.push_back(below + name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(files.begin(), files.end());
    return files;
}

// Removes the folder and all it holds.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName, path = folder + "\\" + name;
            if (name == "." || name == "..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// EmptyFolder, with the folders a previous run left in it gone too.
std::string EmptyTree(const std::string& name) {
    RemoveTree(TestData(name));
    return EmptyFolder(name);
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

FILETIME WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// "/AUTOMATE /EXIT arguments" through korvella.com with its output going into a pipe, as a
// script would run it: the run's lines (UTF-8) and korvella.exe's exit code.
struct RunResult {
    std::string lines;
    DWORD exitCode = STILL_ACTIVE;
};
RunResult RunAutomated(const std::string& arguments) {
    RunResult run;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE reader = nullptr, writer = nullptr;
    EXPECT_TRUE(CreatePipe(&reader, &writer, &inherited, 0));
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = writer;
    std::string command = "\"" + DistFile("korvella.com") + "\" /AUTOMATE /EXIT " + arguments;
    PROCESS_INFORMATION started{};
    const bool ok = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &startup, &started);
    EXPECT_TRUE(ok) << command;
    CloseHandle(writer);
    char buffer[4096];
    DWORD got = 0;
    while (ok && ReadFile(reader, buffer, sizeof buffer, &got, nullptr) && got) run.lines.append(buffer, got);
    CloseHandle(reader);
    if (!ok) return run;
    if (WaitForSingleObject(started.hProcess, 300000) == WAIT_OBJECT_0) GetExitCodeProcess(started.hProcess, &run.exitCode);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return run;
}

// The settings every case here starts from: nobody asked, rows one after the other unless told.
void Start(const std::string& out) {
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 0);
    Settings::Set("recurse", 1);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

// Two song.flv from two folders into one output folder: both arrive, the later as "song (2).mp3",
// and its line says so; one after the other or side by side.
TEST(OutputEndToEnd, TwoFilesOfOneNameBothArrive) {
    for (const DWORD jobs : {1u, 2u}) {
        SCOPED_TRACE(jobs);
        const std::string in = EmptyTree("e2e\\clash-in"), out = EmptyTree("e2e\\clash-out");
        Place(in, {"one\\song.flv", "two\\song.flv"});
        Start(out);
        Settings::Set("jobs", jobs);
        const RunResult run = RunAutomated(Quoted(in));
        EXPECT_EQ(run.exitCode, 0u) << run.lines;
        EXPECT_EQ(FilesUnder(out), (Strings{"song (2).mp3", "song.mp3"}));
        for (const char* name : {"song.mp3", "song (2).mp3"})
            EXPECT_GT(Contents(out + "\\" + name).size(), 200000u) << name;  // 20 s at 128 kbit/s
        EXPECT_NE(run.lines.find(" -> " + out + "\\song (2).mp3"), std::string::npos) << run.lines;
        EXPECT_NE(run.lines.find(" (song.mp3 was written by this batch: written as song (2).mp3"), std::string::npos)
            << run.lines;
        EXPECT_NE(run.lines.find("2 converted in "), std::string::npos) << run.lines;
    }
}

// A tree of two levels under the scanned folder: with keeptree its folders are made under the
// output folder, starting with the scanned folder's name, and a file named by itself goes to the
// output folder; without it every file lands in the output folder, none lost.
TEST(OutputEndToEnd, AScannedTreeKeepsItsFoldersWithKeeptree) {
    const struct {
        DWORD keeptree;
        Strings written;
    } cases[] = {
        {1, {"Lectures\\Week 1\\intro.mp3", "Lectures\\Week 2\\Part A\\intro.mp3", "Lectures\\top.mp3", "single.mp3"}},
        {0, {"intro (2).mp3", "intro.mp3", "single.mp3", "top.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keeptree);
        const std::string in = EmptyTree("e2e\\tree-in"), out = EmptyTree("e2e\\tree-out");
        Place(in, {"Lectures\\Week 1\\intro.flv", "Lectures\\Week 2\\Part A\\intro.flv", "Lectures\\top.flv",
                   "single.flv"});
        Start(out);
        Settings::Set("keeptree", c.keeptree);
        const RunResult run = RunAutomated(Quoted(in + "\\Lectures") + " " + Quoted(in + "\\single.flv"));
        EXPECT_EQ(run.exitCode, 0u) << run.lines;
        EXPECT_EQ(FilesUnder(out), c.written);
    }
}

// A scheduled incremental run: whenexists "skip" with keeptree. The second run converts only the
// new file and leaves the others untouched; a third, with nothing new, starts no encoder at all
// (its encoder is a script that fails whatever it is asked) and still ends with 0.
TEST(OutputEndToEnd, ASecondRunConvertsOnlyWhatIsNew) {
    const std::string in = EmptyTree("e2e\\again-in"), out = EmptyTree("e2e\\again-out");
    Place(in, {"Videos\\a.flv", "Videos\\Old\\b.flv"});
    Start(out);
    Settings::Set("keeptree", 1);
    Settings::Set("whenexists", 1);
    const std::string folder = Quoted(in + "\\Videos");
    RunResult run = RunAutomated(folder);
    ASSERT_EQ(run.exitCode, 0u) << run.lines;
    const std::string a = out + "\\Videos\\a.mp3", b = out + "\\Videos\\Old\\b.mp3";
    const std::string first = Contents(a);
    const FILETIME firstTime = WriteTime(b);
    ASSERT_GT(first.size(), 200000u);

    Place(in, {"Videos\\Old\\c.flv"});
    run = RunAutomated(folder);
    EXPECT_EQ(run.exitCode, 0u) << run.lines;
    EXPECT_EQ(FilesUnder(out), (Strings{"Videos\\Old\\b.mp3", "Videos\\Old\\c.mp3", "Videos\\a.mp3"}));
    EXPECT_EQ(Contents(a), first);
    const FILETIME secondTime = WriteTime(b);
    EXPECT_EQ(CompareFileTime(&firstTime, &secondTime), 0);
    EXPECT_NE(run.lines.find("Exists " + in + "\\Videos\\a.flv (a.mp3 is already there)"), std::string::npos)
        << run.lines;
    EXPECT_NE(run.lines.find("1 converted, 2 already there in "), std::string::npos) << run.lines;

    const std::string scripted = ProgramWithScriptedEncoder("e2e\\again-program");
    ASSERT_FALSE(scripted.empty());
    Program third("/AUTOMATE /EXIT " + folder, "", false, scripted);
    ASSERT_TRUE(third.Exited(120000));
    EXPECT_EQ(third.ExitCode(), 0u);
    EXPECT_EQ(Contents(a), first);
}

// whenexists "keep both": each run adds the next numbered file and leaves the earlier ones.
TEST(OutputEndToEnd, KeepBothAddsTheNextNumberEachRun) {
    const std::string in = EmptyTree("e2e\\keep-in"), out = EmptyTree("e2e\\keep-out");
    Place(in, {"x.flv"});
    Start(out);
    Settings::Set("whenexists", 2);
    std::string first;
    for (int runs = 1; runs <= 3; ++runs) {
        const RunResult run = RunAutomated(Quoted(in + "\\x.flv"));
        EXPECT_EQ(run.exitCode, 0u) << run.lines;
        if (runs == 1) first = Contents(out + "\\x.mp3");
    }
    EXPECT_EQ(FilesUnder(out), (Strings{"x (2).mp3", "x (3).mp3", "x.mp3"}));
    EXPECT_EQ(Contents(out + "\\x.mp3"), first);
    EXPECT_GT(Contents(out + "\\x (3).mp3").size(), 200000u);
}

// Tones at -35 and -8 LUFS, evened out to -16 LUFS as MP3 and as FLAC at the source's rate.
// loudness_outputs.sh measures the files.
TEST(OutputEndToEnd, LoudnessBringsQuietAndLoudSourcesToTheTarget) {
    const std::string in = EmptyTree("e2e\\loudness-in");
    Place(in, {"quiet.flv"}, "tone_quiet.flv");
    Place(in, {"loud.flv"}, "tone_loud.flv");
    EmptyTree("e2e\\loudness");
    const struct { const char* folder; DWORD codec; const char* extension; } formats[] = {
        {"mp3", 0, "mp3"}, {"flac", 4, "flac"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.folder);
        const std::string out = EmptyTree(std::string("e2e\\loudness\\") + f.folder);
        Start(out);
        Settings::Set("codec", f.codec);
        Settings::Set("loudness", 1);
        const RunResult run = RunAutomated(Quoted(in));
        EXPECT_EQ(run.exitCode, 0u) << run.lines;
        EXPECT_EQ(FilesUnder(out), (Strings{std::string("loud.") + f.extension, std::string("quiet.") + f.extension}));
    }
}
