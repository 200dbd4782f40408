#pragma once

#include "win32/Handles.h"

#include "form/Layout.h"

namespace win32 {

// The window's two fonts at one DPI: each role's family, or the nearest of its kind that the
// system has (the font mapper's choice by family and pitch).
class WindowFonts {
public:
    explicit WindowFonts(UINT dpi);

    HFONT of(form::FontRole role) const;

private:
    FontHandle window_;
    FontHandle settingsEdit_;
};

} // namespace win32
