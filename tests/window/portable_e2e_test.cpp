// End-to-end: the real korvella.exe in a portable folder, whose korvella.ini holds the settings
// instead of the registry: it converts with them, saves them into the file at close and writes
// nothing under the registry key; a damaged file starts with defaults where needed and says so;
// a save cut off or refused leaves the old file whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "settings/settings_ids.h"

using korvella::test::Box;
using korvella::test::DistFile;
using korvella::test::EmptyFolder;
using korvella::test::Exists;
using korvella::test::kSettingsKey;
using korvella::test::Program;
using korvella::test::Settings;
using korvella::test::TestData;

namespace {

std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
void Write(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

bool SettingsKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The program with what it needs beside it, a clip to convert and an output folder, and the
// settings file holding `ini` (the output folder put in for "%OUT%").
struct PortableFolder {
    std::string folder = EmptyFolder("e2e\\portable"), out = EmptyFolder("e2e\\portable-out");
    std::string exe = folder + "\\korvella.exe", ini = folder + "\\korvella.ini", clip = folder + "\\clip.flv";
    explicit PortableFolder(std::string settings) {
        for (const char* file : {"korvella.exe", "korvella-probe.exe", "ffmpeg.exe", "MediaInfo.dll"})
            EXPECT_TRUE(CopyFileA(DistFile(file).c_str(), (folder + "\\" + file).c_str(), FALSE)) << file;
        EXPECT_TRUE(CopyFileA(TestData("clip20.flv").c_str(), clip.c_str(), FALSE));
        for (size_t at; (at = settings.find("%OUT%")) != std::string::npos;) settings.replace(at, 5, out);
        Write(ini, settings);
        Settings::Remove();
    }
    ~PortableFolder() { DeleteFileA((folder + "\\korvella.ini.new").c_str()); }
};

}  // namespace

TEST(PortableSettings, ConvertsWithTheFileAndSavesIntoItNotTheRegistry) {
    PortableFolder portable("; kept across upgrades\r\n[Settings]\r\noutput=%OUT%\r\ncodec=1\r\njobs=1\r\n");
    Program program("/AUTOMATE \"" + portable.clip + "\" /EXIT", "", false, portable.exe);
    ASSERT_TRUE(program.Exited(120000));
    EXPECT_EQ(program.ExitCode(), 0u);
    EXPECT_TRUE(Exists(portable.out + "\\clip.wav"));  // codec 1 from the file: WAV

    const std::string saved = Read(portable.ini);
    EXPECT_EQ(saved.rfind("; kept across upgrades\r\n[Settings]\r\noutput=" + portable.out + "\r\ncodec=1\r\njobs=1\r\n", 0),
              0u)
        << saved;
    for (const char* line : {"\r\nwidth=", "\r\ncol0=130\r\n", "\r\nmp3bitrate=5\r\n", "\r\naskoverwrite=1\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    EXPECT_FALSE(SettingsKeyExists());
    EXPECT_FALSE(Exists(portable.ini + ".new"));
}

TEST(PortableSettings, ADamagedFileStartsWithDefaultsWhereNeededAndSaysWhy) {
    // A wrong type, a number beyond 32 bits, an index beyond its list, a line cut off.
    PortableFolder portable("[Settings]\r\noutput=%OUT%\r\nwidth=wide\r\nheight=99999999999\r\ncodec=9\r\nmp3mo");
    Program program("", "", false, portable.exe);
    std::vector<std::string> said;
    for (int i = 0; i < 3; ++i) {
        const Box box = program.WaitBox();
        ASSERT_TRUE(box.hwnd) << "message " << i;
        said.push_back(box.text);
        program.Answer(box, IDOK);
    }
    EXPECT_EQ(said, (std::vector<std::string>{"Unreadable line 6 in korvella.ini: 'mp3mo'",
                                              "Invalid data type for 'width'", "Invalid data type for 'height'"}));
    ASSERT_TRUE(korvella::test::Wait([&] { return (program.FindWindowOf("Tmainform")) != nullptr; }));
    const HWND main = program.FindWindowOf("Tmainform");
    // The output folder came from the file, the format fell back to MP3.
    char text[MAX_PATH * 2] = "";
    GetDlgItemTextA(main, IDC_PATH, text, sizeof text);
    EXPECT_EQ(std::string(text), portable.out);
    EXPECT_EQ(SendDlgItemMessageA(main, IDC_FORMATBOX, CB_GETCURSEL, 0, 0), 0);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Exited());
    const std::string saved = Read(portable.ini);
    EXPECT_EQ(saved.find("mp3mo\r"), std::string::npos);
    EXPECT_NE(saved.find("\r\ncodec=0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nmp3mode=1\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("width=wide"), std::string::npos) << saved;
    EXPECT_FALSE(SettingsKeyExists());
}

TEST(PortableSettings, ASaveCutOffOrRefusedLeavesTheOldFileWhole) {
    const std::string old = "[Settings]\r\noutput=%OUT%\r\ncodec=1\r\njobs=1\r\n";
    {
        // What a save cut off halfway leaves: the old file and the start of the new one beside it.
        PortableFolder portable(old);
        Write(portable.ini + ".new", "[Settings]\r\noutput=C:\\nowhere\r\ncod");
        Program program("/AUTOMATE \"" + portable.clip + "\" /EXIT", "", false, portable.exe);
        ASSERT_TRUE(program.Exited(120000));  // no problem to click away
        EXPECT_EQ(program.ExitCode(), 0u);
        EXPECT_TRUE(Exists(portable.out + "\\clip.wav"));  // the old file's settings
        EXPECT_NE(Read(portable.ini).find("\r\nwidth="), std::string::npos);
        EXPECT_FALSE(Exists(portable.ini + ".new"));
    }
    {
        // The new file cannot be made (another program holds its name): the old stays as it was.
        PortableFolder portable(old);
        const std::string before = Read(portable.ini);
        const HANDLE held = CreateFileA((portable.ini + ".new").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        Program program("", "", true, portable.exe);
        ASSERT_TRUE(program.Main());
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        const Box box = program.WaitBox();
        EXPECT_EQ(box.text, "Failed to save the settings in " + portable.ini + ".");
        program.Answer(box, IDOK);
        ASSERT_TRUE(program.Exited());
        CloseHandle(held);
        EXPECT_EQ(Read(portable.ini), before);
        EXPECT_FALSE(SettingsKeyExists());
    }
}

// The General page's check box adds the context menu for this user, and takes it away again.
TEST(PortableSettings, TheMenuCheckBoxRegistersForThisUserOnly) {
    PortableFolder portable("[Settings]\r\noutput=%OUT%\r\n");
    const std::string x64 = portable.folder + "\\x64";
    CreateDirectoryA(x64.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(DistFile("korvella.dll").c_str(), (portable.folder + "\\korvella.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(DistFile("x64\\korvella.dll").c_str(), (x64 + "\\korvella.dll").c_str(), FALSE));
    const char* handlerKey = "Software\\Classes\\*\\shellex\\ContextMenuHandlers\\korvella";
    auto registered = [&] {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, handlerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    };
    Program(" /UNREGISTER", "", false, portable.exe).Exited();
    ASSERT_FALSE(registered());

    Program program("", "", true, portable.exe);
    program.Command(IDM_SETTINGS);
    HWND settings = nullptr;
    ASSERT_TRUE(korvella::test::Wait([&] { return (settings = program.FindWindowOf("Tsettingsform")) != nullptr; }));
    const HWND box = GetDlgItem(settings, IDC_SHELLMENU);
    ASSERT_TRUE(box);
    EXPECT_TRUE(IsWindowEnabled(box));
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    PostMessageA(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(korvella::test::Wait([&] { return registered() && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    PostMessageA(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(korvella::test::Wait([&] { return !registered() && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
}

// The installed program (no settings file) shows the machine-wide entry in the same box; a user
// who may change it (Wine's is an administrator) switches it through each build's regsvr32.
TEST(PortableSettings, InstalledTheMenuCheckBoxShowsAndSwitchesTheMachineWideEntry) {
    PortableFolder installed("");
    DeleteFileA(installed.ini.c_str());
    const std::string x64 = installed.folder + "\\x64";
    CreateDirectoryA(x64.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(DistFile("korvella.dll").c_str(), (installed.folder + "\\korvella.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(DistFile("x64\\korvella.dll").c_str(), (x64 + "\\korvella.dll").c_str(), FALSE));
    auto exists = [](HKEY root, const char* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    };
    auto machine = [&] { return exists(HKEY_LOCAL_MACHINE, "Software\\Classes\\*\\shellex\\ContextMenuHandlers\\korvella"); };
    ASSERT_FALSE(machine());

    Program program("", "", true, installed.exe);
    program.Command(IDM_SETTINGS);
    HWND settings = nullptr;
    ASSERT_TRUE(korvella::test::Wait([&] { return (settings = program.FindWindowOf("Tsettingsform")) != nullptr; }));
    const HWND box = GetDlgItem(settings, IDC_SHELLMENU);
    EXPECT_TRUE(IsWindowEnabled(box));
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    PostMessageA(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(korvella::test::Wait([&] { return machine() && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    PostMessageA(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(korvella::test::Wait([&] { return !machine() && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
    Settings::Remove();
}
