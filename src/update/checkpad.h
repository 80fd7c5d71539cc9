#pragma once
// TmGetNewVer: the update checker owned by the main window. CheckNewVersion downloads the
// version file on a TVInfoDownload worker; the evaluation and every message run on the thread
// that created the checker (the window's thread) while the worker waits.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "update/download.h"
#include "win/gui_handoff.h"
#include "win/handle.h"
#include "win/user_dialogs.h"

namespace korvella::update {

class TmGetNewVer;

// Called with the values read from the version file, before the comparison.
using TOnGetURLEvent =
    std::function<void(TmGetNewVer& sender, const std::string& currentVersion, const std::string& downloadURL)>;

// Caption of plain message boxes: the application title.
inline constexpr char kApplicationTitle[] = "Korvella";

class TmGetNewVer {
public:
    // owner: the window that owns the messages; dialogs shows them (not owned, must outlive this).
    TmGetNewVer(HWND owner, win::UserDialogs& dialogs);
    // Ends a running check (its download is cut off, no further message appears) and waits for it.
    ~TmGetNewVer();
    TmGetNewVer(const TmGetNewVer&) = delete;
    TmGetNewVer& operator=(const TmGetNewVer&) = delete;

    std::string URLCurrVerFile = "https://www.quorvane.com/korvella/korvella.xml";
    std::string SiteName = "www.quorvane.com";
    bool FailureDlg = true;
    bool DownloadDlg = true;
    TOnGetURLEvent OnGetURL;
    // Limits of the download, read when a check starts: for connecting and for each wait on
    // the server, and for the whole download (tests shorten the latter to see it reached).
    DWORD TimeoutMs = 15000;
    DWORD DeadlineMs = kDownloadDeadlineMs;

    // Starts one check and returns at once. While a check runs, does nothing.
    void CheckNewVersion();
    bool Checking() const;

    // For the owner's close. While the window thread runs a step of the check (one of its
    // message boxes, the evaluation), the checker must not be freed: it would wait for its
    // worker, which waits for that step. Then returns true (the owner stays open) and posts
    // WM_CLOSE to the owner when the step is over (the box answered); otherwise false.
    bool DeferClose();

private:
    friend class TVInfoDownload;

    // The evaluation step, on the window thread.
    void ProcessVersionFile();
    // Runs a step of the check on the window thread, unless the checker is going away.
    void RunOnWindow(const std::function<void()>& step);
    // Shows a message on the window thread unless the checker is going away.
    int Message(const std::string& text, const std::string& caption, UINT flags);

    HWND owner_;
    win::UserDialogs& dialogs_;
    win::GuiHandoff handoff_;
    std::string buffer_;  // the downloaded file; reused by every check
    VersionDownload download_;
    win::UniqueHandle worker_;
    std::atomic<bool> closing_{false};
    int stepsOnWindow_ = 0;       // steps the window thread is in (window thread only)
    bool closeDeferred_ = false;  // the owner asked to close meanwhile
};

}  // namespace korvella::update
