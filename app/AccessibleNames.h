#pragma once

#include "FormWidgets.h"

namespace app {

// Gives the controls their accessible names (form::accessibleNames()) and makes each label the
// buddy of the control it stands beside, which is how screen readers on Linux name a drop-down
// list.
void nameControls(const FormWidgets& widgets);

} // namespace app
