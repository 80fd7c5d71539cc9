// The main window in-process: the list and its intake, folder scans, the command line and the
// window's commands, through the real ffmpeg.exe and MediaInfo.dll. Message boxes and file
// dialogs are answered by a script (mainform_fixture.h).
#include "window/mainform.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "mainform_fixture.h"
#include "settings/config.h"
#include "settings/settings_ids.h"
#include "settings/settingsform.h"
#include "support/child_processes.h"
#include "support/test_paths.h"
#include "win/file_attributes.h"
#include "win/gui_handoff.h"
#include "win/text.h"
#include "window/command_ids.h"

using namespace korvella;
using namespace korvella::window;
using korvella::test::DistFile;
using korvella::test::Exists;
using korvella::test::MainformTest;
using korvella::test::ReadFile;
using korvella::test::Strings;
using korvella::test::TestData;
using settings::cfg;

// ---------------------------------------------------------------------------------------------
// The list and its intake

TEST_F(MainformTest, AddfileShowsTheRowAtOnceAndItsProbeFillsIn) {
    const std::string clip = Source("clip20.flv", "movie.part1.flv");
    form_->addfile(clip);
    // The row is there at once; its probe runs in the background and answers through the
    // message loop, which has not run yet.
    ASSERT_EQ(form_->RowCount(), 1);
    EXPECT_EQ(form_->RowText(0, kFileColumn), "movie.part1");
    EXPECT_EQ(form_->RowText(0, kFormatColumn), "");
    EXPECT_EQ(form_->RowText(0, kPathColumn), clip);
    EXPECT_EQ(form_->RowText(0, kDurationColumn), "");
    EXPECT_EQ(form_->RowText(0, kStatusColumn), "Ready");
    EXPECT_EQ(form_->SelectedRow(), 0);
    ASSERT_TRUE(WaitProbed());
    EXPECT_EQ(form_->RowText(0, kFormatColumn), "Sorenson Spark/MPEG Audio");
    EXPECT_EQ(form_->RowText(0, kDurationColumn), "0:20");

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
    ASSERT_TRUE(WaitProbed());
    EXPECT_EQ(form_->RowText(2, kFormatColumn), "/");
    EXPECT_EQ(form_->RowText(2, kDurationColumn), "0:00");
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(MainformTest, AddFilesDialogAddsEveryNameAndRemembersTheFolder) {
    dialogs_.openNames = {Source("clip20.flv", "a.flv"), Source("clip20.flv", "typed.mp4"), dir_ + "\\in"};
    Command(IDM_ADDFILES);
    EXPECT_EQ(dialogs_.lastFilter,
              "Video and audio files|*.flv;*.f4v;*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.avi;*.wmv;*.asf;*.mpg;*.mpeg;*.ts;"
              "*.mts;*.m2ts;*.3gp;*.ogv;*.m4a;*.aac;*.mp3;*.ogg;*.opus;*.flac;*.wma;*.wav;*.ac3|"
              "Flash Video files (*.flv)|*.flv|All files (*.*)|*.*");
    cfg.filetypes = "MKV, webm";
    dialogs_.openNames = {};
    Command(IDM_ADDFILES);
    EXPECT_EQ(dialogs_.lastFilter,
              "Video and audio files|*.mkv;*.webm|Flash Video files (*.flv)|*.flv|All files (*.*)|*.*");
    EXPECT_EQ(Captions(), (Strings{"a", "typed", "in"}));  // no extension test on this path
    EXPECT_EQ(cfg.recent, dir_ + "\\in\\");
    EXPECT_EQ(form_->folderlist, (Strings{dir_ + "\\in"}));
}

namespace {

// Drops the paths on the window as the file manager does (8-bit names).
void Drop(HWND window, const Strings& items) {
    std::string names;
    for (const auto& item : items) names += item + '\0';
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

}  // namespace

// A drop takes the files whose types the setting lists, in any case, and nothing else.
TEST_F(MainformTest, DropsTakeTheListedTypesOnly) {
    Strings items;
    for (const char* name : {"a.mp4", "b.MKV", "c.flv", "d.webm", "e.txt", "f.mp3", "g"})
        items.push_back(Source("clip20.flv", name));
    const struct { const char* filetypes; Strings captions; } cases[] = {
        {"mp4;mkv", {"a", "b"}},
        {"flv", {"c"}},
        {settings::kDefaultFileTypes, {"a", "b", "c", "d", "f"}},
        {"", {"a", "b", "c", "d", "f"}},  // names none: the default list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filetypes);
        Command(IDM_CLEAR);
        cfg.filetypes = c.filetypes;
        Drop(form_->Handle(), items);
        EXPECT_EQ(Captions(), c.captions);
    }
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

    Drop(form_->Handle(), {a, text, b, dir_ + "\\in", name});

    ASSERT_EQ(Captions(), (Strings{"a", "B", name.substr(folder.size() + 1, name.size() - folder.size() - 5)}));
    EXPECT_EQ(form_->RowText(2, kPathColumn), name);  // read at its full length
    EXPECT_EQ(form_->folderlist, (Strings{dir_ + "\\in"}));
    ASSERT_TRUE(WaitProbed());
    EXPECT_EQ(form_->RowText(2, kDurationColumn), "0:20");
    // Rows give their texts back at any length (the batch reads its sources from them).
    const std::string huge = dir_ + "\\in\\" + std::string(1500, 'h') + ".flv";
    form_->addfile(huge);
    EXPECT_EQ(form_->RowText(form_->RowCount() - 1, kPathColumn), huge);

    // The file manager's own drops carry UTF-16 names: they arrive in the program's code page.
    const std::wstring wide = win::Utf8ToWide(dir_) + L"\\in\\caf\u00e9 \u65e5\u672c.flv";
    const std::wstring wideNames = wide + L'\0' + L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + wideNames.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), wideNames.data(), wideNames.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageA(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_EQ(form_->RowText(form_->RowCount() - 1, kPathColumn), dir_ + "\\in\\caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.flv");
}

// The row menu lists the probed file's audio tracks; the one picked becomes the row's, and its
// Format column says so.
TEST_F(MainformTest, AudioTrackMenuListsTheTracksAndPicksTheRowsTrack) {
    form_->addfile(TestData("types\\tracks.mkv"));
    form_->addfile(TestData("clip20.flv"));
    ASSERT_TRUE(WaitProbed());
    EXPECT_EQ(form_->AudioTrackEntries(0), (Strings{"1: English - Main - AAC, 2 channels", "2: German - AC-3, 2 channels",
                                                    "3: French - Commentary - Vorbis, 2 channels"}));
    EXPECT_EQ(form_->AudioTrackEntries(1), (Strings{"1: MPEG Audio, 2 channels"}));
    EXPECT_EQ(form_->RowText(0, kFormatColumn), "MPEG-4 Visual / AC-3, 2 of 3 tracks: German");  // the default
    ListView_SetItemState(GetDlgItem(form_->Handle(), IDC_FILES), 0, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDM_AUDIOTRACK_FIRST + 2);
    EXPECT_EQ(form_->RowText(0, kFormatColumn), "MPEG-4 Visual / Vorbis, 3 of 3 tracks: French");
    Command(IDM_AUDIOTRACK_FIRST + 7);  // no such track: the choice stays
    EXPECT_EQ(form_->RowText(0, kFormatColumn), "MPEG-4 Visual / Vorbis, 3 of 3 tracks: French");
    EXPECT_EQ(form_->RowText(1, kFormatColumn), "Sorenson Spark/MPEG Audio");  // one track: as always
}

TEST_F(MainformTest, DeleteClearAndMovingRows) {
    for (const char* name : {"one.flv", "two.flv", "three.flv"}) form_->addfile(Source("clip20.flv", name));
    ASSERT_TRUE(WaitProbed());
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

// Shift- and Ctrl-selected rows move together, in their order, and Delete removes them all; the
// status bar counts the rows until a batch has run.
TEST_F(MainformTest, SeveralSelectedRowsMoveAndGoTogether) {
    const Strings names{"a", "b", "c", "d", "e"};
    for (const std::string& name : names) form_->addfile(Source("clip20.flv", name + ".flv"));
    EXPECT_EQ(form_->StatusText(), "5 files");
    HWND list = GetDlgItem(form_->Handle(), IDC_FILES);
    EXPECT_EQ(ListView_GetSelectedCount(list), 1u);  // the last row added
    EXPECT_EQ(form_->SelectedRow(), 4);

    const struct { std::vector<int> selected; int target; Strings order; } moves[] = {
        {{0, 2}, 4, {"b", "d", "e", "a", "c"}},  // down: below the target
        {{3, 4}, 0, {"a", "c", "b", "d", "e"}},  // up: above the target
        {{1, 2}, 2, {"a", "c", "b", "d", "e"}},  // onto one of them: nothing
    };
    for (const auto& m : moves) {
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        for (const int row : m.selected) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
        form_->filesDragDrop(m.target);
        EXPECT_EQ(Captions(), m.order) << m.selected.front() << "->" << m.target;
    }

    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (const int row : {0, 2, 4}) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDM_DELETE);
    EXPECT_EQ(Captions(), (Strings{"c", "d"}));
    EXPECT_EQ(form_->StatusText(), "2 files");
    Command(IDM_CLEAR);
    EXPECT_EQ(form_->StatusText(), "");
}

// Closing while the probes of a large intake still run: the window goes at once, the probes still
// waiting are dropped, its probe helpers end, and nothing of the intake reaches the list or the
// run afterwards.
TEST_F(MainformTest, ClosingDuringAnIntakeLeavesNothingRunningOn) {
    for (int i = 0; i < 300; ++i) {
        const std::string path = dir_ + "\\in\\" + std::to_string(i) + ".flv";
        std::ofstream(path) << "x";
        form_->addfile(path);
    }
    ASSERT_EQ(form_->RowCount(), 300);
    const auto helpers = [] { return test::ChildProcesses(GetCurrentProcessId(), "korvella-probe.exe"); };
    ASSERT_FALSE(helpers().empty()) << "the intake runs in probe helpers";
    SendMessageA(form_->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(form_->Handle(), nullptr);
    // Ended helpers leave the process list as soon as the system has finished them off.
    EXPECT_TRUE(WaitFor([&] { return helpers().empty(); }, 10000)) << helpers().size() << " helpers run on";
    Strings durations;
    for (int i = 0; i < 300; ++i) durations.push_back(form_->RowText(i, kDurationColumn));
    // Serve everything posted before now (a probe's answer included): posted messages come in order.
    constexpr UINT kMarker = WM_APP + 77;
    PostThreadMessageA(GetCurrentThreadId(), kMarker, 0, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && !(msg.message == kMarker && !msg.hwnd)) DispatchMessageA(&msg);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(form_->RowText(i, kDurationColumn), durations[i]) << i;
    EXPECT_FALSE(form_->Ended());
    EXPECT_EQ(form_->ExitCode(), 0);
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

TEST_F(ScanTest, QueueIsScannedInOrderAndALaterScanStartsAnew) {
    const std::string one = MakeDir("one"), two = MakeDir("two"), three = MakeDir("three");
    for (const std::string& folder : {one, two, three})
        for (const char* name : {"\\1.flv", "\\2.flv"}) Touch(folder + name);
    const std::string empty = MakeDir("empty");
    cfg.recurse = true;
    // A missing folder, an empty one and a file yield nothing and stop nothing.
    form_->folderlist = {dir_ + "\\gone", one, empty, dir_ + "\\in\\one\\1.flv", two};
    form_->processfolder();
    EXPECT_TRUE(form_->busy());
    EXPECT_EQ(form_->RowCount(), 0);  // the scan runs once this command is back in the message loop
    ASSERT_TRUE(WaitScanEnd());
    const Strings paths = Paths();
    ASSERT_EQ(paths.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(paths[i].rfind((i < 2 ? one : two) + "\\", 0), 0u) << paths[i];
    EXPECT_TRUE(form_->folderlist.empty());
    EXPECT_FALSE(form_->busy());

    // A new scan later starts normally.
    dialogs_.pickedFolder = three;
    Command(IDM_ADDFOLDER);
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(form_->RowCount(), 6);
}

TEST_F(ScanTest, StopEndsAScanAtOnceAndALaterScanWorks) {
    const std::string many = MakeDir("many"), one = MakeDir("one");
    for (int i = 0; i < 40; ++i) Touch(many + "\\" + std::to_string(i) + ".flv");
    Touch(one + "\\only.flv");
    form_->folderlist = {many};
    form_->processfolder();
    ASSERT_TRUE(form_->scanning());
    // Stop before this thread has served a message: the scan is over when the command returns,
    // and nothing its thread finds any more reaches the list.
    Command(IDM_STOP);
    EXPECT_FALSE(form_->busy());
    EXPECT_TRUE(form_->folderlist.empty());
    dialogs_.pickedFolder = one;
    Command(IDM_ADDFOLDER);
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(Paths(), (Strings{one + "\\only.flv"}));

    dialogs_.pickedFolder = many;
    Command(IDM_ADDFOLDER);
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(form_->RowCount(), 41);
}

// A tree of folders without a single file on the way down to the only one.
TEST_F(ScanTest, ATreeOfEmptyFoldersIsWalkedToItsDeepestFile) {
    std::string folder = MakeDir("deep");
    for (int level = 0; level < 30; ++level) {
        for (int side = 0; side < 5; ++side) CreateDirectoryA((folder + "\\s" + std::to_string(side)).c_str(), nullptr);
        folder += "\\s" + std::to_string(level % 5);
    }
    Touch(folder + "\\bottom.flv");
    cfg.recurse = true;
    dialogs_.pickedFolder = dir_ + "\\in\\deep";
    Command(IDM_ADDFOLDER);
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(Paths(), (Strings{folder + "\\bottom.flv"}));
}

namespace {

// The folder that stops answering (tests/window/stalled_share.py), as a dead network share
// does: reading share\tree\dead waits while control\hold exists.
struct StalledShare {
    const std::string tree = TestData("share\\tree");
    const std::string hold = TestData("control\\hold"), entered = TestData("control\\entered");
    bool Mounted() const { return win::DirectoryExists(tree); }
    // The next reader of the dead folder waits until Release().
    void Hold() const {
        DeleteFileA(entered.c_str());
        std::ofstream(hold) << "";
    }
    bool Entered() const { return Exists(entered); }
    void Release() const { DeleteFileA(hold.c_str()); }
};

}  // namespace

// The walk hangs in the dead folder: the files found before it are rows (and probed), the
// window goes on serving, Stop ends the scan at once, and the window can be destroyed while the
// walk still hangs. (Under Wine every folder read of the process waits for the hanging one, so
// nothing else here reads a folder until the share answers again.)
TEST_F(ScanTest, AStalledFolderHoldsUpNeitherTheWindowNorStop) {
    const StalledShare share;
    if (!share.Mounted()) GTEST_SKIP() << "no stalled share on this machine (FUSE), see stalled_share.py";
    struct Release { const StalledShare& s; ~Release() { s.Release(); } } release{share};
    const std::string clip = Source("clip20.flv", "clip.flv");
    cfg.recurse = true;
    share.Hold();
    form_->folderlist = {share.tree};
    form_->processfolder();
    ASSERT_TRUE(WaitFor([&] { return share.Entered() && form_->RowCount() == 2; }));
    EXPECT_EQ(Paths(), (Strings{share.tree + "\\a.flv", share.tree + "\\b.flv"}));
    ASSERT_TRUE(WaitProbed());
    EXPECT_EQ(form_->RowText(0, kFormatColumn), "/");  // no video
    EXPECT_TRUE(form_->busy());
    EXPECT_FALSE(form_->FormCloseQuery());  // "Operation in progress. Please wait..."

    Command(IDM_STOP);
    EXPECT_FALSE(form_->busy());
    EXPECT_TRUE(form_->folderlist.empty());
    form_->addfile(clip);  // the list goes on taking files
    ASSERT_TRUE(WaitProbed());
    EXPECT_EQ(form_->RowText(2, kDurationColumn), "0:20");

    // Once the share answers, a new scan walks the whole tree, depth first.
    share.Release();
    Command(IDM_CLEAR);
    form_->folderlist = {share.tree};
    form_->processfolder();
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(Paths(), (Strings{share.tree + "\\a.flv", share.tree + "\\b.flv", share.tree + "\\dead\\late.flv",
                                share.tree + "\\z.flv"}));

    // A window going away while its walk hangs does not wait for the walk.
    share.Hold();
    form_->folderlist = {share.tree};
    form_->processfolder();
    ASSERT_TRUE(WaitFor([&] { return share.Entered(); }));
    form_.reset();
    share.Release();
    Open(DistFile(""));
}

// Add folder while a scan surely runs (held in the share's dead folder): the folder joins that scan's
// queue, and the scan takes it up after the folders before it, without another command.
TEST_F(ScanTest, AFolderAddedWhileAScanRunsIsTakenUpByThatScan) {
    const StalledShare share;
    if (!share.Mounted()) GTEST_SKIP() << "no stalled share on this machine (FUSE), see stalled_share.py";
    struct Release { const StalledShare& s; ~Release() { s.Release(); } } release{share};
    const std::string three = MakeDir("three");
    for (const char* name : {"\\1.flv", "\\2.flv"}) Touch(three + name);
    cfg.recurse = true;
    share.Hold();
    form_->folderlist = {share.tree};
    form_->processfolder();
    ASSERT_TRUE(WaitFor([&] { return share.Entered(); }));
    dialogs_.pickedFolder = three;
    Command(IDM_ADDFOLDER);
    EXPECT_TRUE(form_->scanning());
    EXPECT_EQ(form_->folderlist, (Strings{share.tree, three}));  // queued behind the running scan's folder
    share.Release();
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(Paths(), (Strings{share.tree + "\\a.flv", share.tree + "\\b.flv", share.tree + "\\dead\\late.flv",
                                share.tree + "\\z.flv", three + "\\1.flv", three + "\\2.flv"}));
    EXPECT_TRUE(form_->folderlist.empty());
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

    // Once its batch has started the run is the user's: an empty folder added later ends nothing.
    Command(IDM_CLEAR);
    dialogs_.pickedFolder = empty;
    Command(IDM_ADDFOLDER);
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_FALSE(form_->Ended());
    EXPECT_TRUE(IsWindowVisible(form_->Handle()));
}

// A start-up that fails half-way leaves no half-built window behind: the error reaches the
// program's entry, which shows it. (The failure here: the box for a settings problem cannot
// be shown, as when memory runs out.)
TEST_F(MainformTest, AFailedStartLeavesNoWindow) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quorvane\\korvella\\Settings", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "codec", 0, REG_SZ, reinterpret_cast<const BYTE*>("mp3"), 4);
    auto windows = [] {
        struct Counter {
            static BOOL CALLBACK Visit(HWND w, LPARAM n) {
                char name[32] = "";
                GetClassNameA(w, name, sizeof name);
                if (lstrcmpA(name, "Tmainform") == 0) ++*reinterpret_cast<int*>(n);
                return TRUE;
            }
        };
        int count = 0;
        EnumThreadWindows(GetCurrentThreadId(), Counter::Visit, reinterpret_cast<LPARAM>(&count));
        return count;
    };
    const int before = windows();
    dialogs_.duringQuestion = [] { throw std::bad_alloc(); };
    EXPECT_THROW(Tmainform(MainformSetup{GetModuleHandleA(nullptr), &dialogs_, DistFile(""), false, {}}),
                 std::bad_alloc);
    dialogs_.duringQuestion = nullptr;
    RegDeleteValueA(key, "codec");
    RegCloseKey(key);
    EXPECT_EQ(windows(), before);
    ASSERT_FALSE(dialogs_.shown.empty());  // it failed where the settings problem was to be shown
    EXPECT_NE(dialogs_.shown.back().text.find("codec"), std::string::npos) << dialogs_.shown.back().text;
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
                            Choice{IDC_WAVMODE, 0, cfg.wavmode}, Choice{IDC_M4ASRATE, 6, cfg.m4asrate},
                            Choice{IDC_M4AMODE, 0, cfg.m4amode}, Choice{IDC_M4ABITRATE, 7, cfg.m4abitrate},
                            Choice{IDC_OPUSMODE, 0, cfg.opusmode}, Choice{IDC_OPUSBITRATE, 7, cfg.opusbitrate},
                            Choice{IDC_FLACSRATE, 7, cfg.flacsrate}, Choice{IDC_FLACMODE, 2, cfg.flacmode},
                            Choice{IDC_FLACBITS, 1, cfg.flacbits}, Choice{IDC_FLACLEVEL, 8, cfg.flaclevel},
                            Choice{IDC_FLACLEVEL, 0, cfg.flaclevel}, Choice{IDC_JOBS, 16, cfg.jobs},
                            Choice{IDC_JOBS, 0, cfg.jobs}, Choice{IDC_WHENEXISTS, 2, cfg.whenexists},
                            Choice{IDC_WHENEXISTS, 1, cfg.whenexists}}) {
        Pick(dialog, c.id, c.position);
        EXPECT_EQ(c.field, c.position) << c.id;
    }
    // "Simultaneous conversions:" offers automatic (one per logical processor), then 1 to 16.
    char automatic[32] = "";
    SendDlgItemMessageA(dialog, IDC_JOBS, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(automatic));
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    EXPECT_EQ(automatic, "Automatic (" + std::to_string(std::min<DWORD>(system.dwNumberOfProcessors, 16)) + ")");
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_JOBS, CB_GETCOUNT, 0, 0), 17);
    struct Box { int id; const bool& field; };
    for (const Box& b : {Box{IDC_RECURSE, cfg.recurse}, Box{IDC_ASKOVERWRITE, cfg.askoverwrite},
                         Box{IDC_CONTINUEONERROR, cfg.continueonerror}, Box{IDC_MP3COPY, cfg.mp3copy},
                         Box{IDC_TAGS, cfg.tags}, Box{IDC_NAMETAGS, cfg.nametags}, Box{IDC_COVER, cfg.cover},
                         Box{IDC_KEEPTREE, cfg.keeptree}}) {
        for (int twice = 0; twice < 2; ++twice) {
            Click(dialog, b.id);
            EXPECT_EQ(b.field, Checked(dialog, b.id)) << b.id;
        }
    }
    // "When a file exists" answers only while nobody is asked.
    for (int twice = 0; twice < 2; ++twice) {
        Click(dialog, IDC_ASKOVERWRITE);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_WHENEXISTS)), !cfg.askoverwrite);
    }
    // Loudness: on at the target shown (-16 LUFS at first), the target then chosen, off again.
    ASSERT_EQ(cfg.loudness, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOUDNESSTARGET)));
    Click(dialog, IDC_LOUDNESS);
    EXPECT_EQ(cfg.loudness, 1);
    Pick(dialog, IDC_LOUDNESSTARGET, 2);
    EXPECT_EQ(cfg.loudness, 3);  // -23 LUFS
    Click(dialog, IDC_LOUDNESS);
    EXPECT_EQ(cfg.loudness, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOUDNESSTARGET)));
    Click(dialog, IDC_LOUDNESS);
    EXPECT_EQ(cfg.loudness, 3);
    Click(dialog, IDC_LOUDNESS);

    // Without tags, neither the file name nor a cover has anything to go into: their boxes grey.
    auto tagBoxes = [&] {
        return std::vector<bool>{IsWindowEnabled(GetDlgItem(dialog, IDC_NAMETAGS)) != FALSE,
                                 IsWindowEnabled(GetDlgItem(dialog, IDC_COVER)) != FALSE};
    };
    if (!Checked(dialog, IDC_TAGS)) Click(dialog, IDC_TAGS);
    EXPECT_EQ(tagBoxes(), std::vector<bool>(2, true));
    Click(dialog, IDC_TAGS);
    EXPECT_FALSE(cfg.tags);
    EXPECT_EQ(tagBoxes(), std::vector<bool>(2, false));
    Click(dialog, IDC_TAGS);
    EXPECT_EQ(tagBoxes(), std::vector<bool>(2, true));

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

    // The file types: as typed at once; shown plain once the box is left; the default list back.
    settings.SelectNode(settings::kFilesPage);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_FILETYPES)));
    const HWND types = GetDlgItem(dialog, IDC_FILETYPES);
    SetFocus(types);
    SendMessageA(types, EM_SETSEL, 0, -1);  // typed over the whole list
    SendMessageA(types, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(" *.MP4, mkv;;"));
    EXPECT_EQ(cfg.filetypes, " *.MP4, mkv;;");
    SetFocus(GetDlgItem(dialog, IDC_FILETYPESDEFAULTS));
    EXPECT_EQ(cfg.filetypes, "mp4;mkv");
    char shown[512] = "";
    GetDlgItemTextA(dialog, IDC_FILETYPES, shown, sizeof shown);
    EXPECT_STREQ(shown, "mp4;mkv");
    Click(dialog, IDC_FILETYPESDEFAULTS);
    EXPECT_EQ(cfg.filetypes, settings::kDefaultFileTypes);
    GetDlgItemTextA(dialog, IDC_FILETYPES, shown, sizeof shown);
    EXPECT_STREQ(shown, settings::kDefaultFileTypes);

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
    for (const Case& c : {Case{1, settings::kWavPage}, Case{2, settings::kM4aPage}, Case{3, settings::kOpusPage},
                          Case{4, settings::kFlacPage}, Case{5, settings::kOriginalAudioPage},
                          Case{0, settings::kMp3Page}}) {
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
