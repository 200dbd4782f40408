#pragma once

#include "config/Settings.h"

#include <string_view>

namespace form {

// What the window's flow (WindowFlow) asks of a front end: its log, its progress bar, its bound
// controls and its one dialog. Every call comes on the window's one thread, inside the event
// handler that started it; texts are UTF-8.
class WindowView {
public:
    virtual ~WindowView() = default;

    // Appends a line at the end of the log and scrolls it into view.
    virtual void appendLogLine(std::string_view line) = 0;
    // Empties the log.
    virtual void clearLog() = 0;
    // Gives the log the keyboard focus.
    virtual void focusLog() = 0;

    // The progress bar at 0, shown and painted at once: the window handles no events while a
    // transfer runs.
    virtual void showProgress() = 0;
    // The bar ProgressStep further, painted at once.
    virtual void stepProgress() = 0;
    // The bar back at 0, and hidden.
    virtual void hideProgress() = 0;

    // The bound controls, through form::showSettings and form::readSettings.
    virtual void showSettings(const config::Settings& settings) = 0;
    virtual config::Settings readSettings() = 0;

    // The modal information box: information icon, the title, the text and one OK button.
    // Returns once the operator has dismissed it.
    virtual void showInformation(std::string_view title, std::string_view text) = 0;
};

} // namespace form
