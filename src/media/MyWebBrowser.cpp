#include "media/MyWebBrowser.h"

#include <mshtml.h>
#include <oleauto.h>

#include "win/text.h"

namespace korvella::media {

namespace {
// DOCHOSTUIFLAG values the host adds.
constexpr DWORD flagNo3DBorder = 0x4;
constexpr DWORD flagScrollNo = 0x8;
constexpr DWORD flagTheme = 0x40000;
// The system's HTML engine (mshtml's document object), which the WebBrowser control loads.
constexpr CLSID clsidHTMLDocument = {0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

// Creating a class failed because it is not there at all (not registered, or its DLL missing).
bool IsMissing(HRESULT hr) {
    return hr == REGDB_E_CLASSNOTREG || hr == CLASS_E_CLASSNOTAVAILABLE ||
           hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

std::string HresultText(HRESULT hr) {
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}
}  // namespace

TMyWebBrowser* TMyWebBrowser::New() { return new TMyWebBrowser(); }

TMyWebBrowser::~TMyWebBrowser() { Destroy(); }

void TMyWebBrowser::Create(HWND parent, const RECT& rect) {
    Destroy();
    // The control cannot show a page without the system's HTML engine (Wine without Gecko
    // has none): find that out now rather than after a wait for a document that never comes.
    win::ComPtr<IUnknown> engine;
    HRESULT hr = CoCreateInstance(clsidHTMLDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, engine.put_void());
    if (IsMissing(hr)) throw ENoHtmlEngine("The HTML engine is not available (" + HresultText(hr) + ")");
    if (FAILED(hr)) throw EBrowser("The HTML engine cannot be started (" + HresultText(hr) + ")");
    engine.reset();

    win::ComPtr<IOleObject> control;
    hr = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, control.put_void());
    if (IsMissing(hr)) throw ENoHtmlEngine("The browser control is not available (" + HresultText(hr) + ")");
    if (FAILED(hr)) throw EBrowser("Cannot create the browser control (" + HresultText(hr) + ")");
    Place(parent, rect, control.get());
}

void TMyWebBrowser::Place(HWND parent, const RECT& rect, IOleObject* control) {
    Destroy();
    parent_ = parent;
    rect_ = rect;
    frame_.reset(TBrowserFrame::New(parent));
    control->AddRef();
    object_.reset(control);
    object_->SetClientSite(this);
    HRESULT hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent, &rect_);
    if (SUCCEEDED(hr)) hr = object_->QueryInterface(IID_IWebBrowser2, browser_.put_void());
    if (FAILED(hr)) {
        Destroy();
        throw EBrowser("Cannot place the browser control in its window (" + HresultText(hr) + ")");
    }
}

void TMyWebBrowser::Destroy() {
    browser_.reset();
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.reset();
    }
    if (frame_) {
        // The control may still be named as the frame's active object: let go of it here, or
        // the two would keep each other alive.
        frame_->SetActiveObject(nullptr, nullptr);
        frame_.reset();
    }
}

void TMyWebBrowser::SetBounds(const RECT& rect) {
    rect_ = rect;
    if (!object_) return;
    win::ComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.put_void())))
        inPlace->SetObjectRects(&rect_, &rect_);
}

bool TMyWebBrowser::TranslateKey(MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !frame_ || !parent_) return false;
    if (msg.hwnd != parent_ && !IsChild(parent_, msg.hwnd)) return false;
    // Held for the call: the control may name another active object (or none) meanwhile.
    IOleInPlaceActiveObject* active = frame_->ActiveObject();
    if (!active) return false;
    active->AddRef();
    const win::ComPtr<IOleInPlaceActiveObject> held(active);
    return held->TranslateAccelerator(&msg) == S_OK;
}

// IUnknown ------------------------------------------------------------------------------------

HRESULT TMyWebBrowser::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == __uuidof(IDocHostUIHandler))
        *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == __uuidof(IDocHostShowUI))
        *out = static_cast<IDocHostShowUI*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TMyWebBrowser::AddRef() { return ++references_; }

ULONG TMyWebBrowser::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// IOleClientSite -------------------------------------------------------------------------------

HRESULT TMyWebBrowser::SaveObject() { return E_NOTIMPL; }
HRESULT TMyWebBrowser::GetMoniker(DWORD, DWORD, IMoniker** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
HRESULT TMyWebBrowser::GetContainer(IOleContainer** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}
HRESULT TMyWebBrowser::ShowObject() { return S_OK; }
HRESULT TMyWebBrowser::OnShowWindow(WINBOOL) { return S_OK; }
HRESULT TMyWebBrowser::RequestNewObjectLayout() { return E_NOTIMPL; }

// IOleInPlaceSite: the control lives in parent_ at rect_; parent_ is also its frame (frame_),
// which has no menus or tool bars to share.

HRESULT TMyWebBrowser::GetWindow(HWND* out) {
    if (!out) return E_POINTER;
    *out = parent_;
    return S_OK;
}
HRESULT TMyWebBrowser::ContextSensitiveHelp(WINBOOL) { return E_NOTIMPL; }
HRESULT TMyWebBrowser::CanInPlaceActivate() { return S_OK; }
HRESULT TMyWebBrowser::OnInPlaceActivate() { return S_OK; }
HRESULT TMyWebBrowser::OnUIActivate() { return S_OK; }
HRESULT TMyWebBrowser::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                        LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (frame) *frame = nullptr;
    if (doc) *doc = nullptr;
    if (!frame || !doc || !pos || !clip || !info) return E_INVALIDARG;
    if (!frame_) return E_UNEXPECTED;  // not placed in a window yet
    // The window is both frame and document window, so there is no separate document window.
    frame_->AddRef();
    *frame = frame_.get();
    *pos = rect_;
    *clip = rect_;
    info->fMDIApp = FALSE;
    info->hwndFrame = parent_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}
HRESULT TMyWebBrowser::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT TMyWebBrowser::OnUIDeactivate(WINBOOL) { return S_OK; }
HRESULT TMyWebBrowser::OnInPlaceDeactivate() { return S_OK; }
HRESULT TMyWebBrowser::DiscardUndoState() { return E_NOTIMPL; }
HRESULT TMyWebBrowser::DeactivateAndUndo() { return E_NOTIMPL; }
HRESULT TMyWebBrowser::OnPosRectChange(LPCRECT rect) {
    if (rect) SetBounds(*rect);
    return S_OK;
}

// IDocHostUIHandler: the answers read the flags at the moment the browser asks ------------------

HRESULT TMyWebBrowser::ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*) {
    if (ContextMenuEnabled) return S_FALSE;  // the browser shows its own menu
    if (PopupMenu && point)
        TrackPopupMenu(PopupMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point->x, point->y, 0, parent_, nullptr);
    return S_OK;
}

HRESULT TMyWebBrowser::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) return E_POINTER;
    info->cbSize = 20;
    info->dwFlags |= flagTheme;  // flags the browser set already stay
    if (!Border3DEnabled) info->dwFlags |= flagNo3DBorder;
    if (!ScrollEnabled) info->dwFlags |= flagScrollNo;
    return S_OK;
}

HRESULT TMyWebBrowser::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                              IOleInPlaceUIWindow*) {
    return S_OK;
}
HRESULT TMyWebBrowser::HideUI() { return S_OK; }
HRESULT TMyWebBrowser::UpdateUI() { return S_OK; }
HRESULT TMyWebBrowser::EnableModeless(WINBOOL) { return E_NOTIMPL; }
HRESULT TMyWebBrowser::OnDocWindowActivate(WINBOOL) { return E_NOTIMPL; }
HRESULT TMyWebBrowser::OnFrameWindowActivate(WINBOOL) { return E_NOTIMPL; }
HRESULT TMyWebBrowser::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) { return E_NOTIMPL; }

HRESULT TMyWebBrowser::TranslateAccelerator(LPMSG message, const GUID*, DWORD) {
    if (AcceleratorsEnabled || !message) return S_FALSE;
    if (message->message == WM_CHAR) return S_FALSE;  // typing always reaches the page
    // Any other key message while Ctrl is held is swallowed: the browser runs no command.
    return (GetKeyState(VK_CONTROL) & 0x8000) ? S_OK : S_FALSE;
}

HRESULT TMyWebBrowser::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key) *key = nullptr;
    return E_NOTIMPL;
}
HRESULT TMyWebBrowser::GetDropTarget(IDropTarget*, IDropTarget** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
HRESULT TMyWebBrowser::GetExternal(IDispatch** out) {
    if (!out) return E_POINTER;
    *out = browser_.get();  // the control's own automation interface; no host functions
    if (*out) (*out)->AddRef();
    return S_OK;
}
HRESULT TMyWebBrowser::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
HRESULT TMyWebBrowser::FilterDataObject(IDataObject*, IDataObject** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

// IDocHostShowUI: the browser shows its own message boxes and help -----------------------------

HRESULT TMyWebBrowser::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD, LPOLESTR, DWORD, LRESULT* result) {
    if (result) *result = 0;
    return E_NOTIMPL;
}
HRESULT TMyWebBrowser::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) { return E_NOTIMPL; }

// writehtml ------------------------------------------------------------------------------------

namespace {
win::ComPtr<IDispatch> Document(IWebBrowser2* browser) {
    win::ComPtr<IDispatch> document;
    if (FAILED(browser->get_Document(document.put()))) document.reset();
    return document;
}

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw EBrowser(std::string(what) + " (" + HresultText(hr) + ")");
}

// Set while writehtml serves window messages on this thread.
thread_local bool waitingForDocument = false;

// Serves window messages until browser has a document, at most wait. False when WM_QUIT came
// meanwhile: it is posted again, so that the program's own loop still ends.
bool WaitForDocument(IWebBrowser2* browser, std::chrono::milliseconds wait, win::ComPtr<IDispatch>& document) {
    struct Waiting {
        Waiting() { waitingForDocument = true; }
        ~Waiting() { waitingForDocument = false; }
    } waiting;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!(document = Document(browser))) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw EBrowser("The browser control gave no page to write into within " + std::to_string(wait.count()) +
                           " ms");
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}
}  // namespace

bool writehtml(const std::string& report, IWebBrowser2* browser, std::chrono::milliseconds documentWait) {
    if (!browser) throw EBrowser("There is no browser control to show the page");
    // A request that arrives while an earlier one waits would write first and then be
    // overwritten by the older report: it is refused.
    if (waitingForDocument) throw EBrowser("The browser control is still opening its first page");
    // The messages served below may close the window and let go of the caller's reference.
    browser->AddRef();
    const win::ComPtr<IWebBrowser2> held(browser);
    win::ComPtr<IDispatch> document = Document(browser);
    if (!document) {
        VARIANT empty;
        VariantInit(&empty);
        BSTR blank = SysAllocString(L"about:blank");
        const HRESULT hr = browser->Navigate(blank, &empty, &empty, &empty, &empty);
        SysFreeString(blank);
        Check(hr, "The browser control cannot open an empty page");
        if (!WaitForDocument(browser, documentWait, document)) return false;
    }
    win::ComPtr<IHTMLDocument2> html;
    Check(document->QueryInterface(IID_IHTMLDocument2, html.put_void()), "The browser's page is not an HTML document");

    // One variant holding the report; the write on a closed document starts a new page.
    SAFEARRAY* pieces = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    if (!pieces) throw EBrowser("Out of memory for the page text");
    VARIANT* element = nullptr;
    HRESULT hr = SafeArrayAccessData(pieces, reinterpret_cast<void**>(&element));
    if (SUCCEEDED(hr)) {
        const std::wstring wide = win::AnsiToWide(report);
        element->vt = VT_BSTR;
        element->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        SafeArrayUnaccessData(pieces);
        hr = html->write(pieces);
    }
    SafeArrayDestroy(pieces);  // frees the string too
    Check(hr, "The page text could not be written");
    Check(html->close(), "The page could not be completed");
    return true;
}

}  // namespace korvella::media
