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
// takes its place. Each thread has its own (hidapi's hidraw backend serves different devices
// from different threads): the window talks to its one reader from one thread, and
// veltranectl's write --all to each reader from a thread of its own.
extern thread_local UniqueHandle<hid_device*, HidDeviceTraits> OwnedReaderHandle;

// The open reader as hidapi holds it, or null.
extern thread_local hid_device* const& ReaderHandle;

} // namespace reader
