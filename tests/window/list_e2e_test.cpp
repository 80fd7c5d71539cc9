// End-to-end: what a user meets around the list in the real korvella.exe: several selected rows,
// the row count in the status bar, the folder dialog, the usage of the command line, and the
// properties window's keys and tags.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using namespace korvella::test;

namespace {

using Strings = std::vector<std::string>;

// A folder holding copies of clip20.flv under the given names, and the command line naming them.
std::string FolderOfClips(const std::string& name, const Strings& clips, std::string& arguments) {
    const std::string dir = EmptyFolder(name);
    for (const std::string& clip : clips) {
        EXPECT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), (dir + "\\" + clip).c_str(), FALSE)) << clip;
        arguments += "\"" + dir + "\\" + clip + "\" ";
    }
    return dir;
}

std::string StatusBar(const Program& program) {
    char text[256] = "";
    SendMessageA(GetDlgItem(program.Main(), IDC_STATUSBAR), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// Sets the selection state of one row, or of every row with -1.
void SetSelected(const Program& program, int row, bool selected) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    program.SendWithRecord(program.List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), item);
}

// The first visible descendant of a window with the class name.
struct ChildSearch {
    const char* name;
    HWND found;
};
BOOL CALLBACK VisitChild(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<ChildSearch*>(lp);
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    if (lstrcmpiA(name, s->name) != 0 || !IsWindowVisible(w)) return TRUE;
    s->found = w;
    return FALSE;
}
HWND FindChild(HWND parent, const char* className) {
    ChildSearch s{className, nullptr};
    EnumChildWindows(parent, VisitChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

void Close(Program& program) {
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

}  // namespace

// The status bar counts the rows until a batch has run; the last row added is the one selected;
// Shift- or Ctrl-selected rows are deleted together.
TEST(ListEndToEnd, SelectedRowsGoTogetherAndTheStatusBarCountsTheRows) {
    std::string arguments;
    FolderOfClips("e2e\\list-in", {"a.flv", "b.flv", "c.flv", "d.flv"}, arguments);
    const std::string out = EmptyFolder("e2e\\list-out");
    Settings::Remove();
    Settings::Set("output", out);
    Program program(arguments);
    ASSERT_TRUE(program.Main());
    ASSERT_TRUE(Wait([&] { return program.Rows() == 4; }));
    EXPECT_EQ(StatusBar(program), "4 files");
    EXPECT_EQ(SendMessageA(program.List(), LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(program.List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 3);

    SetSelected(program, -1, false);
    SetSelected(program, 1, true);
    SetSelected(program, 2, true);
    program.Command(IDM_DELETE);
    ASSERT_TRUE(Wait([&] { return program.Rows() == 2; }));
    EXPECT_EQ(program.Column(0), (Strings{"a", "d"}));
    EXPECT_EQ(StatusBar(program), "2 files");

    // Once a batch has run the status bar says what it came to, whatever the list does after.
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Statuses() == Strings{"Done!", "Done!"}; }));
    ASSERT_TRUE(Wait([&] { return StatusBar(program).rfind("2 converted in 0:", 0) == 0; })) << StatusBar(program);
    SetSelected(program, -1, true);
    program.Command(IDM_DELETE);
    ASSERT_TRUE(Wait([&] { return program.Rows() == 0; }));
    EXPECT_EQ(StatusBar(program).rfind("2 converted in 0:", 0), 0u) << StatusBar(program);
    Close(program);
}

// "/?" (and "-h", "--help") started as korvella.exe alone shows the usage in a box and ends with
// exit code 0, without a main window.
TEST(ListEndToEnd, TheUsageShowsInABox) {
    for (const char* ask : {"/?", "--help"}) {
        SCOPED_TRACE(ask);
        Program program(ask, "", false);
        const Box box = program.WaitBox();
        ASSERT_TRUE(box.hwnd);
        EXPECT_EQ(box.caption, "Korvella");
        EXPECT_NE(box.text.find("korvella /AUTOMATE [/EXIT] file or folder ..."), std::string::npos) << box.text;
        EXPECT_EQ(program.FindWindowOf("Tmainform"), nullptr);
        program.Answer(box, IDOK);
        ASSERT_TRUE(program.Exited());
        EXPECT_EQ(program.ExitCode(), 0u);
    }
}

// The properties window shows the copyright and genre a Flash Video's metadata holds, and Esc
// closes it.
TEST(ListEndToEnd, PropertiesShowTheTagsAndCloseOnEsc) {
    Settings::Remove();
    Program program("\"" + TestData("tags.flv") + "\"");
    ASSERT_TRUE(program.Main());
    ASSERT_TRUE(Wait([&] { return program.Rows() == 1; }));
    program.Command(IDM_FILEPROPERTIES);
    HWND properties = nullptr;
    ASSERT_TRUE(Wait([&] { return (properties = program.FindWindowOf("KorvellaFileInfo")) != nullptr; }, 30000));
    // Without an HTML engine (Wine) the report is a text view.
    HWND view = FindChild(properties, "Edit");
    if (view) {
        std::string report(8192, '\0');
        report.resize(static_cast<size_t>(
            SendMessageA(view, WM_GETTEXT, report.size(), reinterpret_cast<LPARAM>(report.data()))));
        EXPECT_NE(report.find("  Copyright:(c) Korvella Tests\r\n"), std::string::npos) << report;
        EXPECT_NE(report.find("  Genre:    Synthwave"), std::string::npos) << report;
    }
    PostMessageA(view ? view : properties, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(Wait([&] { return !IsWindowVisible(properties); }, 30000));
    EXPECT_TRUE(IsWindowVisible(program.Main()));
    Close(program);
}

// Add folder opens the folder dialog, which has a box for the path (the old tree-only picker has
// none): the folder typed there is scanned.
TEST(ListEndToEnd, TheFolderDialogTakesATypedPath) {
    std::string ignored;
    const std::string folder = FolderOfClips("e2e\\picked", {"one.flv", "two.flv"}, ignored);
    Settings::Remove();
    Program program;
    ASSERT_TRUE(program.Main());
    program.Command(IDM_ADDFOLDER);
    const Box dialog = program.WaitBox();
    ASSERT_TRUE(dialog.hwnd);
    const HWND path = FindChild(dialog.hwnd, "Edit");
    ASSERT_TRUE(path) << "the folder dialog has no path box";  // the tree-only picker has none
    SendMessageA(path, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    PostMessageA(dialog.hwnd, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(Wait([&] { return program.Rows() == 2; }, 60000)) << program.Rows();
    EXPECT_EQ(program.Column(0), (Strings{"one", "two"}));
    Close(program);
}
