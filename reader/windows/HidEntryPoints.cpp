/*
 * Defines the one process-wide table of HID.DLL entry points, each starting null;
 * ReleaseHidLibrary resets it to that state.
 */
#include "reader/windows/HidEntryPoints.h"

namespace reader {

HidFunctionTable HidEntryPoints;

} // namespace reader
