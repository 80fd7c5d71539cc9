// InvokeCommand starts a real process: a small recorder copied into a folder as korvella.exe,
// found beside the extension module or through the "Path" value of the program's settings key,
// writes down the command line and current directory it got. Serial: the tests change that
// registry value.
#include "shell_host.h"

#ifdef KORVELLA_WITH_PROGRAM
#include "support/korvella_process.h"
#endif
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace korvella::test {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Quorvane\\korvella\\Settings";

struct Launch {
    std::string commandLine, directory, show;
};

// Whether a program this process started from a file named korvella.exe (the recorder's name
// in these tests) still runs. The handler starts the program before InvokeCommand returns.
bool StartedProgramRuns() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool runs = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !runs; more = Process32NextW(snapshot, &entry))
        runs = entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, L"korvella.exe") == 0;
    CloseHandle(snapshot);
    return runs;
}

std::wstring LongPath(const std::wstring& path) {
    wchar_t buffer[4096];
    const DWORD length = GetLongPathNameW(path.c_str(), buffer, 4096);
    return length ? std::wstring(buffer, length) : path;
}

// This tree's korvella.dll loaded from a folder of its own: the extension starts a korvella.exe
// beside itself first, and the tree's bin folder holds the real program. Through this copy the
// stored folder decides.
ShellExtension& ModuleAlone() {
    static ShellExtension& extension = []() -> ShellExtension& {
        const std::wstring folder = Wide(TestData("shellext-alone"));
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(folder), ignored);
        const std::wstring dll = folder + L"\\korvella.dll";
        if (!CopyFileW(Wide(TestTool("korvella.dll")).c_str(), dll.c_str(), FALSE))
            throw std::runtime_error("korvella.dll cannot be copied to " + Utf8(folder));
        return *new ShellExtension(dll);
    }();
    return extension;
}

class InvokeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        SaveStoredPath();
        app_ = std::make_unique<TempFolder>(L"korvella app");
        clips_ = std::make_unique<TempFolder>(L"korvella clips");
        clips_->File(L"a.flv");
        clips_->File(L"b.flv");
        clips_->Folder(L"sub dir");
        InstallRecorder(app_->path() + L"\\korvella.exe");
        record_ = clips_->path() + L"\\..\\korvella-launch-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
        DeleteFileW(record_.c_str());
        SetEnvironmentVariableW(L"KORVELLA_LAUNCH_RECORD", record_.c_str());
        owner_ = CreateWindowW(L"STATIC", L"shell", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        DestroyWindow(owner_);
        DeleteFileW(record_.c_str());
        RestoreStoredPath();
        clips_.reset();
        app_.reset();
        CoUninitialize();
    }

    void InstallRecorder(const std::wstring& target) {
        ASSERT_TRUE(CopyFileW(Wide(TestTool("launch_recorder.exe")).c_str(), target.c_str(), FALSE));
    }
    void SetStoredPath(const std::wstring& folder) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"Path", REG_SZ, folder.c_str(),
                        static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    }
    void DeleteStoredPath() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"Path"); }
    void SaveStoredPath() {
        wchar_t buffer[4096];
        DWORD bytes = sizeof buffer;
        hadPath_ = RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"Path", RRF_RT_REG_SZ, nullptr, buffer, &bytes) ==
                   ERROR_SUCCESS;
        if (hadPath_) savedPath_ = buffer;
    }
    void RestoreStoredPath() { hadPath_ ? SetStoredPath(savedPath_) : DeleteStoredPath(); }

    ComPtr<IContextMenu> HandlerFor(const std::vector<std::wstring>& names) {
        ComPtr<IContextMenu> handler = ModuleAlone().NewHandler();
        EXPECT_EQ(InitializeHandler(handler.get(), ShellDataObject(clips_->path(), names).get()), S_OK);
        return handler;
    }
    HRESULT Invoke(IContextMenu* handler, UINT_PTR verb = 0, int show = SW_SHOWNORMAL) {
        CMINVOKECOMMANDINFO info{};
        info.cbSize = sizeof info;
        info.hwnd = owner_;
        info.lpVerb = reinterpret_cast<LPCSTR>(verb);
        info.nShow = show;
        return handler->InvokeCommand(&info);
    }
    // Waits until every program the handler started has ended: by then a started recorder has
    // written its record.
    static void WaitForStartedPrograms() {
        for (int i = 0; i < 1500 && StartedProgramRuns(); ++i) Sleep(20);
        EXPECT_FALSE(StartedProgramRuns()) << "a started program is still running";
    }
    // The started program's record (empty when nothing was started).
    Launch WaitForLaunch() {
        WaitForStartedPrograms();
        std::ifstream in{std::filesystem::path(record_)};
        Launch launch;
        std::getline(in, launch.commandLine);
        std::getline(in, launch.directory);
        std::getline(in, launch.show);
        return launch;
    }
    bool Launched() const {
        WaitForStartedPrograms();
        return GetFileAttributesW(record_.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::string Clip(const std::wstring& name) const { return Utf8(clips_->path() + L"\\" + name); }

    std::unique_ptr<TempFolder> app_, clips_;
    std::wstring record_;
    HWND owner_ = nullptr;
    bool hadPath_ = false;
    std::wstring savedPath_;
};

TEST_F(InvokeCommandTest, StartsKorvellaWithEverySelectedPathInTheFirstItemsFolder) {
    SetStoredPath(app_->path() + L"\\");  // stored with a trailing backslash, as korvella.exe does
    const std::wstring before = CurrentDirectory();
    ComPtr<IContextMenu> handler = HandlerFor({L"a.flv", L"b.flv", L"sub dir"});

    EXPECT_EQ(Invoke(handler.get(), 0, SW_SHOWMINNOACTIVE), S_OK);
    const Launch launch = WaitForLaunch();

    // The program folder has a blank: the program goes in by its short form, unquoted.
    const std::string arguments = " \"" + Clip(L"a.flv") + "\" \"" + Clip(L"b.flv") + "\" \"" + Clip(L"sub dir") + "\"";
    ASSERT_GT(launch.commandLine.size(), arguments.size());
    const std::string program = launch.commandLine.substr(0, launch.commandLine.size() - arguments.size());
    EXPECT_EQ(launch.commandLine.substr(program.size()), arguments);
    EXPECT_EQ(program.find_first_of(" \""), std::string::npos) << program;
    EXPECT_EQ(_wcsicmp(LongPath(Wide(program)).c_str(), (app_->path() + L"\\korvella.exe").c_str()), 0) << program;

    EXPECT_EQ(_wcsicmp(Wide(launch.directory).c_str(), clips_->path().c_str()), 0) << launch.directory;
    EXPECT_EQ(launch.show, std::to_string(SW_SHOWMINNOACTIVE));
    EXPECT_EQ(CurrentDirectory(), before);
}

TEST_F(InvokeCommandTest, AFolderFirstStartsInItsParentAndLongPathsPassWhole) {
    // A program folder without a blank is used by its full path as it is; the doubled
    // backslash from the stored trailing one is gone.
    TempFolder plainApp(L"korvella-plain");
    InstallRecorder(plainApp.path() + L"\\korvella.exe");
    SetStoredPath(plainApp.path() + L"\\");

    const std::wstring subDir = clips_->path() + L"\\sub dir";
    const std::wstring longPath = clips_->path() + L"\\" + std::wstring(300, L'd') + L"\\clip.flv";
    ComPtr<IContextMenu> handler = ModuleAlone().NewHandler();
    ASSERT_EQ(InitializeHandler(handler.get(), DropListDataObject({subDir, longPath}).get()), S_OK);

    EXPECT_EQ(Invoke(handler.get()), S_OK);
    const Launch launch = WaitForLaunch();
    EXPECT_EQ(launch.commandLine,
              Utf8(plainApp.path() + L"\\korvella.exe \"" + subDir + L"\" \"" + longPath + L"\""));
    EXPECT_EQ(_wcsicmp(Wide(launch.directory).c_str(), clips_->path().c_str()), 0) << launch.directory;
}

TEST_F(InvokeCommandTest, EachHandlerStartsWithItsOwnSelection) {
    SetStoredPath(app_->path() + L"\\");
    ComPtr<IContextMenu> first = HandlerFor({L"a.flv"});
    ComPtr<IContextMenu> second = HandlerFor({L"b.flv", L"sub dir"});
    EXPECT_EQ(Invoke(first.get()), S_OK);
    const Launch launch = WaitForLaunch();
    EXPECT_EQ(launch.commandLine.substr(launch.commandLine.find(' ')), " \"" + Clip(L"a.flv") + "\"");
}

// The program beside the extension module is started (for a module in the product's x64
// subfolder, the one above it) whatever the stored folder says: a program that moved keeps its
// menu. The stored folder is tried only when no program is beside the module, and otherwise
// nothing starts: a korvella.exe planted at the root of the selection's drive or in the
// selection's folder never runs. Each case loads a copy of this tree's korvella.dll from its own
// folder.
TEST_F(InvokeCommandTest, TheProgramBesideTheModuleIsStartedBeforeTheStoredFolder) {
    wchar_t root[] = L"C:\\korvella.exe";
    root[0] = clips_->path()[0];
    InstallRecorder(root);
    InstallRecorder(clips_->path() + L"\\korvella.exe");
    ShellExtension::Get();  // this tree's module is loaded too: the copies must load beside it

    enum class Stored { Missing, Empty, Moved, Elsewhere };  // Elsewhere: app_, which holds a program
    struct Case {
        Stored stored;
        const wchar_t* moduleIn;    // the module's folder, below the case's folder
        const wchar_t* programIn;   // where korvella.exe is, below the case's folder; null: nowhere
    };
    const Case cases[] = {
        {Stored::Missing, L"", L""},
        {Stored::Empty, L"", L""},
        {Stored::Moved, L"", L""},
        {Stored::Elsewhere, L"", L""},
        {Stored::Missing, L"x64", L""},
        {Stored::Moved, L"x64", L""},
        {Stored::Missing, L"x64", L"x64"},
        {Stored::Missing, L"", nullptr},
        {Stored::Moved, L"", nullptr},
        {Stored::Elsewhere, L"", nullptr},
        {Stored::Missing, L"bin", L""},  // only the x64 folder looks one level up
    };
    const wchar_t* const storedNames[] = {L"missing", L"empty", L"moved away", L"elsewhere"};
    const std::wstring elsewhere = app_->path() + L"\\korvella.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(std::wstring(L"module in '") + c.moduleIn + L"', program in '" +
                          (c.programIn ? c.programIn : L"<none>") + L"', stored " +
                          storedNames[static_cast<int>(c.stored)]));
        switch (c.stored) {
            case Stored::Missing: DeleteStoredPath(); break;
            case Stored::Empty: SetStoredPath(L""); break;
            case Stored::Moved: SetStoredPath(app_->path() + L"\\moved away\\"); break;
            case Stored::Elsewhere: SetStoredPath(app_->path() + L"\\"); break;
        }
        DeleteFileW(record_.c_str());
        TempFolder product(L"korvella-product");
        const std::wstring moduleFolder = *c.moduleIn ? product.Folder(c.moduleIn) : product.path();
        ASSERT_TRUE(CopyFileW(Wide(TestTool("korvella.dll")).c_str(), (moduleFolder + L"\\korvella.dll").c_str(), FALSE));
        const std::wstring beside = product.path() + (c.programIn && *c.programIn ? L"\\" + std::wstring(c.programIn) : L"") + L"\\korvella.exe";
        if (c.programIn) InstallRecorder(beside);
        std::wstring expected;  // the program that starts; empty: none
        if (c.programIn && std::wstring(c.moduleIn) != L"bin")
            expected = beside;
        else if (c.stored == Stored::Elsewhere)
            expected = elsewhere;
        {
            ShellExtension copy(moduleFolder + L"\\korvella.dll");
            ASSERT_NE(copy.module(), ShellExtension::Get().module());
            ComPtr<IContextMenu> handler = copy.NewHandler();
            ASSERT_EQ(InitializeHandler(handler.get(), ShellDataObject(clips_->path(), {L"a.flv"}).get()), S_OK);
            MessageBoxAnswerer answerer(L"Error");
            EXPECT_EQ(Invoke(handler.get()), S_OK);
            EXPECT_EQ(answerer.seen(), expected.empty());
            if (!expected.empty()) {
                const Launch launch = WaitForLaunch();
                const std::string started = launch.commandLine.substr(0, launch.commandLine.find(' '));
                EXPECT_EQ(_wcsicmp(LongPath(Wide(started)).c_str(), expected.c_str()), 0) << started;
            } else {
                EXPECT_EQ(answerer.text(), L"Error executing Korvella.");
                EXPECT_FALSE(Launched());
            }
        }
    }
    DeleteFileW(root);
}

TEST_F(InvokeCommandTest, AProgramThatIsNotThereGivesTheErrorMessageAndSucceeds) {
    SetStoredPath(app_->path() + L"\\missing\\");
    const std::wstring before = CurrentDirectory();
    ComPtr<IContextMenu> handler = HandlerFor({L"a.flv"});
    MessageBoxAnswerer answerer(L"Error");
    EXPECT_EQ(Invoke(handler.get()), S_OK);
    EXPECT_TRUE(answerer.seen());
    EXPECT_EQ(answerer.text(), L"Error executing Korvella.");
    EXPECT_EQ(answerer.owner(), owner_);
    EXPECT_EQ(answerer.directoryWhileShown(), before);  // the file manager's stays untouched
    EXPECT_FALSE(Launched());
    EXPECT_EQ(CurrentDirectory(), before);
}

// Windows takes command lines of up to 32,766 UTF-16 characters. The longest selection that
// fits starts the program; one character more says that too many items are selected, and
// nothing starts. The fillers' e-acute is one UTF-16 character but two UTF-8 bytes, so a limit
// counted in bytes would refuse the first case.
TEST_F(InvokeCommandTest, ASelectionBeyondTheCommandLineLimitSaysTooManyItems) {
    TempFolder plainApp(L"korvella-plain");
    const std::wstring program = plainApp.path() + L"\\korvella.exe";
    InstallRecorder(program);
    SetStoredPath(plainApp.path() + L"\\");
    const std::wstring base = clips_->path() + L"\\clip ";
    for (const size_t length : {size_t{32766}, size_t{32767}}) {
        SCOPED_TRACE(length);
        std::vector<std::wstring> paths{clips_->path() + L"\\a.flv"};
        size_t left = length - program.size() - (paths[0].size() + 3);
        while (left > 0) {  // each further item takes its length and 3 (blank, quotes)
            // 250 characters, unless what would be left could not hold another item.
            const size_t size = left >= 253 + base.size() + 4 ? 250 : left - 3;
            paths.push_back(base + std::wstring(size - base.size(), L'\u00e9'));
            left -= size + 3;
        }
        std::wstring line = program;
        for (const std::wstring& path : paths) line += L" \"" + path + L"\"";
        ASSERT_EQ(line.size(), length);

        DeleteFileW(record_.c_str());
        ComPtr<IContextMenu> handler = ModuleAlone().NewHandler();
        ASSERT_EQ(InitializeHandler(handler.get(), DropListDataObject(paths).get()), S_OK);
        MessageBoxAnswerer answerer(L"Error");
        EXPECT_EQ(Invoke(handler.get()), S_OK);
        if (length == 32766) {
            EXPECT_FALSE(answerer.seen()) << Utf8(answerer.text());
            // Compared by hand: GoogleTest's diff of two 60 KB texts would take hours.
            const std::wstring started = Wide(WaitForLaunch().commandLine);
            const auto [differs, _] = std::mismatch(started.begin(), started.end(), line.begin(), line.end());
            const size_t at = static_cast<size_t>(differs - started.begin());
            EXPECT_TRUE(started == line) << "length " << started.size() << ", differs at " << at << ": "
                                         << Utf8(started.substr(at > 40 ? at - 40 : 0, 80));
        } else {
            EXPECT_TRUE(answerer.seen());
            EXPECT_EQ(answerer.text(), L"Too many items are selected. Select fewer items and try again.");
            EXPECT_EQ(answerer.owner(), owner_);
            EXPECT_FALSE(Launched());
        }
    }
}

TEST_F(InvokeCommandTest, AFolderThatCannotBeEnteredStartsNothing) {
    SetStoredPath(app_->path() + L"\\");
    const std::wstring gone = clips_->Folder(L"gone");
    clips_->File(L"gone\\c.flv");
    ComPtr<IContextMenu> handler = ModuleAlone().NewHandler();
    ASSERT_EQ(InitializeHandler(handler.get(), ShellDataObject(gone, {L"c.flv"}).get()), S_OK);
    DeleteFileW((gone + L"\\c.flv").c_str());
    RemoveDirectoryW(gone.c_str());
    const std::wstring before = CurrentDirectory();

    EXPECT_EQ(Invoke(handler.get()), E_FAIL);
    ComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, error.put()), S_OK);
    BSTR description = nullptr;
    error->GetDescription(&description);
    EXPECT_STREQ(description, L"Error setting current directory");
    SysFreeString(description);
    EXPECT_EQ(CurrentDirectory(), before);
    EXPECT_FALSE(Launched());
}

TEST_F(InvokeCommandTest, RefusedCommands) {
    SetStoredPath(app_->path() + L"\\");
    ComPtr<IContextMenu> handler = HandlerFor({L"a.flv"});
    EXPECT_EQ(Invoke(handler.get(), reinterpret_cast<UINT_PTR>("open")), E_FAIL);
    EXPECT_EQ(Invoke(handler.get(), 1), E_INVALIDARG);
    EXPECT_EQ(Invoke(ModuleAlone().NewHandler().get()), E_FAIL);  // nothing selected yet
    EXPECT_FALSE(Launched());
}

#ifdef KORVELLA_WITH_PROGRAM
// The real korvella.exe of the staged product, started by the handler for the shell's own
// selection: the selected clips, or the clips a selected folder holds once it is scanned,
// become its rows. The window then closes and its process ends.
TEST_F(InvokeCommandTest, TheRealProgramListsTheSelectedClips) {
    const std::wstring clip = Wide(TestData("clip20.flv"));
    const std::wstring scanned = clips_->Folder(L"scanned");
    for (const wchar_t* name : {L"first clip.flv", L"second.flv", L"scanned\\third.flv", L"scanned\\fourth.flv"})
        ASSERT_TRUE(CopyFileW(clip.c_str(), (clips_->path() + L"\\" + name).c_str(), FALSE)) << Utf8(name);
    const struct {
        std::vector<std::wstring> selected;
        std::vector<std::string> rows;  // the name column, sorted
    } cases[] = {
        {{L"first clip.flv", L"second.flv"}, {"first clip", "second"}},
        {{L"scanned"}, {"fourth", "third"}},
    };
    const std::string exe = DistFile("korvella.exe");
    SetStoredPath(Wide(DistFile("")));  // the staged folder, with its trailing backslash
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.selected.front()));
        ComPtr<IContextMenu> handler = HandlerFor(c.selected);
        ASSERT_EQ(Invoke(handler.get()), S_OK);
        Program program(Program::Started{}, exe);
        ASSERT_TRUE(program.Main());
        std::vector<std::string> rows;
        Wait([&] {
            rows.clear();
            for (int i = 0; i < program.Rows(); ++i) rows.push_back(program.Cell(i, 0));
            std::sort(rows.begin(), rows.end());  // a scan lists in the file system's order
            return rows == c.rows;
        }, 60000);
        EXPECT_EQ(rows, c.rows);
        PostMessageA(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Exited());
    }
}

#endif

}  // namespace
}  // namespace korvella::test
