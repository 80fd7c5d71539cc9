#pragma once
// The main window in-process, for the tests of the window and of its batch: a fresh window per
// test with known settings, a folder of its own for sources and outputs, and a script that
// answers the window's message boxes and file dialogs and remembers what was asked.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/file_types.h"
#include "support/test_folders.h"
#include "support/test_paths.h"
#include "win/gui_handoff.h"
#include "win/user_dialogs.h"
#include "window/mainform.h"

namespace korvella::test {

using window::Tmainform;
using window::MainformSetup;
using win::UserDialogs;
using window::kStatusColumn;
using window::kFileColumn;
using settings::cfg;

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
    std::function<void()> duringSave;                // runs while the save dialog is open (may throw)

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
        if (duringSave) duringSave();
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

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        cfg.jobs = 1;  // one row after the other unless a test asks for more
        cfg.continueonerror = false;
        cfg.mp3copy = false;
        cfg.tags = false;  // rows start without waiting for their probe, with the command lines as specified
        cfg.filetypes = settings::kDefaultFileTypes;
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
    // Until every row's probe has answered (its Duration is filled in).
    bool WaitProbed() {
        return WaitFor([&] {
            for (int i = 0; i < form_->RowCount(); ++i)
                if (form_->RowText(i, window::kDurationColumn).empty()) return false;
            return true;
        });
    }
    void Command(int id) { SendMessageA(form_->Handle(), WM_COMMAND, id, 0); }

    std::string dir_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<Tmainform> form_;
};

using Strings = std::vector<std::string>;

}  // namespace korvella::test
