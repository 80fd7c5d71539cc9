// The batch controller in the real main window, in-process: whole batches through the real
// ffmpeg.exe and MediaInfo.dll (or a scripted encoder where the real one will not do what a case
// needs), questions answered by a script.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mainform_fixture.h"
#include "media/MediaInfoDll.h"
#include "settings/config.h"
#include "support/settings_key.h"
#include "support/test_paths.h"
#include "win/taskbar_progress.h"
#include "window/command_ids.h"
#include "window/list_rows.h"

using namespace korvella;
using namespace korvella::window;
using korvella::test::DistFile;
using korvella::test::Exists;
using korvella::test::MainformTest;
using korvella::test::ReadFile;
using korvella::test::Settings;
using korvella::test::Strings;
using korvella::test::TestData;
using korvella::test::TestTool;
using settings::cfg;

namespace {

// The window with a program folder whose ffmpeg.exe is the scripted stand-in (fake_encoder.exe):
// it runs the script named after -i, which is the row's source file.
class ScriptedBatchTest : public MainformTest {
protected:
    void SetUp() override {
        MainformTest::SetUp();
        const std::string folder = dir_ + "\\encoder";
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(TestTool("fake_encoder.exe").c_str(), (folder + "\\ffmpeg.exe").c_str(), FALSE));
        Open(folder + "\\");
        cfg.askoverwrite = false;
    }
    // Adds a row whose source is an encoder script.
    void AddScript(const std::string& name, const std::string& script) {
        const std::string path = dir_ + "\\in\\" + name;
        std::ofstream(path, std::ios::binary) << script;
        form_->addfile(path);
    }
};

// Sets an environment variable (a test's time limit, a stand-in's script) for the jobs and
// helpers started while it lives.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const std::string& value) : name_(name) {
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~EnvironmentValue() { SetEnvironmentVariableA(name_, nullptr); }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* name_;
};

// The name a row's encoder writes its target under until the row is done.
std::string Partial(const std::string& target) { return PartialFile(target); }

// Waits, without serving messages, until another thread waits for this one in a hand-off.
bool HandOffPending() {
    for (int i = 0; i < 12000; ++i) {
        if (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace


TEST_F(MainformTest, BatchConvertsEveryRowAndLeavesSourcesAlone) {
    const std::string a = Source("clip20.flv", "a.flv"), b = Source("clip20.flv", "b.flv");
    const std::string before = ReadFile(a);
    form_->addfile(a);
    form_->addfile(b);
    Command(IDM_CONVERT);
    EXPECT_TRUE(form_->busy());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!"}));
    EXPECT_EQ(form_->Progress(), 0);
    EXPECT_GT(ReadFile(Out("a.mp3")).size(), 200000u);  // 20 s at 128 kbit/s
    EXPECT_GT(ReadFile(Out("b.mp3")).size(), 200000u);
    EXPECT_EQ(ReadFile(a), before);
    EXPECT_TRUE(dialogs_.shown.empty());

    // WAV, beside the sources; a second batch converts every row again.
    cfg.codec = 1;
    cfg.samefolder = true;
    cfg.output = dir_ + "\\missing";  // not needed in same-folder mode
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!"}));
    EXPECT_GT(ReadFile(dir_ + "\\in\\a.wav").size(), 3000000u);  // 20 s of 44.1 kHz stereo PCM
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(MainformTest, RefusalsShowTheirMessageAndChangeNothing) {
    Command(IDM_CONVERT);  // empty list
    cfg.output = dir_ + "\\missing";
    form_->addfile(Source("clip20.flv", "a.flv"));
    Command(IDM_CONVERT);  // no output folder
    cfg.output = dir_ + "\\out";
    form_->SetScanning(true);
    Command(IDM_CONVERT);  // a folder scan runs
    form_->SetScanning(false);
    ASSERT_EQ(dialogs_.shown.size(), 4u);
    const std::string create = "The output folder " + dir_ + "\\missing does not exist. Create it?";
    const struct { const char* text; const char* caption; UINT icon; bool owned; } expected[] = {
        {"Conversion list is empty. Please add files before start conversion.", "Warning!", MB_ICONWARNING, false},
        {create.c_str(), "Confirmation", MB_ICONQUESTION, true},  // answered No
        {"Output folder does not exists! Please select another folder.", "Error!", MB_ICONERROR, false},
        {"Conversion already started", "Operation in progress", MB_ICONWARNING, true},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dialogs_.shown[i].text, expected[i].text);
        EXPECT_EQ(dialogs_.shown[i].caption, expected[i].caption);
        EXPECT_EQ(dialogs_.shown[i].flags & MB_ICONMASK, expected[i].icon);
        EXPECT_EQ(dialogs_.shown[i].owned, expected[i].owned);
    }
    EXPECT_EQ(Statuses(), (Strings{"Ready"}));
    EXPECT_FALSE(form_->busy());

    // While a batch runs: the same refusal, and the window will not close.
    Command(IDM_CONVERT);
    Command(IDM_CONVERT);
    EXPECT_FALSE(form_->FormCloseQuery());
    ASSERT_EQ(dialogs_.shown.size(), 6u);
    EXPECT_EQ(dialogs_.shown[4].text, "Conversion already started");
    EXPECT_EQ(dialogs_.shown[5].text, "Operation in progress. Please wait...");
    EXPECT_EQ(dialogs_.shown[5].caption, "Operation in progress");
    EXPECT_EQ(dialogs_.shown[5].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(form_->FormCloseQuery());
}

TEST_F(MainformTest, OverwriteQuestionYesNewNameOrSkip) {
    const Strings names{"yes.flv", "rename.flv", "skip.flv", "last.flv"};
    for (const auto& n : names) form_->addfile(Source("clip20.flv", n));
    for (const char* n : {"yes.mp3", "rename.mp3", "skip.mp3"}) std::ofstream(Out(n)) << "old";
    dialogs_.answers = {IDYES, IDNO, IDNO};
    dialogs_.saveNames = {Out("renamed.mp3"), std::nullopt};
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!", "Skipped", "Done!"}));
    EXPECT_GT(ReadFile(Out("yes.mp3")).size(), 200000u);
    EXPECT_EQ(ReadFile(Out("rename.mp3")), "old");
    EXPECT_GT(ReadFile(Out("renamed.mp3")).size(), 200000u);
    EXPECT_EQ(ReadFile(Out("skip.mp3")), "old");
    ASSERT_EQ(dialogs_.shown.size(), 3u);
    const char* asked[] = {"yes.mp3", "rename.mp3", "skip.mp3"};
    for (size_t i = 0; i < 3; ++i) {
        const auto& m = dialogs_.shown[i];
        // The file it is about, on a line under the question; owned by the main window.
        EXPECT_EQ(m.text, "This file already exists. Overwrite?\n" + Out(asked[i]));
        EXPECT_EQ(m.caption, "Confirmation");
        EXPECT_EQ(m.flags, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
        EXPECT_TRUE(m.owned);
    }
    EXPECT_EQ(dialogs_.lastFilter, "MP3 files (*.mp3)|*.mp3/mp3");
    EXPECT_EQ(dialogs_.saveFolders, (Strings{cfg.output, cfg.output}));

    // Without askoverwrite an existing target is overwritten without a question.
    cfg.askoverwrite = false;
    std::ofstream(Out("skip.mp3")) << "old";
    dialogs_.shown.clear();
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_GT(ReadFile(Out("skip.mp3")).size(), 200000u);
}

TEST_F(MainformTest, StopMarksTheRunningRowStoppedAndRemovesItsPartialOutput) {
    form_->addfile(Source("clip20.flv", "first.flv"));
    form_->addfile(Source("clip300.flv", "long.flv"));
    form_->addfile(Source("clip20.flv", "third.flv"));
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitFor([&] { return form_->RowText(1, kStatusColumn) == "Processing..." && form_->Progress() >= 10; }));
    ASSERT_TRUE(Exists(Partial(Out("long.mp3"))));
    EXPECT_FALSE(Exists(Out("long.mp3")));  // not before it is complete
    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Stopped", "Ready"}));
    EXPECT_FALSE(Exists(Out("long.mp3")));
    EXPECT_FALSE(Exists(Partial(Out("long.mp3"))));
    EXPECT_FALSE(Exists(Out("third.mp3")));
    EXPECT_EQ(form_->Progress(), 0);
    EXPECT_TRUE(form_->FormCloseQuery());

    // Stop does not carry over: the next batch starts again at the first row.
    DeleteFileA(Out("first.mp3").c_str());
    Command(IDM_CONVERT);
    EXPECT_EQ(form_->RowText(0, kStatusColumn), "Processing...");
    ASSERT_TRUE(WaitFor([&] { return form_->RowText(1, kStatusColumn) == "Processing..."; }));
    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Stopped", "Ready"}));
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(MainformTest, FailedRowEndsTheBatchAndConvertWorksAgainAtOnce) {
    const std::string bad = dir_ + "\\in\\broken.flv";
    std::ofstream(bad) << "this is a text file, not a video\n";
    const std::string before = ReadFile(bad);
    form_->addfile(bad);
    form_->addfile(Source("clip20.flv", "good.flv"));
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Failed", "Ready"}));
    EXPECT_EQ(form_->Progress(), 0);
    EXPECT_EQ(ReadFile(bad), before);

    Command(IDM_CONVERT);
    EXPECT_TRUE(form_->converting());  // started again, no "already started"
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(dialogs_.shown.empty());

    // Without the encoder in the program folder every start fails the same way.
    Open(dir_ + "\\");
    form_->addfile(Source("clip20.flv", "good.flv"));
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Failed"}));
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(MainformTest, NeverConvertsAFileOntoItself) {
    // Same-folder MP3 of an .mp3 source: the target would be the source. It is skipped, left
    // as it was, and nothing is asked (the target "exists"); the batch goes on.
    const std::string song = dir_ + "\\in\\song.mp3";
    ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), song.c_str(), FALSE));
    const std::string before = ReadFile(song);
    cfg.samefolder = true;
    for (const bool ask : {false, true}) {
        SCOPED_TRACE(ask ? "asking before overwriting" : "overwriting");
        Command(IDM_CLEAR);
        cfg.askoverwrite = ask;
        form_->addfile(song);
        form_->addfile(Source("clip20.flv", "clip.flv"));
        Command(IDM_CONVERT);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Statuses(), (Strings{"Skipped", "Done!"}));
        EXPECT_EQ(ReadFile(song), before);
        EXPECT_TRUE(dialogs_.shown.empty());
        DeleteFileA((dir_ + "\\in\\clip.mp3").c_str());
    }

    // Nor when the user picks the source in the save dialog, however its name is spelt: the
    // files' identity decides, not the texts.
    cfg.askoverwrite = true;
    cfg.samefolder = false;
    ListView_SetItemState(GetDlgItem(form_->Handle(), IDC_FILES), -1, 0, LVIS_SELECTED);
    ListView_SetItemState(GetDlgItem(form_->Handle(), IDC_FILES), 0, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDM_DELETE);
    const std::string clip = dir_ + "\\in\\clip.flv";
    const std::string source = ReadFile(clip);
    char shortName[MAX_PATH * 4] = "";
    GetShortPathNameA(clip.c_str(), shortName, sizeof shortName);
    const std::string link = dir_ + "\\in\\link to clip.mp3";
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), clip.c_str(), nullptr));
    const struct { const char* spelling; std::string name; } names[] = {
        {"the same text", clip},
        {"in capitals", [&] { std::string upper = clip; CharUpperA(upper.data()); return upper; }()},
        {"its short name", shortName},
        {"a \\\\?\\ path", "\\\\?\\" + clip},
        {"a hard link", link},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.spelling);
        std::ofstream(Out("clip.mp3")) << "old";
        dialogs_.answers = {IDNO};
        dialogs_.saveNames = {n.name};
        Command(IDM_CONVERT);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Statuses(), (Strings{"Failed"}));
        EXPECT_EQ(ReadFile(clip), source);
    }
}

// A stop that arrives after the encoder has ended by itself (exit code 0) cuts nothing off: the
// row is "Done!" and its complete file stays.
TEST_F(ScriptedBatchTest, StopAfterTheEncoderHasEndedKeepsItsCompleteFile) {
    AddScript("race.flv", "out Duration: 00:00:01.00, start: 0.000000\\n\noutput complete\n");
    Command(IDM_CONVERT);
    // The encoder writes its file and exits; its job's completion then waits for this thread,
    // which serves no messages until Stop has been pressed.
    ASSERT_TRUE(HandOffPending());
    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!"}));
    EXPECT_EQ(ReadFile(Out("race.mp3")), "complete");
    EXPECT_FALSE(Exists(Partial(Out("race.mp3"))));
}

// Stop as the running encoder finishes: its row is "Done!" and the row after it never starts, so an
// automated run (/AUTOMATE ... /EXIT) ends with 2, not with "every row done".
TEST_F(ScriptedBatchTest, AnAutomatedRunStoppedAsItsEncoderFinishesEndsWithTwo) {
    const std::string first = dir_ + "\\in\\first.flv", second = dir_ + "\\in\\second.flv";
    std::ofstream(first, std::ios::binary) << "out Duration: 00:00:01.00, start: 0.000000\\n\noutput complete\n";
    std::ofstream(second, std::ios::binary) << "output complete\n";
    form_.reset();  // its close would store its own settings
    Settings::Remove();
    Settings::Set("output", dir_ + "\\out");
    Settings::Set("jobs", 1u);
    Settings::Set("mp3copy", 0u);
    Settings::Set("tags", 0u);
    Settings::Set("askoverwrite", 0u);
    // The automated batch starts as the window is made.
    Open(dir_ + "\\encoder\\", {"/AUTOMATE", first, second, "/EXIT"});
    ASSERT_TRUE(HandOffPending());  // the first encoder has ended; its outcome waits for this thread
    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(form_->ExitCode(), 2);
    EXPECT_EQ(ReadFile(Out("first.mp3")), "complete");
    EXPECT_FALSE(Exists(Out("second.mp3")));
}

// Whatever ends a row, the file under its target's name is complete: the encoder writes beside it,
// and only a finished file takes the name. The partial file never outlives its row, nor one that a
// run cut off (a crash, a power cut) the next batch that writes that target.
TEST_F(ScriptedBatchTest, OnlyAFinishedFileTakesTheTargetsName) {
    const std::string target = Out("clip.mp3"), partial = Partial(target);
    enum class Before { Nothing, EarlierFile, Leftover, Folder };
    enum class Stop { Never, AtOnce, OnceWritten };
    const struct {
        const char* name;
        Before before;
        std::string script;
        Stop stop;
        const char* status;
        const char* targetAfter;  // what the target holds afterwards; null: no file there
    } cases[] = {
        {"done", Before::Nothing, "output new\n", Stop::Never, "Done!", "new"},
        {"done over an earlier file", Before::EarlierFile, "output new\n", Stop::Never, "Done!", "new"},
        {"the encoder fails after writing part", Before::EarlierFile, "output half\nexit 1\n", Stop::Never, "Failed",
         "earlier"},
        {"stopped before the encoder wrote anything", Before::EarlierFile, "hang\n", Stop::AtOnce, "Stopped",
         "earlier"},
        {"stopped after the encoder wrote part", Before::EarlierFile, "output half\nhang\n", Stop::OnceWritten,
         "Stopped", "earlier"},
        {"a cut-off run's leftover, the encoder fails at once", Before::Leftover, "exit 1\n", Stop::Never, "Failed",
         nullptr},
        // Another program's file, made while the row ran, is not written over.
        {"a file appeared under the target's name", Before::Nothing, "touch " + target + "\noutput new\n",
         Stop::Never, "Failed", ""},
        {"a folder has the target's name", Before::Folder, "output new\n", Stop::Never, "Failed", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Command(IDM_CLEAR);
        DeleteFileA(target.c_str());
        RemoveDirectoryA(target.c_str());
        DeleteFileA(partial.c_str());
        if (c.before == Before::EarlierFile) std::ofstream(target, std::ios::binary) << "earlier";
        if (c.before == Before::Leftover) std::ofstream(partial, std::ios::binary) << "cut off";
        if (c.before == Before::Folder) CreateDirectoryA(target.c_str(), nullptr);
        AddScript("clip.flv", c.script);
        Command(IDM_CONVERT);
        if (c.stop == Stop::OnceWritten) ASSERT_TRUE(WaitFor([&] { return ReadFile(partial) == "half"; }));
        if (c.stop != Stop::Never) Command(IDM_STOP);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Statuses(), (Strings{c.status}));
        if (c.targetAfter)
            EXPECT_EQ(ReadFile(target), c.targetAfter);
        else  // no file there (a folder of that name stays)
            EXPECT_TRUE(!Exists(target) || GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_FALSE(Exists(partial));
    }
    RemoveDirectoryA(target.c_str());
}

// Starting a row can fail on its own (no thread, no memory, a dialog that cannot be shown): the
// row fails like any other, the batch ends, and Convert and closing work at once.
TEST_F(MainformTest, ARowThatCannotStartFailsAndTheBatchEnds) {
    form_->addfile(Source("clip20.flv", "a.flv"));
    form_->addfile(Source("clip20.flv", "b.flv"));
    std::ofstream(Out("a.mp3")) << "old";
    dialogs_.answers = {IDNO};
    dialogs_.duringSave = [] { throw std::runtime_error("The save dialog cannot be shown"); };
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle(30000));
    EXPECT_EQ(Statuses(), (Strings{"Failed", "Ready"}));
    EXPECT_TRUE(form_->FormCloseQuery());
    EXPECT_EQ(ReadFile(Out("a.mp3")), "old");
    EXPECT_EQ(dialogs_.shown.size(), 1u);  // the question; the failure shows in the row

    dialogs_.duringSave = nullptr;
    dialogs_.answers = {IDYES};
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!"}));
}

TEST_F(MainformTest, BatchFollowsItsRowsWhenTheListChanges) {
    form_->addfile(Source("clip300.flv", "a.flv"));
    for (const char* n : {"b.flv", "c.flv", "d.flv"}) form_->addfile(Source("clip20.flv", n));
    HWND list = GetDlgItem(form_->Handle(), IDC_FILES);
    auto processing = [&](int row) {
        ASSERT_TRUE(WaitFor([&] { return form_->RowText(row, kStatusColumn) == "Processing..."; }));
    };
    auto select = [&](int row) {  // a click: that row alone is selected
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    };

    // The edits below run on this thread without serving messages, so no conversion can report
    // in between. A row moves above the running one: the running row keeps its status.
    Command(IDM_CONVERT);
    processing(0);
    select(1);
    form_->filesDragDrop(0);
    EXPECT_EQ(Captions(), (Strings{"b", "a", "c", "d"}));
    EXPECT_EQ(Statuses(), (Strings{"Ready", "Processing...", "Ready", "Ready"}));
    // The running row is deleted: its encoder stops, its partial output goes, and the batch goes
    // on with the first row it has not taken up, wherever that row is now.
    select(1);
    Command(IDM_DELETE);
    processing(0);
    EXPECT_EQ(Captions(), (Strings{"b", "c", "d"}));
    EXPECT_FALSE(Exists(Out("a.mp3")));
    // A row above the running one is deleted: the running row is still found.
    select(2);
    form_->filesDragDrop(0);
    select(0);
    Command(IDM_DELETE);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Captions(), (Strings{"b", "c"}));
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!"}));
    EXPECT_FALSE(Exists(Out("d.mp3")));

    // Clear while converting: the running file stops and nothing further starts.
    Command(IDM_CLEAR);
    DeleteFileA(Out("b.mp3").c_str());
    form_->addfile(dir_ + "\\in\\a.flv");
    form_->addfile(dir_ + "\\in\\b.flv");
    Command(IDM_CONVERT);
    processing(0);
    Command(IDM_CLEAR);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(form_->RowCount(), 0);
    EXPECT_FALSE(Exists(Out("a.mp3")));
    EXPECT_FALSE(Exists(Out("b.mp3")));
    EXPECT_TRUE(dialogs_.shown.empty());
}

// The running row is deleted and, before its stopped encoder has reported, the list changes
// again: every row the batch has not converted yet is still converted, none twice.
TEST_F(MainformTest, NoRowIsPassedOverWhenTheListChangesBeforeAStoppedRowReports) {
    HWND list = GetDlgItem(form_->Handle(), IDC_FILES);
    auto select = [&](int row) {  // a click: that row alone is selected
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    };
    const struct { const char* edit; std::function<void()> apply; Strings captions; } cases[] = {
        {"the row above is deleted", [&] { select(0); Command(IDM_DELETE); }, {"b", "c"}},
        {"a row below moves to the top", [&] { select(1); form_->filesDragDrop(0); }, {"b", "x", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        Command(IDM_CLEAR);
        form_->addfile(Source("clip20.flv", "x.flv"));
        form_->addfile(Source("clip300.flv", "a.flv"));
        form_->addfile(Source("clip20.flv", "b.flv"));
        form_->addfile(Source("clip20.flv", "c.flv"));
        cfg.askoverwrite = false;
        Command(IDM_CONVERT);
        ASSERT_TRUE(WaitFor([&] { return form_->RowText(1, kStatusColumn) == "Processing..."; }));
        DeleteFileA(Out("x.mp3").c_str());
        select(1);
        Command(IDM_DELETE);  // a: its encoder is asked to stop
        c.apply();            // before it has reported: this thread serves no messages meanwhile
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Captions(), c.captions);
        EXPECT_EQ(Statuses(), Strings(c.captions.size(), "Done!"));
        EXPECT_TRUE(Exists(Out("b.mp3")));
        EXPECT_TRUE(Exists(Out("c.mp3")));
        EXPECT_FALSE(Exists(Out("x.mp3")));  // converted once, before the edits
        EXPECT_FALSE(Exists(Out("a.mp3")));
    }
}

TEST_F(MainformTest, ScanAndBatchKeepTheirOwnBusyState) {
    form_->addfile(Source("clip20.flv", "a.flv"));
    Command(IDM_CONVERT);
    form_->SetScanning(true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(form_->busy());  // the scan still runs
    EXPECT_FALSE(form_->FormCloseQuery());
    form_->SetScanning(false);
    EXPECT_FALSE(form_->busy());
}

TEST_F(MainformTest, OutputFolderOpensAfterABatchWhenAsked) {
    form_->addfile(Source("clip20.flv", "a.flv"));
    cfg.askoverwrite = false;
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(dialogs_.shownFolders.empty());  // the setting is off

    cfg.openfolder = true;
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dialogs_.shownFolders, (Strings{dir_ + "\\out\\"}));

    // A batch that wrote nothing opens nothing.
    const std::string bad = dir_ + "\\in\\broken.flv";
    std::ofstream(bad) << "not a video";
    Command(IDM_CLEAR);
    form_->addfile(bad);
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dialogs_.shownFolders.size(), 1u);
}


// ---------------------------------------------------------------------------------------------
// Several conversions at once

// With jobs 2 two rows convert at once and the third waits; a running row that is deleted stops
// and the next row takes its place; rows moved keep their statuses; Stop ends every running
// encoder and removes their partial files.
TEST_F(MainformTest, SeveralRowsConvertAtOnceAndFollowTheirRows) {
    cfg.jobs = 2;
    for (const char* n : {"a.flv", "b.flv", "c.flv", "d.flv"}) form_->addfile(Source("clip300.flv", n));
    HWND list = GetDlgItem(form_->Handle(), IDC_FILES);
    auto select = [&](int row) {  // a click: that row alone is selected
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    };
    Command(IDM_CONVERT);
    EXPECT_EQ(Statuses(), (Strings{"Processing...", "Processing...", "Ready", "Ready"}));
    ASSERT_TRUE(WaitFor([&] { return form_->Progress() > 0; }));  // the batch's share: both rows' positions

    select(1);
    Command(IDM_DELETE);
    ASSERT_TRUE(WaitFor([&] { return form_->RowText(1, kStatusColumn) == "Processing..."; }));
    EXPECT_EQ(Captions(), (Strings{"a", "c", "d"}));
    EXPECT_EQ(Statuses(), (Strings{"Processing...", "Processing...", "Ready"}));
    EXPECT_FALSE(Exists(Out("b.mp3")));

    select(2);
    form_->filesDragDrop(0);
    EXPECT_EQ(Captions(), (Strings{"d", "a", "c"}));
    EXPECT_EQ(Statuses(), (Strings{"Ready", "Processing...", "Processing..."}));

    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Ready", "Stopped", "Stopped"}));
    EXPECT_EQ(form_->Progress(), 0);
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) EXPECT_FALSE(Exists(Out(n))) << n;
}

// A failed row ends the batch: no further row starts, the rows already running finish. With
// continueonerror the batch goes on.
TEST_F(MainformTest, AFailedRowEndsTheBatchUnlessToldToGoOn) {
    const std::string bad = dir_ + "\\in\\broken.flv";
    std::ofstream(bad) << "this is a text file, not a video\n";
    form_->addfile(bad);
    form_->addfile(Source("clip20.flv", "good.flv"));
    form_->addfile(Source("clip20.flv", "later.flv"));
    cfg.askoverwrite = false;
    const struct { int jobs; bool goOn; Strings statuses; } cases[] = {
        {1, false, {"Failed", "Ready", "Ready"}},
        {2, false, {"Failed", "Done!", "Ready"}},  // good.flv started with broken.flv and finishes
        {1, true, {"Failed", "Done!", "Done!"}},
        {2, true, {"Failed", "Done!", "Done!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.jobs) + (c.goOn ? " going on" : " stopping"));
        for (int i = 0; i < 3; ++i) ListView_SetItemText(GetDlgItem(form_->Handle(), IDC_FILES), i, kStatusColumn,
                                                          const_cast<char*>("Ready"));
        cfg.jobs = c.jobs;
        cfg.continueonerror = c.goOn;
        Command(IDM_CONVERT);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Statuses(), c.statuses);
    }
    EXPECT_TRUE(dialogs_.shown.empty());
}

// One question at a time: while the overwrite question is open no further row starts and the
// running conversion goes on.
TEST_F(MainformTest, WhileAQuestionIsOpenNoRowStartsAndTheRunningOnesGoOn) {
    cfg.jobs = 3;
    form_->addfile(Source("clip300.flv", "long.flv"));
    form_->addfile(Source("clip20.flv", "asked.flv"));
    form_->addfile(Source("clip20.flv", "after.flv"));
    std::ofstream(Out("asked.mp3")) << "old";
    dialogs_.answers = {IDYES};
    Strings duringQuestion;
    dialogs_.duringQuestion = [&] {
        EXPECT_TRUE(WaitFor([&] { return form_->Progress() > 0; }));
        duringQuestion = Statuses();
    };
    Command(IDM_CONVERT);
    EXPECT_EQ(duringQuestion, (Strings{"Processing...", "Ready", "Ready"}));
    ASSERT_TRUE(WaitFor([&] { return Statuses() == Strings{"Processing...", "Done!", "Done!"}; }));
    EXPECT_GT(ReadFile(Out("asked.mp3")).size(), 200000u);
    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
}

// Two rows with the same target (clip.flv from two folders into one output folder): the later one
// never writes over the file the batch wrote, asked or not, and says where it went. A file there
// before the batch is still asked about, and its keep-both name is not the batch's either.
TEST_F(MainformTest, RowsWithOneTargetKeepBothFiles) {
    cfg.jobs = 2;
    CreateDirectoryA((dir_ + "\\in\\one").c_str(), nullptr);
    CreateDirectoryA((dir_ + "\\in\\two").c_str(), nullptr);
    form_->addfile(Source("clip20.flv", "one\\clip.flv"));
    form_->addfile(Source("clip20.flv", "two\\clip.flv"));
    form_->addfile(Source("clip20.flv", "other.flv"));
    for (const bool ask : {true, false}) {
        SCOPED_TRACE(ask ? "asked" : "not asked");
        for (const char* name : {"clip.mp3", "clip (2).mp3", "clip (3).mp3", "other.mp3"}) DeleteFileA(Out(name).c_str());
        cfg.askoverwrite = ask;
        Command(IDM_CONVERT);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!", "Done!"}));
        EXPECT_TRUE(dialogs_.shown.empty());
        EXPECT_GT(ReadFile(Out("clip.mp3")).size(), 200000u);
        EXPECT_GT(ReadFile(Out("clip (2).mp3")).size(), 200000u);
        EXPECT_EQ(form_->RowDetails(0), "");
        EXPECT_EQ(form_->RowDetails(1), "clip.mp3 was written by this batch: written as clip (2).mp3");
    }

    // clip.mp3 and clip (2).mp3 are there from the run before: the first row is asked about and
    // overwrites clip.mp3, the second keeps clip (2).mp3 and writes clip (3).mp3.
    cfg.askoverwrite = true;
    dialogs_.answers = {IDYES, IDYES};
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!", "Done!"}));
    EXPECT_EQ(dialogs_.shown.size(), 2u);  // clip.mp3 and other.mp3
    EXPECT_GT(ReadFile(Out("clip (3).mp3")).size(), 200000u);
    EXPECT_EQ(form_->RowDetails(1), "clip.mp3 was written by this batch: written as clip (3).mp3");
}

// With nobody asked, a target that was there before the batch is overwritten, left as it is (the
// row ends "Exists" without an encoder) or kept beside the new file, as `whenexists` says.
TEST_F(MainformTest, WhenATargetExistsItIsOverwrittenSkippedOrKept) {
    form_->addfile(Source("clip20.flv", "x.flv"));
    cfg.askoverwrite = false;
    const struct { int32_t whenexists; const char* status; const char* written; const char* details; } cases[] = {
        {settings::kOverwrite, "Done!", "x.mp3", ""},
        {settings::kSkipExisting, "Exists", nullptr, "x.mp3 is already there"},
        {settings::kKeepBoth, "Done!", "x (2).mp3", "x.mp3 exists: written as x (2).mp3"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.whenexists);
        for (const char* name : {"x.mp3", "x (2).mp3"}) DeleteFileA(Out(name).c_str());
        std::ofstream(Out("x.mp3")) << "old";
        cfg.whenexists = k.whenexists;
        Command(IDM_CONVERT);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Statuses(), Strings{k.status});
        EXPECT_EQ(form_->RowDetails(0), k.details);
        if (k.written) EXPECT_GT(ReadFile(Out(k.written)).size(), 200000u);
        if (k.whenexists != settings::kOverwrite) EXPECT_EQ(ReadFile(Out("x.mp3")), "old");
        if (k.whenexists == settings::kSkipExisting) EXPECT_EQ(form_->StatusText().substr(0, 16), "1 already there ");
    }
    EXPECT_TRUE(dialogs_.shown.empty());
}

// ---------------------------------------------------------------------------------------------
// Progress a user can see

namespace {

// An encoder that reports half of its input done, then neither writes nor ends. Over 1,024 bytes
// lie between its duration and its time, so no chunk the job reads holds both.
const std::string kHalfDone = "out Duration: 00:00:10.00, start: 0.000000\\n\nout " + std::string(1100, '-') +
                              "\\n\nout size=       1kB time=5.00 bitrate=   1.0kbits/s\\n\nhang\n";

}  // namespace

// A running row shows its progress as a bar in its Status cell, behind the unchanged text; the
// bottom bar and the taskbar button show it too. When the batch ends they are cleared and the
// status bar says what the batch came to.
TEST_F(ScriptedBatchTest, ProgressShowsInTheRowTheBarAndTheTaskbarAndTheEndInTheStatusBar) {
    AddScript("half.flv", kHalfDone);
    HWND list = GetDlgItem(form_->Handle(), IDC_FILES);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (const auto [column, width] : {std::pair{kFileColumn, 100}, {kFormatColumn, 50}, {kStatusColumn, 200}})
        ListView_SetColumnWidth(list, column, width);
    using State = win::TaskbarProgress::State;
    Command(IDM_CONVERT);
    EXPECT_EQ(form_->StatusText(), "");
    ASSERT_TRUE(WaitFor([&] { return form_->RowProgress(0) == 50; }));
    EXPECT_EQ(form_->Progress(), 50);
    EXPECT_EQ(form_->RowText(0, kStatusColumn), "Processing...");
    const win::TaskbarProgress& taskbar = form_->Batch().Taskbar();
    EXPECT_EQ(taskbar.Shown(), State::Normal);
    EXPECT_EQ(taskbar.ShownPercent(), 50);

    // As the list paints itself: the cell's left half is the bar's colour, its right half the list's.
    RECT cell, client;
    ASSERT_TRUE(ListView_GetSubItemRect(list, 0, kStatusColumn, LVIR_BOUNDS, &cell));
    GetClientRect(list, &client);
    const HDC screen = GetDC(list);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP picture = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ old = SelectObject(dc, picture);
    SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    const int middle = (cell.top + cell.bottom) / 2;
    const COLORREF barSide = GetPixel(dc, cell.left + 3, middle);
    const COLORREF emptySide = GetPixel(dc, cell.right - 4, middle);
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(list, screen);
    EXPECT_EQ(barSide, kBarColor);
    EXPECT_EQ(emptySide, GetSysColor(COLOR_WINDOW));

    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(form_->RowProgress(0), -1);
    EXPECT_EQ(form_->Progress(), 0);
    EXPECT_EQ(taskbar.Shown(), State::None);
    EXPECT_EQ(form_->StatusText().rfind("1 stopped in 0:", 0), 0u) << form_->StatusText();
}

// Several rows at once: the bottom bar shows the batch's progress (finished rows and the running
// rows' positions over all its rows); a failed row turns the taskbar button to the error colour;
// the status bar counts how the rows ended.
TEST_F(ScriptedBatchTest, SeveralAtOnceShowTheBatchsProgressAndAFailureOnTheTaskbar) {
    cfg.jobs = 2;
    cfg.continueonerror = true;
    AddScript("fails.flv", "out Duration: 00:00:10.00, start: 0.000000\\n\nexit 1\n");
    AddScript("half.flv", kHalfDone);
    AddScript("done.flv", "out Duration: 00:00:01.00, start: 0.000000\\n\noutput done\n");
    AddScript("waits.flv", kHalfDone);
    using State = win::TaskbarProgress::State;
    Command(IDM_CONVERT);
    // fails.flv has failed, done.flv is done, half.flv and waits.flv are at half: (2 x 100 + 2 x 50) / 4.
    ASSERT_TRUE(WaitFor([&] {
        return Statuses() == Strings{"Failed", "Processing...", "Done!", "Processing..."} &&
               form_->RowProgress(1) == 50 && form_->RowProgress(3) == 50;
    }));
    EXPECT_EQ(form_->Progress(), 75);
    EXPECT_EQ(form_->RowProgress(0), -1);
    EXPECT_EQ(form_->RowProgress(2), -1);
    const win::TaskbarProgress& taskbar = form_->Batch().Taskbar();
    EXPECT_EQ(taskbar.Shown(), State::Error);
    EXPECT_EQ(taskbar.ShownPercent(), 75);

    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(taskbar.Shown(), State::None);
    EXPECT_EQ(form_->StatusText().rfind("1 converted, 1 failed, 2 stopped in 0:", 0), 0u) << form_->StatusText();
}

// ---------------------------------------------------------------------------------------------
// Encoders that hang

// An encoder that writes nothing for the silence limit is ended and its row fails, leaving no file
// behind; one that keeps printing its time (a live recording without a duration) is not, however
// long it runs.
TEST_F(ScriptedBatchTest, ASilentEncoderIsEndedAndItsRowFails) {
    const EnvironmentValue limit("KORVELLA_ENCODER_SILENCE_MS", "3000");
    std::string live = "out Duration: N/A, start: 0.000000\\n\n";
    for (int i = 1; i <= 60; ++i) live += "sleep 100\nout size=   1kB time=" + std::to_string(i) + ".00 bitrate=1k\\r\n";
    AddScript("stuck.flv", "out Duration: 00:00:10.00, start: 0.000000\\n\noutput half\nhang\n");
    AddScript("live.flv", live + "output live\n");
    cfg.continueonerror = true;
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Failed", "Done!"}));
    EXPECT_FALSE(Exists(Out("stuck.mp3")));
    EXPECT_FALSE(Exists(Partial(Out("stuck.mp3"))));
    EXPECT_EQ(ReadFile(Out("live.mp3")), "live");
}

// Whether MP3 audio is copied depends on what a row's probe says. A batch started before every
// probe has answered starts the rows whose probe has; a row whose probe has not waits for that
// probe alone (hurried), holding back the rows after it; Stop ends such a wait. A batch whose
// options need no probe (WAV) waits for none.
TEST_F(MainformTest, ARowWaitsForItsOwnProbeOnlyWhenItsOptionsNeedIt) {
    cfg.jobs = 2;
    cfg.mp3copy = true;
    form_->addfile(Source("clip20.flv", "a.flv"));
    ASSERT_TRUE(WaitProbed());
    for (const char* n : {"b.flv", "c.flv"}) form_->addfile(Source("clip20.flv", n));
    Command(IDM_CONVERT);  // the answers for b and c have not reached this thread yet
    EXPECT_EQ(Statuses(), (Strings{"Processing...", "Ready", "Ready"}));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!", "Done!"}));
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) EXPECT_TRUE(Exists(Out(n))) << n;

    Command(IDM_CLEAR);
    form_->addfile(Source("clip20.flv", "d.flv"));
    Command(IDM_CONVERT);
    EXPECT_TRUE(form_->converting());
    EXPECT_EQ(Statuses(), (Strings{"Ready"}));
    Command(IDM_STOP);
    EXPECT_FALSE(form_->converting());
    EXPECT_EQ(Statuses(), (Strings{"Ready"}));

    Command(IDM_CLEAR);
    cfg.codec = 1;
    for (const char* n : {"e.flv", "f.flv"}) form_->addfile(Source("clip20.flv", n));
    Command(IDM_CONVERT);
    EXPECT_EQ(Statuses(), (Strings{"Processing...", "Processing..."}));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!"}));
}

// A row's probe that never answers (a damaged file can keep the library busy for good) holds the
// row only a few seconds: it is then re-encoded, which is right whatever its audio is.
TEST_F(MainformTest, ARowWaitsForItsOwnProbeOnlyAFewSeconds) {
    // A probe program that starts and never answers, and a probe limit beyond the test's length.
    const std::string folder = dir_ + "\\program";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(DistFile("ffmpeg.exe").c_str(), (folder + "\\ffmpeg.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(TestTool("fake_encoder.exe").c_str(), (folder + "\\korvella-probe.exe").c_str(), FALSE));
    const std::string silent = dir_ + "\\silent-probe.txt";
    std::ofstream(silent) << "hang\n";
    const EnvironmentValue script("FAKE_ENCODER_SCRIPT", silent);
    const EnvironmentValue limit("KORVELLA_PROBE_LIMIT_MS", "600000");
    Open(folder + "\\");
    cfg.mp3copy = true;
    cfg.askoverwrite = false;
    form_->addfile(Source("clip20.flv", "a.flv"));
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!"}));
    EXPECT_EQ(form_->RowText(0, window::kDurationColumn), "");  // the probe has still not answered
    EXPECT_GT(ReadFile(Out("a.mp3")).size(), 200000u);
}

// The overwrite question leaves the main window usable. A format picked while it is open applies to
// the rows after it; the asked row is written with the target and the options it was prepared
// with, never a .mp3 with the WAV options.
TEST_F(MainformTest, AFormatPickedDuringTheOverwriteQuestionAppliesToTheRowsAfterIt) {
    form_->addfile(Source("clip20.flv", "asked.flv"));
    form_->addfile(Source("clip20.flv", "after.flv"));
    std::ofstream(Out("asked.mp3")) << "old";
    cfg.wavmode = 0;   // mono
    cfg.wavsrate = 3;  // 22050 Hz
    dialogs_.answers = {IDYES};
    dialogs_.duringQuestion = [&] {
        const HWND format = GetDlgItem(form_->Handle(), IDC_FORMATBOX);
        SendMessageA(format, CB_SETCURSEL, 1, 0);
        SendMessageA(form_->Handle(), WM_COMMAND, MAKEWPARAM(IDC_FORMATBOX, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(format));
    };
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(cfg.codec, 1);
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!"}));
    const media::ProbeAnswer asked = media::ProbeFile(media::MediaInfoHandle(), Out("asked.mp3"));
    EXPECT_EQ(asked.audioFormat, "MPEG Audio");
    EXPECT_EQ(asked.samplingRate, 44100);
    EXPECT_EQ(asked.channels, 2);
    const media::ProbeAnswer after = media::ProbeFile(media::MediaInfoHandle(), Out("after.wav"));
    EXPECT_EQ(after.samplingRate, 22050);
    EXPECT_EQ(after.channels, 1);
    EXPECT_FALSE(Exists(Out("after.mp3")));
}

// Original audio: the row waits for its probe even with the copy setting off, its target takes
// the extension of the source's codec, and the save dialog offered for an existing target
// filters for that kind of file.
TEST_F(MainformTest, OriginalAudioTakesTheExtensionAndFilterOfTheSourcesCodec) {
    cfg.codec = 5;
    cfg.mp3copy = false;
    cfg.askoverwrite = true;
    form_->addfile(Source("wild\\aac.flv", "aac.flv"));
    std::ofstream(Out("aac.m4a")) << "old";
    dialogs_.answers = {IDNO};
    dialogs_.saveNames = {Out("renamed.m4a")};
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!"}));
    EXPECT_EQ(dialogs_.lastFilter, "M4A files (*.m4a)|*.m4a/m4a");
    EXPECT_EQ(ReadFile(Out("aac.m4a")), "old");
    EXPECT_GT(ReadFile(Out("renamed.m4a")).size(), 50000u);  // 6 s at 96 kbit/s
    const std::string format = form_->RowText(0, kFormatColumn);
    EXPECT_EQ(format.substr(format.rfind(" - ")), " - audio copied");

    // Converted again (into the MP3 it must encode), the column says so and only so.
    cfg.codec = 0;
    cfg.askoverwrite = false;
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!"}));
    EXPECT_EQ(form_->RowText(0, kFormatColumn), format.substr(0, format.rfind(" - ")));
}
