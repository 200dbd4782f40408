#pragma once

// What the window's tests share: the window made in this process, on a clock on which no time
// passes but in holds, and the log read back as lines.

#include "win32/MainWindow.h"
#include "win32/WideText.h"

#include "form/Clock.h"
#include "form/WindowSeams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// Every hold is recorded, and ends at once.
class HoldRecorder final : public form::Clock {
public:
    std::vector<std::chrono::milliseconds> holds;

    TimePoint now() override { return now_; }
    void holdUntil(TimePoint end) override {
        holds.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(end - now_));
        now_ = end;
    }

private:
    TimePoint now_{};
};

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

// The log's lines, as the log edit holds them.
inline std::vector<std::string> logLines(const win32::MainWindow& window) {
    const std::string text = windowTextUtf8(window.control("Memo1"));
    std::vector<std::string> lines;
    std::size_t start = 0;
    if (text.empty()) {
        return lines;
    }
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}
