#include "shellext/ContextMFactory.h"

#include "shellext/ContextM.h"
#include "shellext/module.h"
#include "shellext/registration_entries.h"

#include <cstring>
#include <exception>

namespace korvella::shellext {

const CLSID& HandlerClsid() {
    static const CLSID clsid = [] {
        CLSID id{};
        id.Data1 = kHandlerClsid.data1;
        id.Data2 = kHandlerClsid.data2;
        id.Data3 = kHandlerClsid.data3;
        std::memcpy(id.Data4, kHandlerClsid.data4, sizeof id.Data4);
        return id;
    }();
    return clsid;
}

TContextMenuFactory& TContextMenuFactory::Instance() {
    static TContextMenuFactory factory;
    return factory;
}

HRESULT TContextMenuFactory::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG TContextMenuFactory::AddRef() { return static_cast<ULONG>(++g_factoryRefs); }
ULONG TContextMenuFactory::Release() { return static_cast<ULONG>(--g_factoryRefs); }

HRESULT TContextMenuFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The handler cannot be aggregated: its interfaces would not answer for the outer object.
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
        TContextMenu* handler = new TContextMenu();
        const HRESULT result = handler->QueryInterface(iid, out);
        handler->Release();  // destroys the handler again when the interface was refused
        return result;
    } catch (const std::exception& error) {
        MessageBoxA(nullptr, error.what(), "DAX Error", MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, "Unknown error", "DAX Error", MB_OK | MB_ICONERROR);
    }
    return E_UNEXPECTED;
}

HRESULT TContextMenuFactory::LockServer(BOOL lock) {
    const HRESULT result = CoLockObjectExternal(this, lock, TRUE);
    // Counted only when the lock really changed, so a failed call cannot unbalance the count.
    if (SUCCEEDED(result)) lock ? ++g_liveObjects : --g_liveObjects;
    return result;
}

}  // namespace korvella::shellext
