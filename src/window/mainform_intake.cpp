#include "window/mainform.h"

// The main window's intake: rows from the open dialog, drops, folder scans and the command line.
#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "settings/config.h"
#include "settings/file_types.h"
#include "win/dropped_files.h"
#include "win/file_attributes.h"
#include "win/file_paths.h"
#include "window/command_ids.h"
#include "window/batch_options.h"
#include "window/command_line.h"
#include "window/list_text.h"

namespace korvella::window {

using settings::cfg;
using win::DirectoryExists;
using win::FullPath;

namespace {

// The taken types first, then Flash Video alone, then every file.
std::string OpenFilter(const settings::FileTypes& types) {
    return "Video and audio files|" + types.Pattern() + "|Flash Video files (*.flv)|*.flv|All files (*.*)|*.*";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows from the open dialog and from drops

void Tmainform::addfile(const std::string& path) { AddRows({path}); }

void Tmainform::AddRows(const std::vector<std::string>& paths, const std::vector<std::string>* scanned) {
    std::vector<RowTexts> rows;
    std::unordered_set<std::string> taken;  // a path twice in one intake is one row
    for (const std::string& path : paths) {
        if (rows_->Contains(path) || !taken.insert(path).second) continue;  // already listed
        rows.push_back({FileCaption(path), "", path, "", "Ready"});
    }
    if (rows.empty()) return;
    std::vector<std::string> added;
    added.reserve(rows.size());
    for (const RowTexts& row : rows) added.push_back(row[kPathColumn]);
    const std::vector<uint32_t> ids = rows_->Add(std::move(rows));
    for (size_t i = 0; i < ids.size(); ++i) {
        if (scanned) rows_->SetRoot(ids[i], ScanRoot(*scanned, added[i]));
        probes_->Probe(ids[i], added[i]);
    }
    // The last row added is the one selected (and the one the keyboard goes on from).
    ListView_SetItemState(Item(IDC_FILES), -1, 0, LVIS_SELECTED);
    ListView_SetItemState(Item(IDC_FILES), rows_->Count() - 1, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    ShowRowCount();
}

void Tmainform::AddFiles() {
    const std::vector<std::string> names = dialogs_.OpenFiles(hwnd_, OpenFilter(settings::FileTypes(cfg.filetypes)), cfg.recent);
    if (names.empty()) return;
    cfg.recent = FolderPart(names.front());
    AddRows(names);  // no extension test on this path
    for (const std::string& name : names)
        if (DirectoryExists(name)) folderlist.push_back(name);
    processfolder();
}

void Tmainform::WMDropFiles(HDROP drop) {
    // Released however the intake ends.
    struct Release { HDROP h; ~Release() { DragFinish(h); } } release{drop};
    const settings::FileTypes types(cfg.filetypes);
    std::vector<std::string> files;
    for (const std::string& path : win::DroppedPaths(drop)) {
        if (types.Takes(path)) files.push_back(path);
        if (DirectoryExists(path)) folderlist.push_back(path);
    }
    AddRows(files);
    processfolder();
}

// ---------------------------------------------------------------------------------------------
// Folder scanning

void Tmainform::AddFolder1Click() {
    const auto folder = dialogs_.PickFolder(hwnd_, "");
    if (!folder) return;
    folderlist.push_back(*folder);
    processfolder();
}

void Tmainform::processfolder() {
    if (folderlist.empty()) {
        if (automate) AutomatedContinuation();
        return;
    }
    // Folders queued while a scan runs are taken up by that scan: one walk over the queue at a
    // time. Those it can no longer take (it has passed its last folder) are scanned next.
    if (scanning_) {
        while (handed_ < folderlist.size() && scan_->Queue(folderlist[handed_])) ++handed_;
        return;
    }
    scanning_ = true;
    scanstop = false;
    handed_ = folderlist.size();
    // Events of an earlier scan that was stopped never arrive; the number makes sure of it. The
    // walk starts once the command that queued the folders is back in the message loop (at start,
    // once the program's windows are all made).
    const unsigned number = ++scanNumber_;
    auto current = [this, number] { return scanning_ && number == scanNumber_; };
    try {
        scan_ = std::make_unique<FolderScan>(
            handoff_, folderlist, cfg.recurse, settings::FileTypes(cfg.filetypes),
            FolderScan::Events{[this, current](std::vector<std::string> files) {
                                   if (current()) ScanFound(files);
                               },
                               [this, current] {
                                   if (current()) onterminate();
                               }});
    } catch (const std::exception&) {
        scanning_ = false;
        throw std::runtime_error("Cannot start the folder scan");
    }
    handoff_.Post([this, current] {
        if (!current()) return;
        try {
            scan_->Start();
        } catch (const std::exception&) {
            ShowError("Cannot start the folder scan");
            onterminate();
        }
    });
}

void Tmainform::ScanFound(const std::vector<std::string>& files) {
    try {
        AddRows(files, &folderlist);
    } catch (const std::exception&) {
        dialogs_.Message(hwnd_, "Could not add file: " + files.front(), "Error!", MB_ICONERROR | MB_OK);
    }
}

void Tmainform::onterminate() {
    // Folders queued after the walk had passed its last folder are scanned next; the rest of the
    // queue is done.
    folderlist.erase(folderlist.begin(), folderlist.begin() + std::min(handed_, folderlist.size()));
    handed_ = 0;
    scanning_ = false;
    if (closing_) return;
    try {
        if (!folderlist.empty() && !scanstop) {
            processfolder();
            return;
        }
        folderlist.clear();
        if (automate) AutomatedContinuation();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// The command line

void Tmainform::ReadCommandLine() {
    const settings::FileTypes types(cfg.filetypes);
    std::vector<std::string> files;
    for (const std::string& argument : arguments_) {
        // Full paths: a relative one would name another file once a dialog changed the
        // current folder.
        const std::string path = argument.empty() ? argument : FullPath(argument);
        if (types.Takes(argument)) files.push_back(path);
        if (DirectoryExists(argument)) folderlist.push_back(path);
    }
    AddRows(files);
    if (!arguments_.empty() && IsAutomateSwitch(arguments_.front())) automate = true;
    processfolder();
}

}  // namespace korvella::window
