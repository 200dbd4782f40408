#pragma once

#include "FormWidgets.h"

class QWidget;

namespace app {

// Builds the window's controls from form::formLayout() under root, which stands for the window,
// and links the tab chain the way form::windowTabChain() orders it.
FormWidgets buildForm(QWidget* root);

} // namespace app
