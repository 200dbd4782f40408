#include "win32/MainWindow.h"
#include "win32/WideText.h"

#include "form/Texts.h"

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    win32::initCommonControls();
    try {
        win32::MainWindow window;
        window.created();
        ShowWindow(window.handle(), show);
        return win32::runMessageLoop(window.handle());
    } catch (const std::exception& error) {
        const std::wstring text = win32::wide(error.what());
        const std::wstring caption = win32::wide(form::text::WindowCaption);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }
    return 1;
}
