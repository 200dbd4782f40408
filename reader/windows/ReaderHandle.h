#pragma once

#include "reader/UniqueHandle.h"
#include "reader/windows/Win32.h"

namespace reader {

// A device's file handle, closed through PlatformCalls.
struct DeviceHandleTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE device);
};

// The preparsed data of an open reader, given back through the bound HID.DLL; without
// HidD_FreePreparsedData it is only forgotten.
struct PreparsedDataTraits {
    static PHIDP_PREPARSED_DATA invalid() { return nullptr; }
    static void close(PHIDP_PREPARSED_DATA data);
};

// The open reader, owned: its file handle and its preparsed data. While a search runs, the
// handle holds the device being examined. Opened by link::open and link::openFirst, closed by
// link::close (the handle first, then the preparsed data) or when another takes its place. Each
// thread has its own: the window talks to its one reader from one thread, and veltranectl's
// write --all to each reader from a thread of its own.
extern thread_local UniqueHandle<HANDLE, DeviceHandleTraits> OwnedReaderHandle;
extern thread_local UniqueHandle<PHIDP_PREPARSED_DATA, PreparsedDataTraits> OwnedPreparsedData;

// The same, read only, by the names the link has always had: INVALID_HANDLE_VALUE and null
// when closed.
extern thread_local const HANDLE& ReaderHandle;
extern thread_local const PHIDP_PREPARSED_DATA& PreparsedData;

// The accepted reader's capabilities; read by nothing, kept with the reader.
extern thread_local HIDP_CAPS ReaderCaps;

} // namespace reader
