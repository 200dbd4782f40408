#pragma once

#include "reader/ReaderProtocol.h"

#include <hidapi/hidapi.h>

namespace reader {

// The open reader, or null. Closed at start; opened only by FindReader.
extern hid_device* ReaderHandle;

// Searches the present HID interfaces in enumeration order and opens the first reader.
// Called only while no reader is open. Every other device is left closed.
void FindReader();

// Closes the reader if one is open; with nothing open it does nothing.
void CloseReader();

} // namespace reader
