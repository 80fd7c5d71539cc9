// The main window in-process: the list and its intake, and whole batches through the real
// ffmpeg.exe and MediaInfo.dll. Message boxes and file dialogs are answered by a script.
#include "window/mainform.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/settings_ids.h"
#include "settings/settingsform.h"
#include "support/test_paths.h"
#include "win/gui_handoff.h"
#include "window/command_ids.h"

using namespace korvella;
using namespace korvella::window;
using korvella::test::DistFile;
using korvella::test::TestData;
using settings::cfg;

namespace {

struct ShownMessage {
    std::string text, caption;
    UINT flags;
    bool owned;
};

// Answers the window's questions from a script and remembers what was asked.
class ScriptedDialogs : public UserDialogs {
public:
    std::vector<ShownMessage> shown;
    std::deque<int> answers;                         // for Yes/No questions, in order
    std::vector<std::string> openNames;              // what the open dialog returns
    std::deque<std::optional<std::string>> saveNames;  // what the save dialog returns, in order
    std::vector<std::string> saveFolders;
    std::function<void()> duringQuestion;            // runs while a question is open

    int Message(HWND owner, const std::string& text, const std::string& caption, UINT flags) override {
        shown.push_back({text, caption, flags, owner != nullptr});
        if (duringQuestion) duringQuestion();
        if ((flags & MB_TYPEMASK) != MB_YESNO) return IDOK;
        if (answers.empty()) return IDNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> OpenFiles(HWND, const std::string& filter, const std::string&) override {
        lastFilter = filter;
        return openNames;
    }
    std::optional<std::string> SaveFile(HWND, const std::string& filter, const std::string& ext,
                                        const std::string& folder) override {
        lastFilter = filter + "/" + ext;
        saveFolders.push_back(folder);
        if (saveNames.empty()) return std::nullopt;
        auto name = saveNames.front();
        saveNames.pop_front();
        return name;
    }
    void ShowFolder(HWND, const std::string& folder) override { shownFolders.push_back(folder); }
    std::optional<std::string> PickFolder(HWND, const std::string& start) override {
        pickStarts.push_back(start);
        return pickedFolder;
    }
    std::optional<std::string> pickedFolder;         // what the folder picker returns
    std::vector<std::string> pickStarts;             // where it was asked to start
    std::string lastFilter;
    std::vector<std::string> shownFolders;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class MainformTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = TestData(std::string("mainform-") + info->name());
        // A fresh folder per test: sources and outputs apart.
        RemoveTree(dir_);
        CreateDirectoryA(dir_.c_str(), nullptr);
        CreateDirectoryA((dir_ + "\\in").c_str(), nullptr);
        CreateDirectoryA((dir_ + "\\out").c_str(), nullptr);
        Open(DistFile(""));
    }
    // A new window (it loads the settings), then known settings whatever the registry holds.
    void Open(const std::string& programFolder, const std::vector<std::string>& arguments = {}) {
        form_.reset();
        form_ = std::make_unique<Tmainform>(
            MainformSetup{GetModuleHandleA(nullptr), &dialogs_, programFolder, false, arguments});
        cfg.output = dir_ + "\\out";
        cfg.samefolder = false;
        cfg.askoverwrite = true;
        cfg.openfolder = false;
        cfg.codec = 0;
        cfg.mp3srate = 1;
        cfg.mp3mode = 1;
        cfg.mp3bitrate = 5;
        cfg.wavsrate = 1;
        cfg.wavmode = 1;
    }
    void TearDown() override {
        if (form_->converting()) {
            form_->Cancel();
            win::PumpUntil([&] { return !form_->converting(); }, 60000);
        }
        form_.reset();
    }

    static void RemoveTree(const std::string& dir) {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(dir + "\\" + name);
                else DeleteFileA((dir + "\\" + name).c_str());
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(dir.c_str());
    }

    // A copy of a generated fixture in this test's source folder.
    std::string Source(const std::string& fixture, const std::string& name) {
        const std::string path = dir_ + "\\in\\" + name;
        EXPECT_TRUE(CopyFileA(TestData(fixture).c_str(), path.c_str(), FALSE)) << path;
        return path;
    }
    std::string Out(const std::string& name) const { return dir_ + "\\out\\" + name; }

    std::vector<std::string> Statuses() const {
        std::vector<std::string> s;
        for (int i = 0; i < form_->RowCount(); ++i) s.push_back(form_->RowText(i, kStatusColumn));
        return s;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> s;
        for (int i = 0; i < form_->RowCount(); ++i) s.push_back(form_->RowText(i, kFileColumn));
        return s;
    }
    bool WaitIdle(DWORD guardMs = 120000) {
        return win::PumpUntil([&] { return !form_->converting(); }, guardMs);
    }
    bool WaitFor(const std::function<bool()>& pred, DWORD guardMs = 120000) { return win::PumpUntil(pred, guardMs); }
    void Command(int id) { SendMessageA(form_->Handle(), WM_COMMAND, id, 0); }

    std::string dir_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<Tmainform> form_;
};

using Strings = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The list and its intake

TEST_F(MainformTest, AddfileProbesAndShowsOneRowPerPath) {
    const std::string clip = Source("clip20.flv", "movie.part1.flv");
    form_->addfile(clip);
    ASSERT_EQ(form_->RowCount(), 1);
    EXPECT_EQ(form_->RowText(0, kFileColumn), "movie.part1");
    EXPECT_EQ(form_->RowText(0, kFormatColumn), "Sorenson Spark/MPEG Audio");
    EXPECT_EQ(form_->RowText(0, kPathColumn), clip);
    EXPECT_EQ(form_->RowText(0, kDurationColumn), "0:20");
    EXPECT_EQ(form_->RowText(0, kStatusColumn), "Ready");
    EXPECT_EQ(form_->SelectedRow(), 0);

    form_->addfile(clip);  // listed already: no row, no message
    EXPECT_EQ(form_->RowCount(), 1);

    // The identity test is exact: another spelling of the same file is another row.
    std::string upper = clip;
    upper.replace(upper.size() - 4, 4, ".FLV");
    form_->addfile(upper);
    EXPECT_EQ(form_->RowCount(), 2);
    EXPECT_EQ(form_->SelectedRow(), 1);

    // A file the probe cannot read still becomes a row.
    const std::string text = dir_ + "\\in\\notes.flv";
    std::ofstream(text) << "not a video";
    form_->addfile(text);
    ASSERT_EQ(form_->RowCount(), 3);
    EXPECT_EQ(form_->RowText(2, kFormatColumn), "/");
    EXPECT_EQ(form_->RowText(2, kDurationColumn), "0:00");
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(MainformTest, AddFilesDialogAddsEveryNameAndRemembersTheFolder) {
    dialogs_.openNames = {Source("clip20.flv", "a.flv"), Source("clip20.flv", "typed.mp4"), dir_ + "\\in"};
    Command(IDM_ADDFILES);
    EXPECT_EQ(dialogs_.lastFilter, "Flash Video files (*.flv)|*.flv");
    EXPECT_EQ(Captions(), (Strings{"a", "typed", "in"}));  // no extension test on this path
    EXPECT_EQ(cfg.recent, dir_ + "\\in\\");
    EXPECT_EQ(form_->folderlist, (Strings{dir_ + "\\in"}));
}

TEST_F(MainformTest, DroppedFlvFilesAreAddedAndFoldersQueued) {
    const std::string a = Source("clip20.flv", "a.flv"), b = Source("clip20.flv", "B.FLV");
    const std::string text = dir_ + "\\in\\readme.txt";
    std::ofstream(text) << "x";
    // A file whose path is longer than the old 255-character limit of a dropped name.
    const std::string folder = dir_ + "\\in\\" + std::string(100, 'f');
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string name = folder + "\\";
    name += std::string(258 - name.size() - 4, 'n') + ".flv";
    ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), name.c_str(), FALSE)) << name.size();

    const Strings items{a, text, b, dir_ + "\\in", name};
    std::string names;
    for (const auto& item : items) names += item + '\0';
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    SendMessageA(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);

    ASSERT_EQ(Captions(), (Strings{"a", "B", name.substr(folder.size() + 1, name.size() - folder.size() - 5)}));
    EXPECT_EQ(form_->RowText(2, kPathColumn), name);  // read at its full length
    EXPECT_EQ(form_->RowText(2, kDurationColumn), "0:20");
    EXPECT_EQ(form_->folderlist, (Strings{dir_ + "\\in"}));
    // Rows give their texts back at any length (the batch reads its sources from them).
    const std::string huge = dir_ + "\\in\\" + std::string(1500, 'h') + ".flv";
    form_->addfile(huge);
    EXPECT_EQ(form_->RowText(form_->RowCount() - 1, kPathColumn), huge);
}

TEST_F(MainformTest, DeleteClearAndMovingRows) {
    for (const char* name : {"one.flv", "two.flv", "three.flv"}) form_->addfile(Source("clip20.flv", name));
    ListView_SetItemState(GetDlgItem(form_->Handle(), IDC_FILES), -1, 0, LVIS_SELECTED);
    Command(IDM_DELETE);  // nothing selected: nothing happens
    EXPECT_EQ(form_->RowCount(), 3);

    const struct { int selected, target; Strings order; } moves[] = {
        {0, 2, {"two", "three", "one"}},  // down: lands below the target
        {2, 0, {"one", "two", "three"}},  // up: lands above the target
        {1, 1, {"one", "two", "three"}},
        {0, -1, {"one", "two", "three"}},  // not over a row: nothing
    };
    HWND list = GetDlgItem(form_->Handle(), IDC_FILES);
    for (const auto& m : moves) {
        ListView_SetItemState(list, m.selected, LVIS_SELECTED, LVIS_SELECTED);
        form_->filesDragDrop(m.target);
        EXPECT_EQ(Captions(), m.order) << m.selected << "->" << m.target;
        EXPECT_EQ(form_->RowText(2, kDurationColumn), "0:20");
        if (m.target >= 0) {
            EXPECT_EQ(form_->SelectedRow(), -1);  // after a move no row is selected
        }
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    }

    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDM_DELETE);
    EXPECT_EQ(Captions(), (Strings{"one", "three"}));
    form_->addfile(dir_ + "\\in\\two.flv");  // a deleted path can be added again
    EXPECT_EQ(form_->RowCount(), 3);
    Command(IDM_CLEAR);
    EXPECT_EQ(form_->RowCount(), 0);
    form_->addfile(dir_ + "\\in\\one.flv");
    EXPECT_EQ(form_->RowCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// The batch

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
    ASSERT_EQ(dialogs_.shown.size(), 3u);
    const struct { const char* text; const char* caption; UINT icon; bool owned; } expected[] = {
        {"Conversion list is empty. Please add files before start conversion.", "Warning!", MB_ICONWARNING, false},
        {"Output folder does not exists! Please select another folder.", "Error!", MB_ICONERROR, false},
        {"Conversion already started", "Operation in progress", MB_ICONWARNING, true},
    };
    for (size_t i = 0; i < 3; ++i) {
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
    ASSERT_EQ(dialogs_.shown.size(), 5u);
    EXPECT_EQ(dialogs_.shown[3].text, "Conversion already started");
    EXPECT_EQ(dialogs_.shown[4].text, "Operation in progress. Please wait...");
    EXPECT_EQ(dialogs_.shown[4].caption, "Operation in progress");
    EXPECT_EQ(dialogs_.shown[4].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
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
    EXPECT_EQ(dialogs_.shown.size(), 3u);
    for (const auto& m : dialogs_.shown) {
        EXPECT_EQ(m.text, "This file already exists. Overwrite?");
        EXPECT_EQ(m.caption, "Confirmation");
        EXPECT_EQ(m.flags, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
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
    ASSERT_TRUE(Exists(Out("long.mp3")));
    Command(IDM_STOP);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Stopped", "Ready"}));
    EXPECT_FALSE(Exists(Out("long.mp3")));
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
    // Same-folder MP3 of an .mp3 source: the target would be the source.
    const std::string song = dir_ + "\\in\\song.mp3";
    ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), song.c_str(), FALSE));
    const std::string before = ReadFile(song);
    cfg.samefolder = true;
    cfg.askoverwrite = false;
    form_->addfile(song);
    form_->addfile(Source("clip20.flv", "clip.flv"));
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Failed", "Ready"}));
    EXPECT_EQ(ReadFile(song), before);

    // Nor when the user picks the source itself in the save dialog.
    cfg.askoverwrite = true;
    cfg.samefolder = false;
    ListView_SetItemState(GetDlgItem(form_->Handle(), IDC_FILES), 0, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDM_DELETE);
    std::ofstream(Out("clip.mp3")) << "old";
    dialogs_.answers = {IDNO};
    dialogs_.saveNames = {dir_ + "\\in\\clip.flv"};
    const std::string source = ReadFile(dir_ + "\\in\\clip.flv");
    Command(IDM_CONVERT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Failed"}));
    EXPECT_EQ(ReadFile(dir_ + "\\in\\clip.flv"), source);
}

TEST_F(MainformTest, BatchFollowsItsRowWhenTheListChanges) {
    for (const char* n : {"a.flv", "b.flv"}) form_->addfile(Source("clip300.flv", n));
    for (const char* n : {"c.flv", "d.flv"}) form_->addfile(Source("clip20.flv", n));
    HWND list = GetDlgItem(form_->Handle(), IDC_FILES);
    auto processing = [&](int row) {
        ASSERT_TRUE(WaitFor([&] { return form_->RowText(row, kStatusColumn) == "Processing..."; }));
    };

    // A row moves above the running one: the running row keeps its status.
    Command(IDM_CONVERT);
    processing(0);
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    form_->filesDragDrop(0);
    EXPECT_EQ(Captions(), (Strings{"b", "a", "c", "d"}));
    EXPECT_EQ(Statuses(), (Strings{"Ready", "Processing...", "Ready", "Ready"}));
    // The running row is deleted: its encoder stops, its partial output goes, and the batch
    // goes on with the row that followed it.
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDM_DELETE);
    processing(1);
    EXPECT_EQ(Captions(), (Strings{"b", "c", "d"}));
    EXPECT_FALSE(Exists(Out("a.mp3")));
    // A row above the running one is deleted: the running row is still found.
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDM_DELETE);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Captions(), (Strings{"c", "d"}));
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!"}));
    EXPECT_FALSE(Exists(Out("b.mp3")));

    // Clear while converting: the running file stops and nothing further starts.
    Command(IDM_CLEAR);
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
// Folder scanning and the command line

namespace {

// A small file named like a video: the probe reads nothing, the row is made all the same.
void Touch(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    std::ofstream(path) << "x";
    SetFileAttributesA(path.c_str(), attributes);
}

// Whether the rows whose path starts with folder form one unbroken run of the list.
bool Contiguous(const Strings& paths, const std::string& folder) {
    int first = -1, last = -1, count = 0;
    for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
        if (paths[i].rfind(folder, 0) != 0) continue;
        if (first < 0) first = i;
        last = i;
        ++count;
    }
    return count == 0 || last - first + 1 == count;
}

}  // namespace

class ScanTest : public MainformTest {
protected:
    Strings Paths() const {
        Strings s;
        for (int i = 0; i < form_->RowCount(); ++i) s.push_back(form_->RowText(i, kPathColumn));
        return s;
    }
    bool WaitScanEnd() { return WaitFor([&] { return !form_->scanning(); }); }
    std::string MakeDir(const std::string& relative) {
        const std::string path = dir_ + "\\in\\" + relative;
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }
};

TEST_F(ScanTest, RecurseOffTakesTheFolderOnlyOnWalksTheTreeDepthFirst) {
    const std::string root = MakeDir("tree");
    Touch(root + "\\a.flv");
    Touch(root + "\\hidden.flv", FILE_ATTRIBUTE_HIDDEN);
    Touch(root + "\\system.FLV", FILE_ATTRIBUTE_SYSTEM);
    Touch(root + "\\notes.txt");
    Touch(root + "\\z.flv.txt");
    MakeDir("tree\\clips.flv");  // a folder with a video's name
    Touch(root + "\\clips.flv\\inner.flv");
    MakeDir("tree\\sub");
    Touch(root + "\\sub\\b.flv");
    MakeDir("tree\\sub\\deeper");
    Touch(root + "\\sub\\deeper\\c.flv");
    Touch(root + "\\sub\\d.flv");

    const struct { bool recurse; Strings expected; } cases[] = {
        {false, {"a.flv", "hidden.flv", "system.FLV"}},
        {true, {"a.flv", "clips.flv\\inner.flv", "hidden.flv", "sub\\b.flv", "sub\\d.flv", "sub\\deeper\\c.flv",
                "system.FLV"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recurse ? "recurse on" : "recurse off");
        Command(IDM_CLEAR);
        cfg.recurse = c.recurse;
        dialogs_.pickedFolder = root;
        Command(IDM_ADDFOLDER);
        EXPECT_TRUE(form_->busy());
        ASSERT_TRUE(WaitScanEnd());
        EXPECT_FALSE(form_->busy());
        EXPECT_TRUE(form_->folderlist.empty());
        Strings found = Paths();
        // The walk follows the file system's order; each subfolder is finished before the
        // next entry of its parent.
        for (const char* folder : {"\\clips.flv\\", "\\sub\\", "\\sub\\deeper\\"})
            EXPECT_TRUE(Contiguous(found, root + folder)) << folder;
        for (std::string& path : found) path = path.substr(root.size() + 1);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected);
    }
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ScanTest, QueueIsScannedInOrderAndTakesUpFoldersAddedWhileItRuns) {
    const std::string one = MakeDir("one"), two = MakeDir("two"), three = MakeDir("three");
    for (const std::string& folder : {one, two, three})
        for (const char* name : {"\\1.flv", "\\2.flv"}) Touch(folder + name);
    const std::string empty = MakeDir("empty");
    cfg.recurse = true;
    // A missing folder and an empty one yield nothing and stop nothing.
    form_->folderlist = {dir_ + "\\gone", one, empty, dir_ + "\\in\\one\\1.flv", two};
    form_->processfolder();
    EXPECT_TRUE(form_->busy());
    EXPECT_EQ(form_->RowCount(), 0);  // the scan runs once this command is back in the message loop
    // Add folder while the scan runs (served from inside the first added file's message pump
    // once the scan has begun): the running scan takes it up.
    Sleep(200);
    dialogs_.pickedFolder = three;
    PostMessageA(form_->Handle(), WM_COMMAND, IDM_ADDFOLDER, 0);
    ASSERT_TRUE(WaitScanEnd());
    const Strings paths = Paths();
    ASSERT_EQ(paths.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const std::string& folder = i < 2 ? one : i < 4 ? two : three;
        EXPECT_EQ(paths[i].rfind(folder + "\\", 0), 0u) << paths[i];
    }
    EXPECT_TRUE(form_->folderlist.empty());
    EXPECT_FALSE(form_->busy());

    // A new scan later starts normally.
    Touch(three + "\\3.flv");
    Command(IDM_ADDFOLDER);
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(form_->RowCount(), 7);
}

namespace {

// Sends Stop the moment the scan's first row has entered the list (stopped: a bool, set then).
LRESULT CALLBACK StopOnFirstRow(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR stopped) {
    const LRESULT result = DefSubclassProc(window, message, wp, lp);
    bool& sent = *reinterpret_cast<bool*>(stopped);
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == LVN_INSERTITEM && !sent) {
        sent = true;
        SendMessageA(window, WM_COMMAND, IDM_STOP, 0);
    }
    return result;
}

}  // namespace

TEST_F(ScanTest, StopKeepsTheRowsFoundAndALaterScanWorks) {
    const std::string many = MakeDir("many");
    for (int i = 0; i < 40; ++i) Touch(many + "\\" + std::to_string(i) + ".flv");
    bool stopped = false;
    ASSERT_TRUE(SetWindowSubclass(form_->Handle(), StopOnFirstRow, 0, reinterpret_cast<DWORD_PTR>(&stopped)));
    form_->folderlist = {many};
    form_->processfolder();
    ASSERT_TRUE(WaitScanEnd());
    RemoveWindowSubclass(form_->Handle(), StopOnFirstRow, 0);
    ASSERT_TRUE(stopped);
    const int found = form_->RowCount();
    EXPECT_GE(found, 1);  // the row found before the stop stays
    EXPECT_LT(found, 40);
    EXPECT_FALSE(form_->busy());
    EXPECT_TRUE(form_->folderlist.empty());

    dialogs_.pickedFolder = many;
    Command(IDM_ADDFOLDER);
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(form_->RowCount(), 40);
}

TEST_F(ScanTest, CommandLineAddsFilesQueuesFoldersAndRunsAutomated) {
    const std::string folder = MakeDir("videos"), empty = MakeDir("nothing");
    ASSERT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), (folder + "\\clip.flv").c_str(), FALSE));
    Touch(dir_ + "\\in\\upper.FLV");
    cfg.output = dir_ + "\\out";

    // Files become rows at once; folders are scanned once the message loop runs.
    Open(DistFile(""), {dir_ + "\\in\\upper.FLV", folder, dir_ + "\\in\\missing.txt", "/AUTOMATE"});
    EXPECT_FALSE(form_->automate);  // the switch counts only first
    EXPECT_EQ(form_->RowCount(), 1);
    EXPECT_EQ(form_->folderlist, (Strings{folder}));
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(Paths(), (Strings{dir_ + "\\in\\upper.FLV", folder + "\\clip.flv"}));
    EXPECT_FALSE(form_->converting());

    // Nothing to convert: the run ends at once, with exit code 1, the window never shown.
    for (const Strings& arguments : {Strings{"/AUTOMATE"}, Strings{"/automate", dir_ + "\\in\\missing"}}) {
        Open(DistFile(""), arguments);
        EXPECT_TRUE(form_->Ended());
        EXPECT_EQ(form_->ExitCode(), 1);
        EXPECT_FALSE(IsWindowVisible(form_->Handle()));
    }
    Open(DistFile(""), {"/Automate", empty});
    EXPECT_FALSE(form_->Ended());  // after the scan
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_TRUE(form_->Ended());
    EXPECT_EQ(form_->ExitCode(), 1);

    // A folder with a video: the batch starts when the scan ends, without a click.
    Open(DistFile(""), {"/automate", folder});
    EXPECT_EQ(form_->ExitCode(), 0);
    cfg.askoverwrite = false;
    ASSERT_TRUE(WaitFor([&] { return form_->converting(); }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!"}));
    EXPECT_TRUE(Exists(Out("clip.mp3")));
    EXPECT_FALSE(form_->Ended());
}


// ---------------------------------------------------------------------------------------------
// The settings dialog and the window's other commands

namespace {

bool Checked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }
// Picks an entry of a drop-down list as the user does: the selection moves, the owner hears of it.
void Pick(HWND owner, int id, int position) {
    const HWND list = GetDlgItem(owner, id);
    SendMessageA(list, CB_SETCURSEL, position, 0);
    SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

}  // namespace

TEST_F(MainformTest, SettingsDialogWritesEachChangeIntoTheSettingsAtOnce) {
    settings::Tsettingsform& settings = form_->SettingsForm();
    const HWND dialog = settings.Handle();
    EXPECT_FALSE(IsWindowVisible(dialog));
    Command(IDM_SETTINGS);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowEnabled(form_->Handle()));  // not modal

    struct Choice { int id, position; const int32_t& field; };
    for (const Choice& c : {Choice{IDC_MP3SRATE, 6, cfg.mp3srate}, Choice{IDC_MP3MODE, 0, cfg.mp3mode},
                            Choice{IDC_MP3BITRATE, 13, cfg.mp3bitrate}, Choice{IDC_WAVSRATE, 3, cfg.wavsrate},
                            Choice{IDC_WAVMODE, 0, cfg.wavmode}}) {
        Pick(dialog, c.id, c.position);
        EXPECT_EQ(c.field, c.position) << c.id;
    }
    for (int id : {IDC_RECURSE, IDC_ASKOVERWRITE}) {
        Click(dialog, id);
        EXPECT_EQ(id == IDC_RECURSE ? cfg.recurse : cfg.askoverwrite, Checked(dialog, id)) << id;
        Click(dialog, id);
        EXPECT_EQ(id == IDC_RECURSE ? cfg.recurse : cfg.askoverwrite, Checked(dialog, id)) << id;
    }

    // Same-folder output couples the window's output-folder controls and the open-folder option.
    if (Checked(dialog, IDC_SAMEFOLDER)) Click(dialog, IDC_SAMEFOLDER);
    if (!Checked(dialog, IDC_OPENFOLDERBOX)) Click(dialog, IDC_OPENFOLDERBOX);
    EXPECT_TRUE(cfg.openfolder);
    auto outputControls = [&] {
        std::vector<bool> enabled;
        for (int id : {IDC_SELECTPATH, IDC_OPENFOLDER, IDC_PATH}) enabled.push_back(IsWindowEnabled(GetDlgItem(form_->Handle(), id)));
        enabled.push_back(IsWindowEnabled(GetDlgItem(dialog, IDC_OPENFOLDERBOX)));
        return enabled;
    };
    Click(dialog, IDC_SAMEFOLDER);
    EXPECT_TRUE(cfg.samefolder);
    EXPECT_FALSE(cfg.openfolder);
    EXPECT_FALSE(Checked(dialog, IDC_OPENFOLDERBOX));
    EXPECT_EQ(outputControls(), std::vector<bool>(4, false));
    Click(dialog, IDC_SAMEFOLDER);
    EXPECT_FALSE(cfg.samefolder);
    EXPECT_FALSE(cfg.openfolder);
    EXPECT_EQ(outputControls(), std::vector<bool>(4, true));

    // "Ok" hides; the page shown stays for the next showing.
    settings.SelectNode(settings::kAboutPage);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    Command(IDM_SETTINGS);
    EXPECT_EQ(settings.ActivePage(), settings::kAboutPage);
    char version[64] = "";
    GetDlgItemTextA(dialog, IDC_LABEL11, version, sizeof version);
    EXPECT_EQ(version, "Version " + form_->VersionText());
}

TEST_F(MainformTest, ToolsMenuListsTheSevenCompanions) {
    const HMENU tools = GetSubMenu(GetMenu(form_->Handle()), 2);
    ASSERT_EQ(GetMenuItemCount(tools), 7);
    for (int i = 0; i < 7; ++i) {
        char caption[64] = "";
        GetMenuStringA(tools, i, caption, sizeof caption, MF_BYPOSITION);
        EXPECT_EQ(GetMenuItemID(tools, i), static_cast<UINT>(IDM_TOOL_FIRST + i));
        EXPECT_EQ(std::string(caption).rfind("Quorvane ", 0), 0u) << caption;
    }
}

TEST_F(MainformTest, EncoderOptionsShowsThePageOfTheChosenFormat) {
    settings::Tsettingsform& settings = form_->SettingsForm();
    struct Case { int format; settings::Page page; };
    for (const Case& c : {Case{1, settings::kWavPage}, Case{0, settings::kMp3Page}}) {
        Pick(form_->Handle(), IDC_FORMATBOX, c.format);
        EXPECT_EQ(cfg.codec, c.format);
        Command(IDC_BUTTON3);
        EXPECT_TRUE(IsWindowVisible(settings.Handle()));
        EXPECT_EQ(settings.ActivePage(), c.page);
    }
}

TEST_F(MainformTest, BrowseSetsTheOutputFolderAndCancelKeepsIt) {
    auto pathText = [&] {
        char text[MAX_PATH * 4] = "";
        GetDlgItemTextA(form_->Handle(), IDC_PATH, text, sizeof text);
        return std::string(text);
    };
    SetDlgItemTextA(form_->Handle(), IDC_PATH, cfg.output.c_str());
    dialogs_.pickedFolder = dir_ + "\\in";
    Command(IDC_SELECTPATH);
    EXPECT_EQ(cfg.output, dir_ + "\\in");
    EXPECT_EQ(pathText(), dir_ + "\\in");

    // A shown folder that no longer exists: the picker starts where it was last; cancel keeps it.
    const std::string gone = dir_ + "\\gone";
    SetDlgItemTextA(form_->Handle(), IDC_PATH, gone.c_str());
    cfg.output = gone;
    dialogs_.pickedFolder.reset();
    Command(IDC_SELECTPATH);
    EXPECT_EQ(dialogs_.pickStarts, (Strings{dir_ + "\\out", ""}));
    EXPECT_EQ(cfg.output, gone);
    EXPECT_EQ(pathText(), gone);
}

TEST_F(MainformTest, FormatChangedDuringABatchAppliesToTheRowsNotYetStarted) {
    form_->addfile(Source("clip20.flv", "first.flv"));
    form_->addfile(Source("clip20.flv", "second.flv"));
    Command(IDM_CONVERT);
    ASSERT_TRUE(form_->converting());
    Pick(form_->Handle(), IDC_FORMATBOX, 1);  // WAV while the first row converts
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Statuses(), (Strings{"Done!", "Done!"}));
    EXPECT_TRUE(Exists(Out("first.mp3")));
    EXPECT_TRUE(Exists(Out("second.wav")));
    EXPECT_FALSE(Exists(Out("second.mp3")));
}
