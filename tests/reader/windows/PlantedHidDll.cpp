// A HID.DLL of the tests' own, built beside the test program: a plain load by name would take
// it before the system's; the link must not.

#include <windows.h>

extern "C" __declspec(dllexport) void WINAPI HidD_GetHidGuid(GUID* guid) {
    *guid = GUID{};
}
