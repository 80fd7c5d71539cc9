#pragma once
// The class factory of the one class korvella.dll serves, and that class's identifier.
#include <windows.h>
#include <unknwn.h>

namespace korvella::shellext {

// {9851930A-411E-4D40-94DD-23FA3A84E57D}
const CLSID& HandlerClsid();

// Creates a new TContextMenu for every request. One factory lives as long as the module; its
// reference count only tells DllCanUnloadNow whether someone still holds it.
class TContextMenuFactory final : public IClassFactory {
public:
    static TContextMenuFactory& Instance();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    TContextMenuFactory() = default;
};

}  // namespace korvella::shellext
