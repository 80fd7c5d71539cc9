#pragma once
// Registers a window class for dialog-template windows under their own class name (the CLASS
// statement of a DIALOGEX template), so other programs and tests can find them by it.
#include <windows.h>

namespace korvella::win {

// Registers `name` once per module; icon may be null. Windows of the class behave like
// ordinary dialogs (DefDlgProc).
inline void RegisterDialogClass(HINSTANCE instance, const char* name, HICON icon, HICON smallIcon) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(instance, name, &wc)) return;
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

}  // namespace korvella::win
