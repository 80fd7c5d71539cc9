// Module entry points of korvella.dll, the in-process context-menu extension.
#include "shellext/module.h"

#include "shellext/ContextMFactory.h"
#include "shellext/registration.h"

namespace korvella::shellext {

std::atomic<long> g_liveObjects{0};
std::atomic<long> g_factoryRefs{0};

namespace {
// Set in DllMain on process attach; the module path and the bitmap resource are both looked up
// through it.
HINSTANCE g_module = nullptr;

// Deletes the bitmap when the function-local static is destroyed at unload; a null handle from a
// failed load is skipped.
struct BitmapOwner {
    HBITMAP bitmap;
    ~BitmapOwner() {
        if (bitmap) DeleteObject(bitmap);
    }
};
}  // namespace

HINSTANCE ModuleInstance() { return g_module; }

std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // The return value is the copied length, and a value equal to the buffer size means the
        // path was cut off: 260 in a 260 buffer grows it to 520 for another try.
        const DWORD length = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut off: try again with room for a long path
    }
}

// The static is made once, so a failed load keeps returning null and is not retried.
HBITMAP MenuBitmap() {
    // A DIB section keeps the resource's 24 bits per pixel whatever the screen depth.
    static const BitmapOwner owner{static_cast<HBITMAP>(
        LoadImageW(g_module, L"contexticon", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))};
    return owner.bitmap;
}

}  // namespace korvella::shellext

using namespace korvella::shellext;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        // Thread attach and detach notifications are not needed, so they are turned off.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the handler class is served; any other CLSID leaves *out null.
    if (!IsEqualCLSID(clsid, HandlerClsid())) return CLASS_E_CLASSNOTAVAILABLE;
    return TContextMenuFactory::Instance().QueryInterface(iid, out);
}

// S_OK lets the shell unload the DLL, which happens only when neither objects nor factory
// references remain.
STDAPI DllCanUnloadNow() { return g_liveObjects == 0 && g_factoryRefs == 0 ? S_OK : S_FALSE; }

// No exception may leave a COM export, so any throw from ApplyRegistration becomes E_FAIL.
STDAPI DllRegisterServer() {
    try {
        ApplyRegistration(true);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

STDAPI DllUnregisterServer() {
    try {
        ApplyRegistration(false);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}
