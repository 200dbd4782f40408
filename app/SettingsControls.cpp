/*
 * Implements the event overrides of the three settings widget subclasses.
 */
#include "SettingsControls.h"

#include <QFocusEvent>
#include <QWheelEvent>

namespace app {

void KeepSelectionLineEdit::focusInEvent(QFocusEvent* event) {
    // QLineEdit selects everything on Tab, Backtab and shortcut focus; any other reason keeps
    // the caret where it was.
    QFocusEvent plain(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
}

SettingsComboBox::SettingsComboBox(QWidget* parent)
    : QComboBox(parent) {
    // StrongFocus lets a click or Tab give the list the focus that wheelEvent requires.
    setFocusPolicy(Qt::StrongFocus);
}

void SettingsComboBox::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event propagates to the parent, so an enclosing scroll area scrolls
    // instead.
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

PairRadioButton::PairRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QRadioButton::toggled, this, &PairRadioButton::updateTabStops);
}

void PairRadioButton::focusInEvent(QFocusEvent* event) {
    QRadioButton::focusInEvent(event);
    updateTabStops();
}

// Runs on each toggle and on focus-in, over every PairRadioButton that is a direct child of the
// same parent: the checked one becomes a Tab stop, and the rest take focus by click only.
void PairRadioButton::updateTabStops() {
    for (auto* const button :
         parentWidget()->findChildren<PairRadioButton*>(QString(), Qt::FindDirectChildrenOnly))
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace app
