/*
 * Ties the HID library's load and release to the lifetime of one ScopedHidLibrary.
 */
#include "reader/HidLibrary.h"

#include <stdexcept>

namespace reader {

ScopedHidLibrary::ScopedHidLibrary(const char* file) {
    // A second owner's destructor would release the library out from under the first.
    if (HidLibrary) {
        throw std::logic_error("the HID library is loaded already");
    }
    HidLibrary = LoadHidLibrary(file);
}

ScopedHidLibrary::~ScopedHidLibrary() {
    ReleaseHidLibrary();
}

bool ScopedHidLibrary::loaded() const {
    return HidLibrary != nullptr;
}

} // namespace reader
