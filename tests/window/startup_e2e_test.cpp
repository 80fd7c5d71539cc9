// End-to-end: the real korvella.exe at its start and close and in the Add Files dialog: a
// settings problem does not hold an automated run, a window closed while minimised keeps its
// restored size, and the open dialog takes a selection of any size.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using korvella::test::Box;
using korvella::test::EmptyFolder;
using korvella::test::kFilenameBox;
using korvella::test::Program;
using korvella::test::Settings;
using korvella::test::TestData;
using korvella::test::Wait;

// The run converts while the box about the broken value waits for its click.
TEST(Startup, AnAutomatedRunDoesNotWaitForTheBoxOfASettingsProblem) {
    const std::string out = EmptyFolder("e2e\\startup-problem");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("askoverwrite", 0);
    Settings::Set("codec", "mp3");  // a text where a number belongs
    Program program("/AUTOMATE \"" + TestData("clip20.flv") + "\"");
    ASSERT_TRUE(program.Main());
    EXPECT_TRUE(Wait([&] { return program.Rows() == 1 && program.Cell(0, 4) == "Done!"; })) << program.Rows();
    const Box box = program.WaitBox();  // still open: the problem reaches the user
    EXPECT_NE(box.text.find("codec"), std::string::npos) << box.text;
    program.Answer(box, IDOK);
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Exited());
    EXPECT_EQ(Settings::Number("codec"), 0u);  // written back as a number
}

TEST(Startup, ClosingWhileMinimisedSavesTheRestoredSize) {
    Settings::Remove();
    int width = 0, height = 0;
    {
        Program program;
        ASSERT_TRUE(program.Main());
        RECT outer;
        GetWindowRect(program.Main(), &outer);
        width = outer.right - outer.left + 40;
        height = outer.bottom - outer.top + 30;
        SetWindowPos(program.Main(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        ShowWindow(program.Main(), SW_MINIMIZE);
        ASSERT_TRUE(Wait([&] { return IsIconic(program.Main()) != FALSE; }, 10000));
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(program.Exited());
    }
    EXPECT_EQ(Settings::Number("width"), static_cast<DWORD>(width));
    EXPECT_EQ(Settings::Number("height"), static_cast<DWORD>(height));
}

// More names than the old 64 KiB buffer held, typed into the open dialog's name field at once.
TEST(Startup, AddFilesTakesASelectionLargerThan64KiB) {
    const std::string folder = EmptyFolder("e2e\\many-names");
    const std::string stem(90, 'n');
    std::string names;
    constexpr int kFiles = 800;  // 800 quoted names of 100 characters: about 80 KiB
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = stem + std::to_string(1000 + i) + ".flv";
        std::ofstream(folder + "\\" + name) << "not a video";
        names += "\"" + name + "\" ";
    }
    ASSERT_GT(names.size(), 65536u);
    Settings::Remove();
    Settings::Set("recent", folder + "\\");
    Program program;
    ASSERT_TRUE(program.Main());
    program.Command(IDM_ADDFILES);
    const Box dialog = program.WaitBox();
    ASSERT_TRUE(dialog.hwnd);
    SetDlgItemTextA(dialog.hwnd, kFilenameBox, names.c_str());
    PostMessageA(dialog.hwnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(Wait([&] { return program.Rows() == kFiles; }, 120000)) << program.Rows();
    EXPECT_EQ(program.Cell(kFiles - 1, 0), stem + std::to_string(1000 + kFiles - 1));
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}
