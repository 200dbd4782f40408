#pragma once

#include "reader/UniqueHandle.h"

#include <hidapi/hidapi.h>

namespace reader {

// Closes an open device through the bound library; without hid_close it is only forgotten.
struct HidDeviceTraits {
    static hid_device* invalid() { return nullptr; }
    static void close(hid_device* device);
};

// The open reader, owned: opened only by link::open, closed by link::close or when another
// takes its place.
extern UniqueHandle<hid_device*, HidDeviceTraits> OwnedReaderHandle;

// The open reader as hidapi holds it, or null.
extern hid_device* const& ReaderHandle;

} // namespace reader
