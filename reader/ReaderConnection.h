#pragma once

#include <hidapi/hidapi.h>

namespace reader {

// The reader's identity: vendor 0x0801, product 1, 2, 3, 9 or 14.
bool isReaderIdentity(unsigned short vendorId, unsigned short productId);

// The open reader, or null. Closed at start; opened only by FindReader.
extern hid_device* ReaderHandle;

// Searches the present HID interfaces in enumeration order and opens the first reader.
// Called only while no reader is open. Every other device is left closed.
void FindReader();

// Closes the reader if one is open; with nothing open it does nothing.
void CloseReader();

} // namespace reader
