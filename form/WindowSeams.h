#pragma once

#include "form/Clock.h"

#include "reader/HidLibrary.h"

#include <string>

namespace form {

// What the window takes from outside, so that a test or a benchmark can stand in for it.
struct WindowSeams {
    // Where the window's pauses are counted and held.
    Clock& clock = steadyClock();
    // The HID library's file, given to the loader as it stands.
    std::string hidLibraryFile = reader::HidLibraryFile;
};

} // namespace form
