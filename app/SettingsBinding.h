#pragma once

#include "config/Settings.h"

class QComboBox;
class QWidget;

namespace app {

// Selects the entry at index; an index that is no entry's leaves no entry selected (-1).
void selectListEntry(QComboBox& list, int index);

// The settings shown by the bound controls under form, found by their object names.
config::Settings readSettings(const QWidget& form);

// Sets the bound controls under form. A radio button is only ever checked: its partner is
// cleared by the pair's own rule.
void showSettings(QWidget& form, const config::Settings& settings);

} // namespace app
