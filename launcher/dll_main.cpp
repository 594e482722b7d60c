#include <windows.h>

// Loading and unloading do nothing beyond the static objects' own
// construction and destruction (the instance lock), and never fail.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
