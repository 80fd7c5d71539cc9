#pragma once
// Module-wide state of korvella.dll: its instance handle, the two counters that decide
// whether the shell may unload it, and the menu entry's bitmap.
#include <windows.h>

#include <atomic>
#include <string>

namespace korvella::shellext {

HINSTANCE ModuleInstance();

// The full path of korvella.dll as loaded, at any length; empty when it cannot be read.
std::wstring ModuleFileName();

// Live handler objects plus outstanding LockServer locks.
extern std::atomic<long> g_liveObjects;
// References held on the class factory.
extern std::atomic<long> g_factoryRefs;

// The 16 x 16 image beside the menu entry, from the bitmap resource "contexticon". Loaded on
// first use rather than in DllMain (no GDI work under the loader lock); freed at unload.
HBITMAP MenuBitmap();

}  // namespace korvella::shellext
