#pragma once

// The one place where the layout's pixels at 96 dpi become the window's.

#include "win32/Windows.h"

#include "form/Layout.h"

namespace win32 {

inline constexpr UINT BaseDpi = 96;

inline int scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(BaseDpi));
}

inline RECT scaled(const form::Rect& rect, UINT dpi) {
    const int left = scaled(rect.left, dpi);
    const int top = scaled(rect.top, dpi);
    return {left, top, left + scaled(rect.width, dpi), top + scaled(rect.height, dpi)};
}

} // namespace win32
