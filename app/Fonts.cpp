#include "Fonts.h"

#include "QtText.h"

#include "form/Layout.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace app {

namespace {
// The role's own family when the system has it, or else the first of the nearest ones a Linux
// desktop has. One family only: for a font that lists more, the toolkit works out its whole
// fallback list as the font is loaded, where for one family it waits until a character is
// missing from it. Families the system lacks are left out for the same reason: the toolkit would
// take the first one it has all the same, but only after asking the font configuration for the
// missing family's substitutes, once per font.
QFont pixelFont(form::FontRole role, const QStringList& nearest, QFont::StyleHint hint) {
    const form::Font wanted = form::fontOf(role);
    const QStringList wantedFirst = QStringList{qText(wanted.family)} + nearest;
    const QStringList installed = QFontDatabase::families();
    QFont font;
    const auto found =
        std::find_if(wantedFirst.cbegin(), wantedFirst.cend(), [&](const QString& family) {
            return installed.contains(family, Qt::CaseInsensitive);
        });
    // With none of them at hand the substitutes for the role's own family are the best guess.
    font.setFamilies(found == wantedFirst.cend() ? wantedFirst : QStringList{*found});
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
