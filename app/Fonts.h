#pragma once

#include <QFont>

namespace app {

// The window's font (form::FontRole::Window), or the nearest one at hand.
QFont windowFont();

// The settings edit boxes' font (form::FontRole::SettingsEdit), or the nearest one at hand.
QFont editFont();

} // namespace app
