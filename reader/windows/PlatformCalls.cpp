/*
 * Defines the one process-wide system-call table, which starts with the system's own functions.
 */
#include "reader/windows/PlatformCalls.h"

namespace reader {

PlatformCallTable PlatformCalls;

} // namespace reader
