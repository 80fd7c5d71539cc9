#pragma once
// Tmainform: the main window. It holds the conversion list `files` (its rows: list_rows.h), takes
// files in (dialog, drops, command line, folder scans: mainform_intake.cpp), runs the batch through
// its batch controller (batch_controller.h) and saves its size and column widths into the settings
// when it closes. Its layout and dpi handling are in mainform_layout.cpp.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "update/checkpad.h"
#include "win/gui_handoff.h"
#include "win/handle.h"
#include "win/user_dialogs.h"
#include "window/batch_controller.h"
#include "window/folder_scan.h"
#include "window/list_rows.h"
#include "window/row_probes.h"

namespace korvella::media {
class TFileInfo;
}
namespace korvella::settings {
class Tsettingsform;
}

namespace korvella::window {

// Application title: caption of plain message boxes and of the error display.
inline constexpr char kApplicationTitle[] = "Korvella";

struct MainformSetup {
    HINSTANCE instance = nullptr;
    win::UserDialogs* dialogs = nullptr;  // not owned; must outlive the window
    std::string programFolder;       // with its trailing separator; ffmpeg.exe lies here
    bool quitOnClose = true;         // end the message loop when the window is destroyed
    std::vector<std::string> arguments;  // the command line after the program's name
    std::function<void(const std::string&)> report;  // the console's lines of each batch, if any
};

class Tmainform {
public:
    // Creates the window (FormCreate runs inside) and shows it.
    explicit Tmainform(const MainformSetup& setup);
    ~Tmainform();
    Tmainform(const Tmainform&) = delete;
    Tmainform& operator=(const Tmainform&) = delete;

    HWND Handle() const { return hwnd_; }
    // Shortcuts and keyboard navigation of the window; true when the message was used up.
    bool PreTranslateMessage(MSG& msg);
    // Repaints and serves pending messages, so long intakes keep the window usable.
    void ProcessMessages();

    // The conversion list and its intake. A file becomes a row at once (name, path, "Ready");
    // its probe runs in the background and fills in Format and Duration when it answers.
    void addfile(const std::string& path);
    void AddFiles();
    void WMDropFiles(HDROP drop);
    void delete_();  // the Delete command ("delete" is a C++ keyword)
    void Clear();
    void filesDragDrop(int targetRow);  // moves the selected row onto targetRow
    // Shows the selected row's properties in FileInfo; nothing when no row is selected.
    void FileProperties1Click();
    // The row menu's "Audio track" entries for a row (none while its probe has not answered), and
    // the choice of the selected row's track, which its conversions use from then on.
    std::vector<std::string> AudioTrackEntries(int row) const;
    void ChooseAudioTrack(int track);
    media::TFileInfo* FileInfo = nullptr;  // the properties window; made by the program entry, not owned

    // Folder scanning: folders wait in `folderlist`; a scan thread walks them (folder_scan.h)
    // and hands the .flv files it finds to this window's thread, which adds them as rows.
    void AddFolder1Click();
    void processfolder();
    void onterminate();
    bool scanning() const { return scanning_; }

    // An automated run that found nothing to convert ends the process with this exit code
    // (the window's close handling does not run, so no settings are saved). With "/EXIT" an
    // automated run closes the window when its batch is over: exit code 0 when every row ended
    // "Done!", 2 otherwise, 3 when there was no output folder.
    bool Ended() const { return ended_; }
    int ExitCode() const { return exitCode_; }

    // Commands of the window that are not part of the list, the scan or the batch.
    void settingsbuttonClick();
    void Button3Click();     // Encoder options
    void selectpathClick();  // Browse
    void openfolderClick();
    void formatboxChange();
    void Label3Click();      // "Need more formats?"
    void Contents1Click();   // Help
    void Exit1Click();
    settings::Tsettingsform& SettingsForm() { return *settingsform_; }

    // The batch (window/batch_controller.h).
    void Convert() {
        batch_->Convert();
        if (batch_->converting()) batchStarted_ = true;
    }
    void Cancel();  // Stop: the batch and a folder scan

    // Window lifecycle.
    bool FormCloseQuery();
    void FormClose();

    // State, read by the window's other commands and by tests.
    bool busy() const { return scanning_ || converting(); }
    bool converting() const { return batch_ && batch_->converting(); }
    void SetScanning(bool scanning) { scanning_ = scanning; }
    bool scanstop = false;
    bool automate = false;
    std::vector<std::string> folderlist;
    const std::string& VersionText() const { return versionText_; }

    int RowCount() const { return rows_->Count(); }
    std::string RowText(int row, int column) const { return rows_->Text(row, column); }
    std::string RowDetails(int row) const { return rows_->Text(row, kDetailsColumn); }
    int SelectedRow() const { return rows_->Selected(); }
    int RowProgress(int row) const { return rows_->Progress(row); }  // drawn in its Status cell; -1: none
    int Progress() const;
    std::string StatusText() const;  // the status bar under the list
    // Until a batch has run, the status bar shows how many rows the list has ("12 files").
    void ShowRowCount();
    const BatchController& Batch() const { return *batch_; }
    update::TmGetNewVer& Updater() { return *updater_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

    void FormCreate();
    void Teardown();
    // Layout and dpi (mainform_layout.cpp).
    void CreateToolBar();
    void RecordAnchors();
    void CreateColumns();
    void ApplySavedSize();
    void LayoutControls();
    SIZE MinimumTrackSize() const;
    void MakeLinkFont();
    void OnDpiChanged(int dpi, const RECT& suggested);

    void OnCommand(int id);
    void FillToolsMenu();
    INT_PTR OnNotify(const NMHDR& header);
    void ShowListMenu(int x, int y);
    void FillAudioTrackMenu(HMENU list);
    void ShowError(const std::string& message);

    // The automated run.
    void AutomatedContinuation();
    void BatchEnded(const BatchCounts& counts);
    void CloseWithExitCode(int code);

    // Intake (mainform_intake.cpp). Appends a row for each path not listed yet, in order, and starts
    // their probes.
    void ReadCommandLine();
    // Files found by a scan keep the scanned folder they were found under (one of `scanned`).
    void AddRows(const std::vector<std::string>& paths, const std::vector<std::string>* scanned = nullptr);
    void ScanFound(const std::vector<std::string>& files);
    void RemoveRow(int row);

    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

    HWND hwnd_ = nullptr;
    HINSTANCE instance_;
    win::UserDialogs& dialogs_;
    std::string programFolder_;
    bool quitOnClose_;
    std::string versionText_;
    HACCEL accelerators_ = nullptr;
    HIMAGELIST toolImages_ = nullptr;
    HFONT linkFont_ = nullptr;
    HFONT dialogFont_ = nullptr;  // the template's font again, made when the dpi changes
    int dpi_ = 96;                // of the window's monitor; sizes are designed at 96
    std::unique_ptr<ListRows> rows_;
    std::unique_ptr<RowProbes> probes_;
    std::unique_ptr<BatchController> batch_;
    std::unique_ptr<settings::Tsettingsform> settingsform_;
    std::unique_ptr<update::TmGetNewVer> updater_;
    std::vector<std::string> arguments_;
    win::GuiHandoff handoff_;  // the scan's and the probes' way onto this window's thread

    // Layout: the controls' places in the template's client area.
    struct Anchor { int id; RECT rect; };
    std::vector<Anchor> anchors_;
    SIZE templateClient_{};

    // Intake.
    bool dragging_ = false;
    bool batchStarted_ = false;  // a batch has run: the status bar says what it came to

    // Scan.
    bool scanning_ = false;
    std::unique_ptr<FolderScan> scan_;
    unsigned scanNumber_ = 0;      // which scan the events arriving belong to
    size_t handed_ = 0;            // entries of folderlist handed to the running scan
    bool closing_ = false;         // the window is being destroyed: a scan's end starts nothing
    bool ended_ = false;
    int exitCode_ = 0;
    std::function<void(const std::string&)> report_;
    bool exitWhenDone_ = false;     // "/EXIT" with "/AUTOMATE"
    bool automatedBatch_ = false;   // the running batch is the automated run's

    // Start-up.
    std::exception_ptr createFailure_;            // what ended FormCreate, rethrown by the constructor
    std::vector<std::string> settingsProblems_;   // shown after an automated run has started
    static constexpr UINT kShowSettingsProblems = WM_APP + 20;
    bool automatedBatchStarted_ = false;          // the exit-code-1 end no longer applies
};

}  // namespace korvella::window
