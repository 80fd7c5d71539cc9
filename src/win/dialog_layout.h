#pragma once
// Dialog templates are laid out in dialog units of Tahoma 8 at 96 dpi (6 x 13 pixel base units),
// and the windows made from them have sizes designed in pixels at 96 dpi. Where the template's
// font measures differently (Wine's own Tahoma is wider), the controls would no longer fit those
// sizes; this places them, and sizes the dialog's client area, as the design font would at the
// dialog's dpi (9 x 19.5 pixels at 144 dpi).
#include <windows.h>

#include "win/dpi.h"

namespace korvella::win {

inline void PlaceControlsInDesignUnits(HWND dialog) {
    RECT unit = {0, 0, 4, 8};  // one average character
    MapDialogRect(dialog, &unit);
    const int dpi = DpiOf(dialog);
    if (unit.right <= 0 || unit.bottom <= 0 ||
        (unit.right * kDesignDpi == 6 * dpi && unit.bottom * kDesignDpi == 13 * dpi))
        return;
    // design is the unit at 96 dpi; actual the measured one at the dialog's dpi.
    auto scale = [dpi](LONG value, int design, LONG actual) { return MulDiv(value, design * dpi, actual * kDesignDpi); };
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        const int x = scale(r.left, 6, unit.right), y = scale(r.top, 13, unit.bottom);
        // A drop-down list's window height includes its list, which GetWindowRect leaves out.
        char className[16] = "";
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "ComboBox") == 0) {
            RECT dropped;
            if (SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)))
                r.bottom = r.top + (dropped.bottom - dropped.top);
        }
        const int width = scale(r.right - r.left, 6, unit.right), height = scale(r.bottom - r.top, 13, unit.bottom);
        SetWindowPos(child, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT client;
    GetClientRect(dialog, &client);
    RECT outer = {0, 0, scale(client.right, 6, unit.right), scale(client.bottom, 13, unit.bottom)};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE)), GetMenu(dialog) != nullptr,
                       static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace korvella::win
