#pragma once

#include "FormWidgets.h"

#include "config/Settings.h"

class QComboBox;

namespace app {

// Selects the entry at index; an index that is no entry's leaves no entry selected (-1).
void selectListEntry(QComboBox& list, int index);

// The settings shown by the bound controls.
config::Settings readSettings(const FormWidgets& widgets);

// Sets the bound controls. A radio button is only ever checked: its partner is cleared by the
// pair's own rule.
void showSettings(const FormWidgets& widgets, const config::Settings& settings);

} // namespace app
