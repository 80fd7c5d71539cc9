#pragma once
// TFileInfo: the "File Properties" window. It shows the report of one file (see
// properties_report.h) in the embedded browser, or, where the system has no HTML engine, the
// same report as plain text in a read-only view. Created once, hidden; closing it only hides it.
#include <windows.h>

#include <string>

#include "media/properties_report.h"

namespace korvella::media {

class TMyWebBrowser;

// The probe's answers for path, read in the report's order.
ReportValues ProbeForReport(const std::string& path);
// The HTML report of the file at path.
std::string buildreport(const std::string& path);

class TFileInfo {
public:
    // owner: the main window, over which this window is centred.
    TFileInfo(HINSTANCE instance, HWND owner);
    ~TFileInfo();
    TFileInfo(const TFileInfo&) = delete;
    TFileInfo& operator=(const TFileInfo&) = delete;

    // Shows the report of path (replacing the last one); does not show the window. Throws
    // EBrowser when the browser cannot be made or cannot show the page (the caller's error
    // display reports it).
    void setfilename(const std::string& path);
    // Shows the window centred over its owner, or brings it to the front when visible.
    void Show();
    // For the program's message loop: key messages meant for the page go to the browser
    // control first. True when the control used the message.
    bool PreTranslateMessage(MSG& msg);

    HWND Handle() const { return hwnd_; }
    // The read-only text view, when the report is shown as plain text; null otherwise.
    HWND TextView() const { return text_; }
    TMyWebBrowser* WebBrowser() const { return browser_; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateView();
    void UseTextView();
    void Layout();
    void MakeFont();

    HWND owner_;
    HWND hwnd_ = nullptr;
    HWND text_ = nullptr;
    HFONT font_ = nullptr;
    int dpi_ = 96;  // of the window's monitor; sizes are designed at 96
    TMyWebBrowser* browser_ = nullptr;  // holds one reference
    bool oleStarted_ = false;
};

}  // namespace korvella::media
