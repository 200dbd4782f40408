/*
 * Implements the settings-controls interface over the window's widgets. Each accessor casts the
 * control at a layout row to the widget class it expects, then reads or sets that widget's state.
 */
#include "BoundControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace app {

bool BoundControls::checked(std::size_t row) const {
    return bound<QAbstractButton>(row)->isChecked();
}

void BoundControls::setChecked(std::size_t row, bool checked) {
    bound<QAbstractButton>(row)->setChecked(checked);
}

int BoundControls::selectedIndex(std::size_t row) const {
    return bound<QComboBox>(row)->currentIndex();
}

void BoundControls::select(std::size_t row, int index) {
    bound<QComboBox>(row)->setCurrentIndex(index);
}

std::u16string BoundControls::text(std::size_t row) const {
    return bound<QLineEdit>(row)->text().toStdU16String();
}

void BoundControls::setText(std::size_t row, std::u16string_view text) {
    // The view's length is passed explicitly, so the text need not be null-terminated.
    bound<QLineEdit>(row)->setText(
        QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace app
