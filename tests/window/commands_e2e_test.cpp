// End-to-end: the settings dialog and the window's commands that reach outside the program,
// in the real korvella.exe driven from another process. What the shell starts (help viewer,
// web browser, mail program, companion programs) is launch_recorder.exe, registered or copied
// under that program's name, which writes down how it was started.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>

#include "settings/settings_ids.h"
#include "support/korvella_process.h"
#include "support/launch_record.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using namespace korvella::test;

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The settings dialog of the program, once it is shown.
HWND WaitSettings(const Program& program) {
    HWND dialog = nullptr;
    Wait([&] { return (dialog = program.FindWindowOf("Tsettingsform")) != nullptr; }, 30000);
    return dialog;
}

bool Checked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// Picks an entry of a drop-down list as the user does: the selection moves, the owner hears of it.
void Pick(HWND owner, int id, int position) {
    const HWND list = GetDlgItem(owner, id);
    SendMessageA(list, CB_SETCURSEL, position, 0);
    SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Channel count of an MP3 file from its first frame header (after an ID3v2 tag, if any).
int Mp3Channels(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    if (data.compare(0, 3, "ID3") == 0 && data.size() > 10) {
        at = 10 + ((data[6] & 0x7f) << 21 | (data[7] & 0x7f) << 14 | (data[8] & 0x7f) << 7 | (data[9] & 0x7f));
    }
    for (; at + 3 < data.size(); ++at) {
        if (static_cast<unsigned char>(data[at]) == 0xff && (static_cast<unsigned char>(data[at + 1]) & 0xe0) == 0xe0)
            return (static_cast<unsigned char>(data[at + 3]) >> 6) == 3 ? 1 : 2;
    }
    return 0;
}

// Closes the program's window and waits for the process to end.
void Close(const Program& program) {
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

}  // namespace

// A change in the dialog is in force at once: Mono picked on the MP3 page makes the next file
// mono without "Ok"; the close box keeps it; the registry gets it when the main window closes.
TEST(Commands, SettingsApplyAtOnceAndAreSavedAtClose) {
    const std::string out = EmptyFolder("commands\\settings");
    Settings::Remove();
    Settings::Set("output", out);
    Settings::Set("codec", 0);
    Program program;
    ASSERT_TRUE(program.Main());

    program.Command(IDM_SETTINGS);
    const HWND dialog = WaitSettings(program);
    ASSERT_TRUE(dialog);
    char caption[32] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Settings");
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 482);
    EXPECT_EQ(client.bottom, 307);
    char version[64] = "";
    GetDlgItemTextA(dialog, IDC_LABEL11, version, sizeof version);
    EXPECT_STREQ(version, "Version 2.2.2.0");

    Pick(dialog, IDC_MP3MODE, 0);  // Mono
    const bool askoverwrite = Checked(dialog, IDC_ASKOVERWRITE);
    Click(dialog, IDC_ASKOVERWRITE);
    Click(dialog, IDC_RECURSE);
    PostMessageA(dialog, WM_CLOSE, 0, 0);  // the close box: hidden, nothing undone
    ASSERT_TRUE(Wait([&] { return !IsWindowVisible(dialog); }, 10000));

    program.AddThroughDialog(TestData("clip20.flv"));
    program.Command(IDM_CONVERT);
    ASSERT_TRUE(Wait([&] { return program.Cell(0, 4) == "Done!"; }));
    EXPECT_EQ(Mp3Channels(out + "\\clip20.mp3"), 1);

    program.Command(IDM_SETTINGS);  // the same dialog again, as it was left
    ASSERT_EQ(WaitSettings(program), dialog);
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_MP3MODE, CB_GETCURSEL, 0, 0), 0);
    Close(program);
    EXPECT_EQ(Settings::Number("mp3mode"), 0u);
    EXPECT_EQ(Settings::Number("askoverwrite"), askoverwrite ? 0u : 1u);
    EXPECT_EQ(Settings::Number("recurse"), 1u);
}

// Same-folder output greys out the window's output-folder controls and turns the open-folder
// option off; a start with both stored on saves the open-folder option off.
TEST(Commands, SameFolderGreysTheOutputFolderControls) {
    Settings::Remove();
    Settings::Set("samefolder", 1);
    Settings::Set("openfolder", 1);
    Program program;
    ASSERT_TRUE(program.Main());
    const HWND main = program.Main();
    auto outputControlsEnabled = [&] {
        return std::vector<bool>{Enabled(main, IDC_SELECTPATH), Enabled(main, IDC_OPENFOLDER), Enabled(main, IDC_PATH)};
    };
    EXPECT_EQ(outputControlsEnabled(), std::vector<bool>(3, false));

    program.Command(IDM_SETTINGS);
    const HWND dialog = WaitSettings(program);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Checked(dialog, IDC_SAMEFOLDER));
    EXPECT_FALSE(Checked(dialog, IDC_OPENFOLDERBOX));
    EXPECT_FALSE(Enabled(dialog, IDC_OPENFOLDERBOX));

    Click(dialog, IDC_SAMEFOLDER);  // off: everything usable again, open-folder stays off
    EXPECT_EQ(outputControlsEnabled(), std::vector<bool>(3, true));
    EXPECT_TRUE(Enabled(dialog, IDC_OPENFOLDERBOX));
    EXPECT_FALSE(Checked(dialog, IDC_OPENFOLDERBOX));

    Click(dialog, IDC_OPENFOLDERBOX);
    EXPECT_TRUE(Checked(dialog, IDC_OPENFOLDERBOX));
    Click(dialog, IDC_SAMEFOLDER);  // on again: greyed and unticked
    EXPECT_EQ(outputControlsEnabled(), std::vector<bool>(3, false));
    EXPECT_FALSE(Checked(dialog, IDC_OPENFOLDERBOX));
    EXPECT_FALSE(Enabled(dialog, IDC_OPENFOLDERBOX));

    Close(program);
    EXPECT_EQ(Settings::Number("samefolder"), 1u);
    EXPECT_EQ(Settings::Number("openfolder"), 0u);
}

// "Encoder options" opens the dialog on the page of the chosen format, its node highlighted.
TEST(Commands, EncoderOptionsOpensThePageOfTheFormat) {
    Settings::Remove();
    Program program;
    ASSERT_TRUE(program.Main());
    struct Case { int format; const char* node; int shownControl, hiddenControl; };
    for (const Case& c : {Case{1, "WAV", IDC_WAVSRATE, IDC_MP3SRATE}, Case{2, "M4A", IDC_M4ABITRATE, IDC_WAVSRATE},
                          Case{3, "Opus", IDC_OPUSBITRATE, IDC_M4ABITRATE}, Case{4, "FLAC", IDC_FLACLEVEL, IDC_OPUSBITRATE},
                          Case{5, "Original audio", IDC_ORIGINALTEXT, IDC_FLACLEVEL},
                          Case{0, "MP3", IDC_MP3SRATE, IDC_ORIGINALTEXT}}) {
        SCOPED_TRACE(c.node);
        Pick(program.Main(), IDC_FORMATBOX, c.format);
        program.Command(IDC_BUTTON3);
        const HWND dialog = WaitSettings(program);
        ASSERT_TRUE(dialog);
        const HWND tree = GetDlgItem(dialog, IDC_NAVTREEVIEW1);
        EXPECT_EQ(program.TreeSelection(tree), c.node);
        EXPECT_TRUE(GetWindowLongA(tree, GWL_STYLE) & TVS_SHOWSELALWAYS);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, c.shownControl)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, c.hiddenControl)));
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(Wait([&] { return !IsWindowVisible(dialog); }, 10000));
    }
    Close(program);
    EXPECT_EQ(Settings::Number("codec"), 0u);
}

// Help starts hh.exe with the short form of the help file's path; without the file, the error
// display names the full path.
TEST(Commands, HelpOpensTheHelpFileByItsShortPath) {
    // The program installed in a folder whose name has blanks.
    const std::string folder = EmptyFolder("commands\\Korvella Program Files");
    for (const char* file : {"korvella.exe", "ffmpeg.exe", "MediaInfo.dll", "korvella.chm"})
        ASSERT_TRUE(CopyFileA(DistFile(file).c_str(), (folder + "\\" + file).c_str(), FALSE)) << file;
    const std::string help = folder + "\\korvella.chm";

    // The shell finds hh.exe in the system folder first: the recorder stands in for it there.
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string viewer = std::string(system) + "\\hh.exe";
    const std::string saved = TestData("commands\\hh.exe.saved");
    ASSERT_TRUE(CopyFileA(viewer.c_str(), saved.c_str(), FALSE));
    struct Restore {
        std::string viewer, saved;
        ~Restore() { CopyFileA(saved.c_str(), viewer.c_str(), FALSE); }
    } restore{viewer, saved};
    ASSERT_TRUE(CopyFileA(TestTool("launch_recorder.exe").c_str(), viewer.c_str(), FALSE));
    const std::string record = TestData("commands\\hh-launch.txt");
    DeleteFileA(record.c_str());
    SetEnvironmentVariableA("KORVELLA_LAUNCH_RECORD", record.c_str());

    const std::string exe = folder + "\\korvella.exe";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + exe + "\"";
    ASSERT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Program program(Program::Started{}, exe);
    ASSERT_TRUE(program.Main());

    program.Command(IDM_CONTENTS);
    ASSERT_TRUE(Wait([&] { return !RecordedCommandLine(record).empty(); }, 30000));
    char shortHelp[MAX_PATH] = "";
    ASSERT_TRUE(GetShortPathNameA(help.c_str(), shortHelp, MAX_PATH));
    EXPECT_EQ(std::string(shortHelp).find(' '), std::string::npos) << shortHelp;
    EXPECT_TRUE(EndsWith(RecordedCommandLine(record), std::string(" ") + shortHelp)) << RecordedCommandLine(record);

    ASSERT_TRUE(DeleteFileA(help.c_str()));
    program.Command(IDM_CONTENTS);
    const Box box = program.WaitBox();
    EXPECT_EQ(box.caption, "Korvella");
    EXPECT_EQ(box.text, "Unable to open help file " + help + ".");
    EXPECT_TRUE(box.icon);
    program.Answer(box, IDOK);
    Close(program);
}

// A Tools entry starts its companion from the folder in the companion's settings; without that
// folder the user is told and sent to the companion's page.
TEST(Commands, ToolsEntriesStartTheCompanionOrOpenItsPage) {
    constexpr char kKey[] = "Software\\Quorvane\\AudioCutter";  // the first entry's companion
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    Settings::Remove();
    {
        // The key is there, its "path" value is not: not installed.
        const std::string record = TestData("commands\\companion-page.txt");
        SchemeHandlerRecorder browser("https", record);
        Program program;  // the recorder learns the record's name from the program's environment
        ASSERT_TRUE(program.Main());
        program.Command(IDM_TOOL_FIRST);
        const Box box = program.WaitBox();
        EXPECT_EQ(box.caption, "Korvella");
        EXPECT_EQ(box.text, "Component not installed.\r\nPlease download and install it from our site.");
        program.Answer(box, IDOK);
        ASSERT_TRUE(Wait([&] { return !RecordedCommandLine(record).empty(); }, 30000));
        EXPECT_NE(RecordedCommandLine(record).find("https://www.quorvane.com/audiocutter/?ref=korvella"), std::string::npos)
            << RecordedCommandLine(record);
        Close(program);
    }
    {
        const std::string folder = EmptyFolder("commands\\Audio Cutter") + "\\";
        ASSERT_TRUE(CopyFileA(TestTool("launch_recorder.exe").c_str(), (folder + "audiocutter.exe").c_str(), FALSE));
        RegSetValueExA(key, "path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        const std::string record = TestData("commands\\companion-start.txt");
        DeleteFileA(record.c_str());
        SetEnvironmentVariableA("KORVELLA_LAUNCH_RECORD", record.c_str());
        Program program;
        ASSERT_TRUE(program.Main());
        program.Command(IDM_TOOL_FIRST);
        ASSERT_TRUE(Wait([&] { return !RecordedCommandLine(record).empty(); }, 30000));
        const std::string line = RecordedCommandLine(record);
        EXPECT_NE(line.find(folder + "audiocutter.exe"), std::string::npos) << line;
        EXPECT_TRUE(EndsWith(line, " \"\"")) << line;  // the empty argument in its quotes
        Close(program);
    }
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}

// The window's "Need more formats?" link and the about page's web-site and e-mail links.
TEST(Commands, LinksOpenTheMakersSiteAndMail) {
    Settings::Remove();
    struct Case { const char* scheme; int control; bool inSettings; const char* address; };
    const Case cases[] = {
        {"https", IDC_LABEL3, false, "\"https://www.quorvane.com/?ref=korvella\""},
        {"https", IDC_LABEL15, true, "\"https://www.quorvane.com\""},
        {"mailto", IDC_LABEL17, true, "\"mailto:support@quorvane.com\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string record = TestData("commands\\link.txt");
        SchemeHandlerRecorder handler(c.scheme, record);
        Program program;  // started after the handler's record is named in the environment
        ASSERT_TRUE(program.Main());
        HWND owner = program.Main();
        if (c.inSettings) {
            program.Command(IDM_SETTINGS);
            owner = WaitSettings(program);
            ASSERT_TRUE(owner);
        }
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(c.control, STN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(owner, c.control)));
        ASSERT_TRUE(Wait([&] { return !RecordedCommandLine(record).empty(); }, 30000));
        EXPECT_TRUE(EndsWith(RecordedCommandLine(record), c.address)) << RecordedCommandLine(record);
        Close(program);
    }
}
