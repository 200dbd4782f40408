#pragma once

#include "win32/FormControls.h"
#include "win32/Handles.h"

#include "form/SettingsBinding.h"
#include "form/WindowFlow.h"
#include "form/WindowSeams.h"
#include "form/WindowView.h"

#include <cstddef>
#include <string_view>

namespace win32 {

// The main window as Win32 shows it: every control of form/'s layout, and form::WindowFlow
// behind its buttons. Made hidden; the program binds the HID library (created()) and then shows
// it. Closing it ends the message loop.
class MainWindow final : private form::WindowView, private form::SettingsControls {
public:
    explicit MainWindow(const form::WindowSeams& seams = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The window's create event: the HID library is loaded, or the information box says why not.
    void created();

    HWND handle() const { return window_.get(); }
    HWND control(std::size_t row) const { return controls_[row]; }
    HWND control(std::string_view name) const;
    UINT dpi() const { return dpi_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void clicked(std::size_t row);
    void changeDpi(UINT dpi, const RECT& suggested);
    void keepRadioTabStops(std::size_t row);

    // The view that the flow drives.
    void appendLogLine(std::string_view line) override;
    void clearLog() override;
    void focusLog() override;
    void showProgress() override;
    void stepProgress() override;
    void hideProgress() override;
    void showSettings(const config::Settings& settings) override;
    config::Settings readSettings() override;
    void showInformation(std::string_view title, std::string_view text) override;

    // The bound controls.
    bool checked(std::size_t row) const override;
    void setChecked(std::size_t row, bool checked) override;
    int selectedIndex(std::size_t row) const override;
    void select(std::size_t row, int index) override;
    std::u16string text(std::size_t row) const override;
    void setText(std::size_t row, std::u16string_view text) override;

    WindowHandle window_;
    UINT dpi_;
    FormControls controls_;
    HWND const log_;
    HWND const progress_;
    // The control that had the focus when the window was last left, given it back on return.
    HWND focus_ = nullptr;
    form::WindowFlow flow_;
};

// The error box, over owner (or none): the window's caption, the message and one OK button.
void showError(HWND owner, std::string_view message);

// Registers the common controls the window is made of, once per process, before it is made.
void initCommonControls();

// Runs the message loop, with the dialog keys (Tab, Alt with a letter) for window, until the
// loop is told to quit; returns the exit code.
int runMessageLoop(HWND window);

} // namespace win32
