#include "media/browser_frame.h"

namespace korvella::media {

TBrowserFrame* TBrowserFrame::New(HWND window) { return new TBrowserFrame(window); }

HRESULT TBrowserFrame::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow ||
        iid == IID_IOleInPlaceFrame) {
        *out = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG TBrowserFrame::AddRef() { return ++references_; }

ULONG TBrowserFrame::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT TBrowserFrame::GetWindow(HWND* out) {
    if (!out) return E_POINTER;
    *out = window_;
    return S_OK;
}
HRESULT TBrowserFrame::ContextSensitiveHelp(WINBOOL) { return E_NOTIMPL; }

// No tool bars: the control gets no border space, and needs none to be shown.
HRESULT TBrowserFrame::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
HRESULT TBrowserFrame::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
HRESULT TBrowserFrame::SetBorderSpace(LPCBORDERWIDTHS widths) {
    if (!widths || (widths->left == 0 && widths->top == 0 && widths->right == 0 && widths->bottom == 0))
        return S_OK;
    return OLE_E_INVALIDRECT;
}

HRESULT TBrowserFrame::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
    if (object) object->AddRef();
    active_.reset(object);
    return S_OK;
}

// No menus of the window's own: its three groups in a shared menu are empty.
HRESULT TBrowserFrame::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS widths) {
    if (!widths) return E_POINTER;
    widths->width[0] = widths->width[2] = widths->width[4] = 0;
    return S_OK;
}
HRESULT TBrowserFrame::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT TBrowserFrame::RemoveMenus(HMENU) { return S_OK; }
HRESULT TBrowserFrame::SetStatusText(LPCOLESTR) { return E_FAIL; }  // no status line to show it
HRESULT TBrowserFrame::EnableModeless(WINBOOL) { return S_OK; }
// The window has no accelerators of its own for the control to pass on.
HRESULT TBrowserFrame::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

}  // namespace korvella::media
