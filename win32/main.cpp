/*
 * Creates and shows the main window and runs its message loop; any std::exception is shown as an
 * error, and the program returns 1.
 */
#include "win32/MainWindow.h"

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    win32::initCommonControls();
    try {
        win32::MainWindow window;
        window.created();
        ShowWindow(window.handle(), show);
        return win32::runMessageLoop(window.handle());
    } catch (const std::exception& error) {
        win32::showError(nullptr, error.what());
    }
    return 1;
}
