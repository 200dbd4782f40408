#pragma once

#include <QLineEdit>

namespace app {

// An edit box that keeps its text unselected when Tab brings the focus in.
class KeepSelectionLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace app
