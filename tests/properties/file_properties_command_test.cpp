// The main window's "File Properties" command reaching the properties window: by the menu
// command, a double click on the list and Ctrl+P, with the real probe and the real list.
#include "media/properties.h"
#include "window/mainform.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "shown_report.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using namespace korvella;
using korvella::test::ClearShownReport;
using korvella::test::DistFile;
using korvella::test::ShownReport;
using korvella::test::TestData;

namespace {
// The command asks nothing; any question is a failure.
class NoDialogs : public win::UserDialogs {
public:
    // Any message box counts as a failure; IDOK lets the command carry on so the remaining checks
    // still run.
    int Message(HWND, const std::string& text, const std::string&, UINT) override {
        ADD_FAILURE() << "unexpected message: " << text;
        return IDOK;
    }
    std::vector<std::string> OpenFiles(HWND, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> SaveFile(HWND, const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void ShowFolder(HWND, const std::string&) override {}
};

// Row -1 first clears the selection of every row; a row of 0 or more is then selected and focused,
// and -1 leaves nothing selected.
void Select(HWND list, int row) {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    if (row >= 0) ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}
}  // namespace

TEST(FilePropertiesCommand, MenuDoubleClickAndCtrlPShowTheSelectedRow) {
    NoDialogs dialogs;
    window::Tmainform form({GetModuleHandleA(nullptr), &dialogs, DistFile(""), false});
    media::TFileInfo info(GetModuleHandleA(nullptr), form.Handle());
    // The form is given the properties window that each of the three ways must reach.
    form.FileInfo = &info;
    const std::string clip = TestData("clip20.flv");
    const std::string audio = TestData("audio_only.flv");
    form.addfile(clip);
    form.addfile(audio);
    ASSERT_EQ(form.RowCount(), 2);
    HWND list = GetDlgItem(form.Handle(), IDC_FILES);

    struct Way {
        const char* name;
        std::function<void()> ask;
    } ways[] = {
        {"menu entry", [&] { SendMessageA(form.Handle(), WM_COMMAND, IDM_FILEPROPERTIES, 0); }},
        {"double click",
         [&] {
             // The notification a list view sends its parent on a double click, with the list as
             // sender, sent straight to the form.
             NMITEMACTIVATE click{};
             click.hdr.hwndFrom = list;
             click.hdr.idFrom = IDC_FILES;
             click.hdr.code = NM_DBLCLK;
             SendMessageA(form.Handle(), WM_NOTIFY, IDC_FILES, reinterpret_cast<LPARAM>(&click));
         }},
        {"Ctrl+P",
         [&] {
             // Ctrl is marked down (high bit 0x80) in the thread's keyboard state, so code reading
             // it sees Ctrl held.
             BYTE keys[256];
             GetKeyboardState(keys);
             keys[VK_CONTROL] = 0x80;
             SetKeyboardState(keys);
             MSG msg{list, WM_KEYDOWN, 'P', 0, 0, {}};
             // PreTranslateMessage gets the key first, as in a message loop; only a key it leaves
             // goes on to the list.
             if (!form.PreTranslateMessage(msg)) {
                 TranslateMessage(&msg);
                 DispatchMessageA(&msg);
             }
             // Ctrl is released so later ways and tests do not see it held.
             keys[VK_CONTROL] = 0;
             SetKeyboardState(keys);
         }},
    };
    for (const Way& way : ways) {
        // Each way starts from a closed window and an empty report, so a report left by the way
        // before cannot count.
        SendMessageA(info.Handle(), WM_CLOSE, 0, 0);
        ClearShownReport(info);

        Select(list, -1);  // nothing selected: nothing happens
        way.ask();
        EXPECT_FALSE(IsWindowVisible(info.Handle())) << way.name;
        EXPECT_EQ(ShownReport(info), "") << way.name;

        Select(list, 0);
        way.ask();
        EXPECT_TRUE(IsWindowVisible(info.Handle())) << way.name;
        // rfind at position 0 checks that the report begins with the file's path and a line break.
        EXPECT_EQ(ShownReport(info).rfind(clip + "\n", 0), 0u) << way.name;

        // Asked again for the other row while shown: only the second report remains.
        Select(list, 1);
        way.ask();
        const std::string second = ShownReport(info);
        EXPECT_EQ(second.rfind(audio + "\n", 0), 0u) << way.name;
        // Without "clip20", the first report was replaced rather than kept beside the second.
        EXPECT_EQ(second.find("clip20"), std::string::npos) << way.name;
    }
}
