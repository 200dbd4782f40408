#pragma once

// What the window's tests share: the window made in this process, on a clock on which no time
// passes but in holds, and the log read back as lines.

#include "WindowDriving.h"

#include "win32/MainWindow.h"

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

// The log's lines, as the log edit holds them.
inline std::vector<std::string> logLines(const win32::MainWindow& window) {
    return editLines(window.control("Memo1"));
}
