#pragma once

// Driving the window made in this process as the program's message loop would, for its tests and
// its benchmark: the common controls set up, texts read back, messages handled.

#include "win32/WideText.h"
#include "win32/Windows.h"

#include <string>

inline void initCommonControls() {
    const INITCOMMONCONTROLSEX controls{
        sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

inline std::wstring windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::string windowTextUtf8(HWND window) {
    return win32::utf8(windowText(window));
}

// Handles what is waiting, as the message loop would between two events.
inline void pumpMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
