#pragma once

// Driving the window made in this process as the program's message loop would, for its tests and
// its benchmark: texts read back, messages handled.

#include "win32/WideText.h"
#include "win32/Windows.h"

#include <string>

inline std::string windowTextUtf8(HWND window) {
    return win32::utf8(win32::windowText(window));
}

// Handles what is waiting, as the message loop would between two events.
inline void pumpMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
