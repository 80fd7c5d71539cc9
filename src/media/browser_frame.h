#pragma once
// TBrowserFrame: the in-place frame that the browser host hands to the WebBrowser control
// (IOleInPlaceSite::GetWindowContext). The properties window has no menus, tool bars or status
// line to share, so those requests are answered as such; what the frame keeps is the control's
// active object, which the control names on activation and which must see the key messages
// meant for the page (Tab, arrows, Ctrl+C).
#include <windows.h>
#include <oleidl.h>

#include <atomic>

#include "win/com_ptr.h"

namespace korvella::media {

class TBrowserFrame final : public IOleInPlaceFrame {
public:
    // A frame for window; the caller holds the one reference.
    static TBrowserFrame* New(HWND window);

    // The object the control last named through SetActiveObject; null when none is active.
    IOleInPlaceActiveObject* ActiveObject() const { return active_.get(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL) override;

    // IOleInPlaceUIWindow
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override;
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override;
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override;

    // IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override;
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override;
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override;

private:
    explicit TBrowserFrame(HWND window) : window_(window) {}
    ~TBrowserFrame() = default;

    std::atomic<ULONG> references_{1};
    HWND window_;
    win::ComPtr<IOleInPlaceActiveObject> active_;
};

}  // namespace korvella::media
