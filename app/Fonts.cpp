#include "Fonts.h"

#include "QtText.h"

#include "form/Layout.h"

#include <QFontDatabase>
#include <QStringList>

namespace app {

namespace {
// The role's own family first, then the nearest ones a Linux desktop has. Families the system
// lacks are left out: the toolkit would take the first one it has all the same, but only after
// asking the font configuration for the missing family's substitutes, once per font.
QFont pixelFont(form::FontRole role, const QStringList& nearest, QFont::StyleHint hint) {
    const form::Font wanted = form::fontOf(role);
    const QStringList wantedFirst = QStringList{qText(wanted.family)} + nearest;
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString& family : wantedFirst) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            families << family;
        }
    }
    QFont font;
    // With none of them at hand the substitutes for the role's own family are the best guess.
    font.setFamilies(families.isEmpty() ? wantedFirst : families);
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
