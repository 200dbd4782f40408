#pragma once

#include <hidapi/hidapi.h>

namespace reader {

// The open reader as hidapi holds it, or null. Opened only by link::open, closed by
// link::close.
extern hid_device* ReaderHandle;

} // namespace reader
