#pragma once

#include <QFont>

namespace app {

// The window's font: a small sans-serif, 11 pixels high.
QFont windowFont();

// The settings edit boxes' font: fixed width, 11 pixels high.
QFont editFont();

} // namespace app
