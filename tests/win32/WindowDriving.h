#pragma once

// Driving the window made in this process as the program's message loop would, for its tests and
// its benchmark: texts read back, messages handled.

#include "win32/WideText.h"
#include "win32/Windows.h"

#include <string>
#include <vector>

inline std::string windowTextUtf8(HWND window) {
    return win32::utf8(win32::windowText(window));
}

// The lines of a multi-line edit as it holds them, "\r\n" between them; none when it is empty.
inline std::vector<std::string> editLines(HWND edit) {
    const std::string text = windowTextUtf8(edit);
    std::vector<std::string> lines;
    if (text.empty()) {
        return lines;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Presses a button, as a click on it would.
inline void click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
}

// Handles what is waiting, as the message loop would between two events.
inline void pumpMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
