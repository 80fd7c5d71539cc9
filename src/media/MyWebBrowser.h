#pragma once
// TMyWebBrowser: the system's WebBrowser control placed in a window, with this object as its
// client site. The browser asks its site (IDocHostUIHandler, IDocHostShowUI) how to look and
// what to do with context menus and shortcuts; the answers follow four flags, all false unless
// set: no context menu, Ctrl shortcuts swallowed, no 3-D border, no scroll bars. As the
// control's container it also gives the control a frame (TBrowserFrame) and passes it the key
// messages meant for the page.
#include <windows.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

#include "media/browser_frame.h"
#include "win/com_ptr.h"

namespace korvella::media {

// The browser could not be created or could not be made to show a page.
class EBrowser : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system has no HTML engine (Wine without Gecko): no page can ever be shown here.
class ENoHtmlEngine : public EBrowser {
public:
    using EBrowser::EBrowser;
};

class TMyWebBrowser final : public IOleClientSite,
                            public IOleInPlaceSite,
                            public IDocHostUIHandler,
                            public IDocHostShowUI {
public:
    // A site without a control yet; the caller holds the one reference (Release to free).
    static TMyWebBrowser* New();

    // Creates the WebBrowser control as a child of parent, filling rect. Throws ENoHtmlEngine
    // when the system has no HTML engine, EBrowser when the control cannot be created or placed.
    void Create(HWND parent, const RECT& rect);
    // Places control (a WebBrowser control made by the caller) in parent at rect, with this
    // object as its site, and activates it there. Throws EBrowser when the control refuses.
    void Place(HWND parent, const RECT& rect, IOleObject* control);
    // Lets go of the control (before the parent window is destroyed).
    void Destroy();
    void SetBounds(const RECT& rect);
    IWebBrowser2* Browser() const { return browser_.get(); }

    // Offers a key message for a window inside the parent to the control's active object, as
    // a container must (Tab, arrows and Ctrl+C in the page; the host flags then apply through
    // TranslateAccelerator below). True when the control used the message.
    bool TranslateKey(MSG& msg);

    bool ContextMenuEnabled = false;
    bool AcceleratorsEnabled = false;
    bool Border3DEnabled = false;
    bool ScrollEnabled = false;
    HMENU PopupMenu = nullptr;  // shown instead of the browser's menu; not owned

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
    HRESULT STDMETHODCALLTYPE OnShowWindow(WINBOOL) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

    // IOleWindow, IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL) override;
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                               LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(WINBOOL) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override;

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* target, IDispatch* object) override;
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                     IOleInPlaceUIWindow*) override;
    HRESULT STDMETHODCALLTYPE HideUI() override;
    HRESULT STDMETHODCALLTYPE UpdateUI() override;
    HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL) override;
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(WINBOOL) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(WINBOOL) override;
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message, const GUID* group, DWORD command) override;
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** out) override;
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override;

    // IDocHostShowUI
    HRESULT STDMETHODCALLTYPE ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD, LPOLESTR, DWORD, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) override;

private:
    TMyWebBrowser() = default;
    ~TMyWebBrowser();

    std::atomic<ULONG> references_{1};
    HWND parent_ = nullptr;
    RECT rect_{};
    win::ComPtr<IOleObject> object_;
    win::ComPtr<IWebBrowser2> browser_;
    win::ComPtr<TBrowserFrame> frame_;  // the parent as the control's in-place frame
};

// Replaces the page shown in browser by report (8-bit text in the process's ANSI code page).
// Loads "about:blank" first when the browser has no document yet, and waits for it while
// processing window messages, at most documentWait, holding its own reference to browser.
// Returns false, having written nothing, when the program is ending: WM_QUIT came during
// that wait (it is posted again for the program's own loop). Throws EBrowser with the reason
// when the document does not come, lacks IHTMLDocument2, or refuses the write or close, and
// when called again on this thread during that wait (by a message the wait dispatched).
bool writehtml(const std::string& report, IWebBrowser2* browser,
               std::chrono::milliseconds documentWait = std::chrono::seconds(10));

}  // namespace korvella::media
