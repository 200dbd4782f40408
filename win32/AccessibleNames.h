#pragma once

#include "win32/FormControls.h"

namespace win32 {

// Gives each control that form::accessibleNames() names that name, as MSAA, and UI Automation
// through it, read it: the system's own description of the control, with the name replaced.
// The other controls keep the system's name: a button's or check box's caption, without its
// mnemonic's "&".
void nameControls(const FormControls& controls);

} // namespace win32
