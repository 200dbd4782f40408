#pragma once

#include "reader/windows/Win32.h"

namespace reader {

// The open reader: its file handle (INVALID_HANDLE_VALUE when closed) and its preparsed data
// (null when closed). While a search runs, the handle holds the device being examined. Opened by
// link::open and link::openFirst, closed by link::close.
extern HANDLE ReaderHandle;
extern PHIDP_PREPARSED_DATA PreparsedData;

// The accepted reader's capabilities; read by nothing, kept with the reader.
extern HIDP_CAPS ReaderCaps;

} // namespace reader
