#pragma once
// One korvella.exe running as its own process, driven from a test as a user would: its main
// window and dialogs found by class, commands posted, list rows read across the process
// boundary. Shared by the end-to-end tests of the program and of the shell extension.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_paths.h"
#include "win/gui_handoff.h"
#include "window/command_ids.h"

namespace korvella::test {

constexpr int kFilenameBox = 0x47c;  // cmb13: the file name field of the common file dialogs
constexpr int kMessageText = 0xffff;
constexpr int kMessageIcon = 0x440;  // stc1: the icon of a message box

// Pumps this thread's messages until the condition holds or the guard runs out.
inline bool Wait(const std::function<bool()>& pred, DWORD guardMs = 120000) {
    return korvella::win::PumpUntil(pred, guardMs);
}

struct Box {
    HWND hwnd = nullptr;
    std::string caption, text;
    HICON icon = nullptr;
};

// One running korvella.exe.
class Program {
public:
    // Starts the program (the staged one unless told which) with the arguments (as they follow
    // the program's name) in the folder; waits for its window unless told not to.
    explicit Program(const std::string& arguments = "", const std::string& folder = "", bool waitForWindow = true,
                     const std::string& exe = DistFile("korvella.exe")) {
        std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        EXPECT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder.empty() ? nullptr : folder.c_str(), &si, &pi_));
        if (waitForWindow) Wait([&] { return (main_ = FindWindowOf("Tmainform")) != nullptr; });
    }
    // Takes up a korvella.exe someone else started (the shell extension): waits for a visible
    // main window of a process running that program file, other than this one.
    struct Started {};
    Program(Started, const std::string& exe) {
        Wait([&] { return (main_ = FindStartedWindow(exe)) != nullptr; }, 60000);
        if (!main_) return;
        GetWindowThreadProcessId(main_, &pi_.dwProcessId);
        pi_.hProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pi_.dwProcessId);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (!pi_.hProcess) return;
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi_.hProcess, 1);
            WaitForSingleObject(pi_.hProcess, 10000);
        }
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }

    HWND Main() const { return main_; }
    HWND List() const { return GetDlgItem(main_, IDC_FILES); }
    void Command(int id) const { PostMessageA(main_, WM_COMMAND, id, 0); }
    bool Exited(DWORD guardMs = 30000) const { return WaitForSingleObject(pi_.hProcess, guardMs) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }

    // A visible top-level window of this process with the class name, or null.
    HWND FindWindowOf(const char* className) const {
        Search s{pi_.dwProcessId, className, nullptr};
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }

    // Waits for a dialog or message box of this process.
    // `limitMs`: longer for a box that waits on something slow, such as an update check (a TLS
    // handshake under Wine on a busy machine takes many seconds).
    Box WaitBox(DWORD limitMs = 30000) const {
        Box box;
        Wait([&] { return (box.hwnd = FindWindowOf("#32770")) != nullptr; }, limitMs);
        if (!box.hwnd) return box;
        char text[1024] = "";
        GetWindowTextA(box.hwnd, text, sizeof text);
        box.caption = text;
        text[0] = 0;
        GetDlgItemTextA(box.hwnd, kMessageText, text, sizeof text);
        box.text = text;
        box.icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box.hwnd, kMessageIcon, STM_GETICON, 0, 0));
        return box;
    }
    void Answer(const Box& box, int button) const {
        PostMessageA(box.hwnd, WM_COMMAND, button, 0);
        Wait([&] { return !IsWindow(box.hwnd); }, 10000);
    }

    // Adds one file through the open dialog, typing its full name.
    void AddThroughDialog(const std::string& path) const {
        const int before = Rows();
        Command(IDM_ADDFILES);
        const Box dialog = WaitBox();
        ASSERT_TRUE(dialog.hwnd);
        SetDlgItemTextA(dialog.hwnd, kFilenameBox, path.c_str());
        PostMessageA(dialog.hwnd, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(Wait([&] { return Rows() == before + 1; }, 30000)) << path;
    }

    int Rows() const { return static_cast<int>(SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0)); }

    // Sends a message whose lParam points to a record (a RECT, an LVITEMA): messages the system
    // does not carry across processes get a copy lent in the program's memory.
    template <class Record>
    LRESULT SendWithRecord(HWND window, UINT message, WPARAM wp, const Record& record) const {
        void* remote = VirtualAllocEx(pi_.hProcess, nullptr, sizeof record, MEM_COMMIT, PAGE_READWRITE);
        WriteProcessMemory(pi_.hProcess, remote, &record, sizeof record, nullptr);
        const LRESULT result = SendMessageA(window, message, wp, reinterpret_cast<LPARAM>(remote));
        VirtualFreeEx(pi_.hProcess, remote, 0, MEM_RELEASE);
        return result;
    }

    // Selects and focuses one row of the list alone, as a click does (the list keeps several
    // selected rows).
    void Select(int row) const {
        LVITEMA none{};
        none.stateMask = LVIS_SELECTED;
        SendWithRecord(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), none);
        LVITEMA item{};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendWithRecord(List(), LVM_SETITEMSTATE, row, item);
    }

    // The text of one cell, read through memory lent in the program's process.
    std::string Cell(int row, int column) const {
        LVITEMA item{};
        item.iSubItem = column;
        return RemoteText(List(), LVM_GETITEMTEXTA, row, item);
    }
    // The text of the selected node of a tree view in the program.
    std::string TreeSelection(HWND tree) const {
        const LPARAM node = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
        if (!node) return {};
        TVITEMA item{};
        item.mask = TVIF_TEXT;
        item.hItem = reinterpret_cast<HTREEITEM>(node);
        return RemoteText(tree, TVM_GETITEMA, 0, item);
    }

    // The texts of one column, every row, read through one piece of lent memory.
    std::vector<std::string> Column(int column) const {
        constexpr size_t kText = 1024;
        char* remote = static_cast<char*>(
            VirtualAllocEx(pi_.hProcess, nullptr, sizeof(LVITEMA) + kText, MEM_COMMIT, PAGE_READWRITE));
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = remote + sizeof item;
        item.cchTextMax = kText;
        WriteProcessMemory(pi_.hProcess, remote, &item, sizeof item, nullptr);
        std::vector<std::string> texts;
        for (int row = 0, rows = Rows(); row < rows; ++row) {
            const auto length = SendMessageA(List(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote));
            std::string text(static_cast<size_t>(std::max<LRESULT>(0, std::min<LRESULT>(length, kText - 1))), '\0');
            ReadProcessMemory(pi_.hProcess, remote + sizeof item, text.data(), text.size(), nullptr);
            texts.push_back(text);
        }
        VirtualFreeEx(pi_.hProcess, remote, 0, MEM_RELEASE);
        return texts;
    }

    std::vector<std::string> Statuses() const {
        std::vector<std::string> s;
        for (int i = 0; i < Rows(); ++i) s.push_back(Cell(i, 4));
        return s;
    }

private:
    // Asks a control of the program for a text through an item record (LVITEMA, TVITEMA): the
    // record and the text's buffer live in the program's memory while the control fills them.
    template <class ItemRecord>
    std::string RemoteText(HWND control, UINT message, WPARAM wp, ItemRecord item) const {
        constexpr size_t kText = 1024;
        char* remote = static_cast<char*>(
            VirtualAllocEx(pi_.hProcess, nullptr, sizeof item + kText, MEM_COMMIT, PAGE_READWRITE));
        item.pszText = remote + sizeof item;
        item.cchTextMax = kText;
        WriteProcessMemory(pi_.hProcess, remote, &item, sizeof item, nullptr);
        SendMessageA(control, message, wp, reinterpret_cast<LPARAM>(remote));
        char text[kText] = "";
        ReadProcessMemory(pi_.hProcess, remote + sizeof item, text, kText - 1, nullptr);
        VirtualFreeEx(pi_.hProcess, remote, 0, MEM_RELEASE);
        return text;
    }

    static std::string LongName(const std::string& path) {
        char buffer[MAX_PATH * 4];
        const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
        return length && length < sizeof buffer ? std::string(buffer, length) : path;
    }
    struct Started_ { std::string exe; HWND hwnd; };
    static BOOL CALLBACK VisitStarted(HWND w, LPARAM lp) {
        auto* f = reinterpret_cast<Started_*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (pid == GetCurrentProcessId() || !IsWindowVisible(w) || lstrcmpA(cls, "Tmainform") != 0) return TRUE;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        char image[MAX_PATH * 4] = "";
        DWORD size = sizeof image;
        const bool named = process && QueryFullProcessImageNameA(process, 0, image, &size);
        if (process) CloseHandle(process);
        if (named && lstrcmpiA(LongName(image).c_str(), f->exe.c_str()) == 0) {
            f->hwnd = w;
            return FALSE;
        }
        return TRUE;
    }
    static HWND FindStartedWindow(const std::string& exe) {
        Started_ found{LongName(exe), nullptr};
        EnumWindows(VisitStarted, reinterpret_cast<LPARAM>(&found));
        return found.hwnd;
    }

    struct Search { DWORD pid; const char* cls; HWND found; };
    static BOOL CALLBACK Visit(HWND w, LPARAM lp) {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (pid == s->pid && IsWindowVisible(w) && lstrcmpA(cls, s->cls) == 0) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    }

    PROCESS_INFORMATION pi_{};
    HWND main_ = nullptr;
};

}  // namespace korvella::test
