/*
 * Runs the update check. A worker thread downloads the version file into the checker's buffer,
 * then passes the evaluation and every message to the window thread through the handoff.
 * CheckNewVersion starts a TVInfoDownload thread whose object deletes itself; the checker keeps
 * only the thread handle. RunOnWindow counts the steps under way on the window thread so that
 * DeferClose can hold the owner's close until the last one ends. The destructor sets closing_ and
 * aborts the download before waiting, so pending steps are skipped and the worker can finish.
 */
#include "update/checkpad.h"

#include <shellapi.h>

#include <utility>
#include <vector>

#include "update/version_compare.h"
#include "update/version_file.h"
#include "update/version_resource.h"

namespace korvella::update {

// One check's worker: downloads, then hands the report to the window thread and waits for it.
// It frees itself when it ends; the checker waits for its thread before going away.
class TVInfoDownload {
public:
    TVInfoDownload(TmGetNewVer& component, std::string url, std::string& buffer, bool failureDlg, DWORD timeoutMs,
                   DWORD deadlineMs)
        : component_(component), url_(std::move(url)), buffer_(buffer), failureDlg_(failureDlg),
          timeoutMs_(timeoutMs), deadlineMs_(deadlineMs) {}

    // The object is deleted here on every path, including when Execute throws.
    static DWORD WINAPI ThreadProc(void* param) {
        auto* self = static_cast<TVInfoDownload*>(param);
        try {
            self->Execute();
        } catch (...) {
            // An error of the evaluation ends the check without a message.
        }
        delete self;
        return 0;
    }

private:
    void Execute() {
        buffer_.clear();
        // Nonzero means a failed or incomplete download; the failure callback shows its box
        // through Message, so it too runs on the window thread.
        failed_ = component_.download_.DownloadFile(
                      url_, buffer_, timeoutMs_,
                      [this] { component_.Message("Unable to download file.", kApplicationTitle, MB_OK); },
                      deadlineMs_) != 0;
        // The worker waits here until the step has run or been skipped, so this object and failed_
        // stay valid inside it.
        component_.RunOnWindow([this] {
            // With FailureDlg false a failed download is still evaluated, on whatever partial
            // buffer arrived.
            if (failed_ && failureDlg_) {
                component_.Message("Couldn't download file version information from:\r\n" + url_ + " !", "Warning",
                                   MB_ICONWARNING | MB_OK);
                return;
            }
            component_.ProcessVersionFile();
        });
    }

    TmGetNewVer& component_;
    std::string url_;
    std::string& buffer_;
    bool failureDlg_;
    DWORD timeoutMs_;
    DWORD deadlineMs_;
    bool failed_ = false;
};

TmGetNewVer::TmGetNewVer(HWND owner, win::UserDialogs& dialogs) : owner_(owner), dialogs_(dialogs) {}

TmGetNewVer::~TmGetNewVer() {
    closing_ = true;
    download_.Abort();
    // The worker may be waiting for the window thread (this one): serve it while waiting.
    if (worker_) win::WaitServingWorkers(worker_.get(), INFINITE);
}

bool TmGetNewVer::Checking() const {
    // A zero-timeout wait that times out means the thread is still running.
    return worker_ && WaitForSingleObject(worker_.get(), 0) == WAIT_TIMEOUT;
}

void TmGetNewVer::CheckNewVersion() {
    // One check at a time: two would share the buffer.
    if (Checking() || closing_) return;
    // Closes the handle of the previous, finished thread before starting another.
    worker_.reset();
    auto* thread = new TVInfoDownload(*this, URLCurrVerFile, buffer_, FailureDlg, TimeoutMs, DeadlineMs);
    HANDLE handle = CreateThread(nullptr, 0, &TVInfoDownload::ThreadProc, thread, 0, nullptr);
    // If the thread cannot be created the worker never runs, so its object is freed here and no
    // check starts.
    if (!handle) {
        delete thread;
        return;
    }
    worker_.reset(handle);
}

bool TmGetNewVer::DeferClose() {
    if (stepsOnWindow_ == 0) return false;
    closeDeferred_ = true;
    return true;
}

void TmGetNewVer::RunOnWindow(const std::function<void()>& step) {
    handoff_.Run([&] {
        // Skipped once closing, so no box appears while the checker is being destroyed.
        if (closing_) return;
        struct OnWindow {
            TmGetNewVer& checker;
            explicit OnWindow(TmGetNewVer& c) : checker(c) { ++checker.stepsOnWindow_; }
            ~OnWindow() {
                // The last step to finish posts WM_CLOSE if a close was deferred; exchange clears
                // the flag so it is posted once.
                if (--checker.stepsOnWindow_ == 0 && std::exchange(checker.closeDeferred_, false) && checker.owner_)
                    PostMessageA(checker.owner_, WM_CLOSE, 0, 0);
            }
        } onWindow(*this);
        step();
    });
}

int TmGetNewVer::Message(const std::string& text, const std::string& caption, UINT flags) {
    // Stays 0 when the step is skipped because the checker is closing.
    int answer = 0;
    RunOnWindow([&] { answer = dialogs_.Message(owner_, text, caption, flags); });
    return answer;
}

void TmGetNewVer::ProcessVersionFile() {
    std::vector<std::string> list;
    // Without the running program's own version nothing can be compared, so the check ends
    // silently.
    if (!GetVersionStrings(list) || list.empty()) return;
    const std::string current = list.front();

    const VersionFileValues values = ReadVersionFile(buffer_);
    const std::string& remote = values.version;
    const std::string& url = values.downloadUrl;
    // The event receives the remote values even when no message follows.
    if (OnGetURL) OnGetURL(*this, remote, url);

    if (IsNewerVersion(remote, current)) {
        // With DownloadDlg false a newer version is found but no prompt is shown.
        if (!DownloadDlg) return;
        const int answer = Message("There's a new version " + remote + " of this program" + "\r\n" +
                                       "avaliable at: " + SiteName + "\r\n" + "Do you wan't to download it now ?",
                                   "Confirm", MB_ICONQUESTION | MB_YESNO);
        // Only web addresses go to the shell: anything else could start a local program.
        if (answer == IDYES && IsWebAddress(url))
            ShellExecuteA(nullptr, "open", url.c_str(), "", "", SW_SHOWNORMAL);
        return;
    }
    Message("You already have the latest version " + current + " of this program", "Confirm",
            MB_ICONQUESTION | MB_OK);
}

}  // namespace korvella::update
