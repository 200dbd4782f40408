#include "SettingsEdit.h"

#include <QFocusEvent>

namespace app {

void KeepSelectionLineEdit::focusInEvent(QFocusEvent* event) {
    // QLineEdit selects everything on Tab, Backtab and shortcut focus; any other reason keeps
    // the caret where it was.
    QFocusEvent plain(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
}

} // namespace app
