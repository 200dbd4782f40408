#pragma once

// The simulated bus as the environment describes it (SIMREADER_BUS, SIMREADER_STATE; see
// SimReaderControl.h). Built from the control functions alone.

namespace simreader {

// Sets up the bus from the file that SIMREADER_BUS names; false when the variable is unset or
// empty. When that file has keep_images = true and the file SIMREADER_STATE names is there, each
// device then takes the image that file holds for it: a run goes on from the images the previous
// run left. A bad file stops the process with a message on stderr.
bool loadBusFromEnvironment();

// Writes the bus's state to the file that SIMREADER_STATE names, when it is set.
void saveStateToEnvironment();

} // namespace simreader
