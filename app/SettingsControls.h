#pragma once

// The settings controls where Qt's stock widgets behave otherwise than the window needs.

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace app {

// An edit box that keeps its text unselected when Tab brings the focus in.
class KeepSelectionLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// A drop-down list that the mouse wheel changes only while it has the focus; otherwise the
// wheel scrolls the window, so that scrolling past a list never changes a setting.
class SettingsComboBox : public QComboBox {
public:
    explicit SettingsComboBox(QWidget* parent);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// A radio button of an exclusive pair whose checked button is the pair's one tab stop. Qt
// would make the last focused button the tab stop, checked or not.
class PairRadioButton : public QRadioButton {
public:
    PairRadioButton(const QString& text, QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void updateTabStops();
};

} // namespace app
