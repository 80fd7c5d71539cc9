#pragma once
// Screen resolution of a window. Sizes in this program are designed at 96 dpi and scaled with
// ScaleForDpi. The per-monitor functions came with Windows 10 (1607); on older systems (7, 8)
// they are missing and the system-wide LOGPIXELSY answers.
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <string>

namespace korvella::win {

inline constexpr int kDesignDpi = 96;

inline int SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

inline int DpiOf(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

// A length designed at 96 dpi, at `dpi`; and back.
inline int ScaleForDpi(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }
inline int UnscaleForDpi(int value, int dpi) { return MulDiv(value, kDesignDpi, dpi); }

// The outer size of a window whose client area is `client`, at `dpi` (AdjustWindowRectExForDpi
// where the system has it, so the frame matches the window's monitor).
inline SIZE OuterSizeForDpi(HWND window, SIZE client, bool menu, int dpi) {
    RECT outer{0, 0, client.cx, client.cy};
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE));
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    if (!adjustForDpi || !adjustForDpi(&outer, style, menu, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&outer, style, menu, exStyle);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// The largest of `sizes` (ascending, the first designed for 96 dpi) that fits the design size
// at `dpi`: images are only ever shown at a size they were drawn at, so they stay crisp.
inline int ImageSizeForDpi(std::initializer_list<int> sizes, int dpi) {
    const int wanted = ScaleForDpi(*sizes.begin(), dpi);
    int chosen = *sizes.begin();
    for (int size : sizes)
        if (size <= wanted) chosen = size;
    return chosen;
}

// An image list from the bitmap resource `<name><size>` (images size x size side by side,
// magenta transparent).
inline HIMAGELIST LoadImageStrip(HINSTANCE instance, const char* name, int size, int count) {
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, count, 0);
    const std::string resource = name + std::to_string(size);
    const auto strip = static_cast<HBITMAP>(LoadImageA(instance, resource.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (strip) {
        ImageList_AddMasked(list, strip, RGB(255, 0, 255));
        DeleteObject(strip);
    }
    return list;
}

// The dialogs' design font, Tahoma 8, at `dpi`.
inline HFONT CreateDialogFont(int dpi) {
    LOGFONTA font{};
    font.lfHeight = -MulDiv(8, dpi, 72);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyA(font.lfFaceName, "Tahoma");
    return CreateFontIndirectA(&font);
}

// After a change of dpi: the dialog and its children take the design font at the new dpi
// (returned; `previous`, the font made at the last change, is deleted), and every child keeps its
// place and size relative to the dialog.
inline HFONT RefontDialogForDpi(HWND dialog, int oldDpi, int newDpi, HFONT previous) {
    HFONT font = CreateDialogFont(newDpi);
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetWindowPos(child, nullptr, MulDiv(r.left, newDpi, oldDpi), MulDiv(r.top, newDpi, oldDpi),
                     MulDiv(r.right - r.left, newDpi, oldDpi), MulDiv(r.bottom - r.top, newDpi, oldDpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (previous) DeleteObject(previous);
    InvalidateRect(dialog, nullptr, TRUE);
    return font;
}

}  // namespace korvella::win
