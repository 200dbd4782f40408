#pragma once

#include <QString>

#include <string_view>

namespace app {

// The window's UTF-8 texts as Qt holds them.
inline QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace app
