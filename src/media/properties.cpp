/*
 * Builds and runs the File Properties window. ProbeForReport reads one file's stream and tag
 * values through TMediaInfoDll, and TFileInfo shows them either as the HTML report in an embedded
 * browser control or, where the browser reports no HTML engine, as plain text in a read-only EDIT
 * child. The constructor creates the window hidden at a dpi-scaled size and tries to build the
 * view; setfilename probes a file, builds the view again when none exists, and fills it. Window
 * messages reach the object through the pointer stored with the window at WM_NCCREATE, and
 * WM_DESTROY releases the browser and clears hwnd_.
 */
#include "media/properties.h"

#include <stdexcept>

#include "media/MediaInfoDll.h"
#include "media/MyWebBrowser.h"
#include "win/dpi.h"
#include "win/text.h"

namespace korvella::media {

namespace {
constexpr char className[] = "KorvellaFileInfo";
constexpr int clientWidth = 437;  // at 96 dpi
constexpr int clientHeight = 372;
constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;

void RegisterClassOnce(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXA wc{};
    // Already registered, by an earlier TFileInfo in this instance: the existing class is kept as
    // it is.
    if (GetClassInfoExA(instance, className, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className;
    // LR_SHARED leaves the icon owned by the system, so it is never destroyed here.
    wc.hIconSm = static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCEA(32516) /* IDI_INFORMATION */, IMAGE_ICON,
                                               16, 16, LR_SHARED));
    if (!RegisterClassExA(&wc)) throw std::runtime_error("Cannot register the file properties window");
}
}  // namespace

ReportValues ProbeForReport(const std::string& path) {
    // The single-value audio fields and the tags come from stream 0; the per-track list in
    // `tracks` is what the report uses once there are two or more tracks.
    TMediaInfoDll probe(path);
    ReportValues v;
    v.videoCodec = win::WideToAnsi(probe.VideoCodec());
    v.videoBitRate = probe.VideoBitRate();
    v.audioCodec = win::WideToAnsi(probe.AudioCodec(0));
    v.audioSamplingRate = probe.AudioSamplingRate(0);
    v.audioChannels = probe.AudioChannels(0);
    v.audioBitRate = probe.AudioBitRate(0);
    v.tracks = AudioTracks(probe);
    v.title = win::WideToAnsi(probe.Title());
    v.copyright = win::WideToAnsi(probe.Copyright());
    v.genre = win::WideToAnsi(probe.Genre());
    const SourceTags tags = probe.Tags(0);
    v.artist = tags.artist;
    v.album = tags.album;
    v.albumArtist = tags.albumArtist;
    v.date = tags.date;
    v.track = tags.track;
    v.comment = tags.comment;
    return v;
}

std::string buildreport(const std::string& path) { return buildreport(path, ProbeForReport(path)); }

TFileInfo::TFileInfo(HINSTANCE instance, HWND owner) : owner_(owner) {
    // The browser control is an OLE object: this thread needs OLE (balanced in the destructor).
    oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
    RegisterClassOnce(instance, &WindowProc);
    RECT frame{0, 0, clientWidth, clientHeight};
    // The window is first made at the 96-dpi size: AdjustWindowRectEx turns the 437 by 372 client
    // area into the outer size for this style, caption and thick frame included.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    // `this` goes in as the create parameter so that WindowProc can attach the object at
    // WM_NCCREATE, before CreateWindowExA returns; hwnd_ is therefore already set during creation.
    hwnd_ = CreateWindowExA(0, className, "File Properties", style, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance, this);
    if (!hwnd_) throw std::runtime_error("Cannot create the file properties window");
    // Its dpi is known once it exists.
    dpi_ = win::DpiOf(hwnd_);
    const SIZE outer = win::OuterSizeForDpi(
        hwnd_, {win::ScaleForDpi(clientWidth, dpi_), win::ScaleForDpi(clientHeight, dpi_)}, false, dpi_);
    // SWP_NOMOVE keeps the CW_USEDEFAULT position; Show centres the window before it is first seen
    // anyway.
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    browser_ = TMyWebBrowser::New();  // all four host flags stay false
    // A failure here is not fatal: with neither a text view nor a browser object from Browser(),
    // setfilename calls CreateView again, and then the error reaches its caller.
    try {
        CreateView();
    } catch (const EBrowser&) {
        // Reported when a report is asked for: the browser is made again then.
    }
}

TFileInfo::~TFileInfo() {
    // The browser is let go before its host window is destroyed and before OLE is uninitialised;
    // the font is deleted only after DestroyWindow has taken the EDIT child that uses it.
    if (browser_) {
        browser_->Destroy();
        browser_->Release();
    }
    // hwnd_ is null once WM_DESTROY has run, for instance when the owner went first, so the window
    // is never destroyed twice.
    if (hwnd_) DestroyWindow(hwnd_);
    if (font_) DeleteObject(font_);
    if (oleStarted_) OleUninitialize();
}

// The browser, or the text view where the system has no HTML engine; any other failure leaves
// neither and is thrown.
void TFileInfo::CreateView() {
    RECT client;
    GetClientRect(hwnd_, &client);
    try {
        browser_->Create(hwnd_, client);
    } catch (const ENoHtmlEngine&) {
        // Only ENoHtmlEngine switches to text; any other EBrowser passes up to the caller.
        UseTextView();
    }
}

void TFileInfo::UseTextView() {
    // The browser is given up for good here: from then on text_ is the only view, and Layout and
    // PreTranslateMessage skip the browser.
    if (browser_) {
        browser_->Destroy();
        browser_->Release();
        browser_ = nullptr;
    }
    // Already made: a repeated call only releases the browser.
    if (text_) return;
    RECT client;
    GetClientRect(hwnd_, &client);
    // Sized to the whole client area; Layout keeps it so on every WM_SIZE.
    text_ = CreateWindowExA(0, "EDIT", "",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                            0, 0, client.right, client.bottom, hwnd_, nullptr, GetModuleHandleA(nullptr), nullptr);
    MakeFont();
}

// A fixed-pitch font keeps the values lined up under each other, as in the HTML page.
void TFileInfo::MakeFont() {
    HFONT previous = font_;
    // A negative height asks GDI for the character height rather than the cell height, scaled from
    // 12 at 96 dpi.
    font_ = CreateFontA(-win::ScaleForDpi(12, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                        "Courier New");
    SendMessageA(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    // The old font is deleted only after the control holds the new one, so the control never keeps
    // a deleted font.
    if (previous) DeleteObject(previous);
}

void TFileInfo::setfilename(const std::string& path) {
    if (!hwnd_) return;  // gone with the main window: the program is ending
    // The probe runs before the view check, so the file is read even when making the view then
    // throws.
    const ReportValues values = ProbeForReport(path);
    // No view yet because the constructor's attempt failed: it is tried again, which may throw
    // EBrowser or switch to the text view.
    if (!text_ && !browser_->Browser()) CreateView();
    if (text_) {
        SetWindowTextA(text_, buildreporttext(path, values).c_str());
        return;
    }
    writehtml(buildreport(path, values), browser_->Browser());
}

bool TFileInfo::PreTranslateMessage(MSG& msg) {
    // Esc closes the window, whichever of its parts has the keyboard.
    if (hwnd_ && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE &&
        (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd))) {
        PostMessageA(hwnd_, WM_CLOSE, 0, 0);
        return true;
    }
    // Every other message is offered to the browser control, when there is one, so the page can
    // take its own keys.
    return browser_ && browser_->TranslateKey(msg);
}

void TFileInfo::Show() {
    if (!hwnd_) return;
    // Only a hidden window is centred; a visible one stays where the user put it and is just
    // brought forward.
    if (!IsWindowVisible(hwnd_)) {
        RECT mine, over;
        GetWindowRect(hwnd_, &mine);
        // With no owner, or when its rectangle cannot be read, the work area is used instead. For
        // example, an owner spanning x 100 to 900 and a window 450 wide give left = 100 + (800 -
        // 450) / 2 = 275.
        if (!owner_ || !GetWindowRect(owner_, &over)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
        const int width = mine.right - mine.left, height = mine.bottom - mine.top;
        SetWindowPos(hwnd_, nullptr, over.left + (over.right - over.left - width) / 2,
                     over.top + (over.bottom - over.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
}

void TFileInfo::Layout() {
    RECT client;
    GetClientRect(hwnd_, &client);
    if (text_) MoveWindow(text_, 0, 0, client.right, client.bottom, TRUE);
    if (browser_) browser_->SetBounds(client);
}

LRESULT CALLBACK TFileInfo::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the create parameter; messages that come
    // before it find no pointer and go to DefWindowProcA.
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TFileInfo*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        created->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<TFileInfo*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    return self ? self->HandleMessage(message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT TFileInfo::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            ShowWindow(hwnd_, SW_HIDE);  // kept for the next report
            return 0;
        case WM_SIZE:
            Layout();
            return 0;
        case WM_DPICHANGED: {  // moved to a monitor of another dpi: the text and the window follow
            // HIWORD holds the new vertical dpi. The text font is rebuilt for it, and the window
            // takes the rectangle the system suggests in lParam.
            dpi_ = HIWORD(wParam);
            if (text_) MakeFont();
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                         suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            // Also when the owner (the main window) goes first: let go of the control now.
            if (browser_) {
                browser_->Destroy();
                browser_->Release();
                browser_ = nullptr;
            }
            // With hwnd_ null, setfilename and Show return at once and the destructor no longer
            // calls DestroyWindow; text_ went with its parent.
            hwnd_ = text_ = nullptr;
            return 0;
        default:
            return DefWindowProcA(hwnd_, message, wParam, lParam);
    }
}

}  // namespace korvella::media
