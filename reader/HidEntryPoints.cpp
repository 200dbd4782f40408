#include "reader/HidEntryPoints.h"

namespace reader {

HidFunctionTable HidEntryPoints;

} // namespace reader
