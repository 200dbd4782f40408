#include "Fonts.h"

#include <QStringList>

namespace app {

namespace {
QFont pixelFont(const QStringList& families, QFont::StyleHint hint) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(11);
    return font;
}
} // namespace

QFont windowFont() {
    return pixelFont({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, QFont::SansSerif);
}

QFont editFont() {
    return pixelFont({"Courier", "Liberation Mono", "DejaVu Sans Mono"}, QFont::TypeWriter);
}

} // namespace app
