// Holds a DLL mapped as an image, as the file manager holds the shell extension: the file can
// then be renamed but not deleted or replaced. A 64-bit DLL in this 32-bit process is mapped as
// an image resource, which pins the file the same way.
//   dll_holder.exe <dll> <event name>   sets the event once the DLL is held, then waits to be ended
#include <windows.h>
#include <shellapi.h>

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) return 2;
    HMODULE held = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!held) return 1;
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (!ready) return 1;
    SetEvent(ready);
    Sleep(INFINITE);
}
