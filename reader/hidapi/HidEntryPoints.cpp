/*
 * Defines the process-wide hidapi function table, every entry starting null.
 */
#include "reader/hidapi/HidEntryPoints.h"

namespace reader {

HidFunctionTable HidEntryPoints;

} // namespace reader
