#include "Fonts.h"

#include "form/Layout.h"

#include <QStringList>

namespace app {

namespace {
// The role's own family first, then the nearest ones a Linux desktop has.
QFont pixelFont(form::FontRole role, const QStringList& nearest, QFont::StyleHint hint) {
    const form::Font wanted = form::fontOf(role);
    QFont font;
    font.setFamilies(QStringList{QString::fromUtf8(wanted.family.data(),
                                                   static_cast<qsizetype>(wanted.family.size()))} +
                     nearest);
    font.setStyleHint(hint);
    font.setPixelSize(wanted.pixelHeight);
    return font;
}
} // namespace

QFont windowFont() {
    return pixelFont(form::FontRole::Window, {"Liberation Sans", "DejaVu Sans"}, QFont::SansSerif);
}

QFont editFont() {
    return pixelFont(form::FontRole::SettingsEdit, {"Liberation Mono", "DejaVu Sans Mono"},
                     QFont::TypeWriter);
}

} // namespace app
