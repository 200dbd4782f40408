#pragma once

// Owners of the Windows handles the window takes: each is let go once, when its owner goes.

#include "win32/Windows.h"

#include <memory>
#include <type_traits>

namespace win32 {

struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// Fonts, brushes and regions alike.
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using RegionHandle = std::unique_ptr<std::remove_pointer_t<HRGN>, GdiObjectDeleter>;

// A window's device context, from GetDC, with a font selected into it for as long as it lives.
class WindowDC {
public:
    explicit WindowDC(HWND window, HFONT font = nullptr)
        : window_(window)
        , dc_(GetDC(window))
        , oldFont_(font ? SelectObject(dc_, font) : nullptr) {}
    ~WindowDC() {
        if (oldFont_) {
            SelectObject(dc_, oldFont_);
        }
        ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ oldFont_;
};

} // namespace win32
