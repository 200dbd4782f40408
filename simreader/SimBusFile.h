#pragma once

// The simulated bus as the environment describes it (SIMREADER_BUS, SIMREADER_STATE; see
// SimReaderControl.h). Built from the control functions alone.

namespace simreader {

// Sets up the bus from the file that SIMREADER_BUS names; false when the variable is unset or
// empty. A bad file stops the process with a message on stderr.
bool loadBusFromEnvironment();

// Gives the devices the images that the file SIMREADER_STATE names holds, when it exists: what
// an earlier process left, so that a simulated reader keeps its image between processes. A bad
// file stops the process with a message on stderr.
void restoreImagesFromEnvironment();

// Writes the bus's state to the file that SIMREADER_STATE names, when it is set.
void saveStateToEnvironment();

} // namespace simreader
