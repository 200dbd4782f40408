#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace app {

// What a screen reader calls a control of the window, and the label that stands beside it.
struct AccessibleSpec {
    QString control; // object name
    QString name;    // accessible name, saying what the control sets
    QString label;   // object name of the label beside the control; empty when none stands there
};

// The controls whose captions do not say what they set on their own. Buttons and the card-type
// boxes are named by their captions, the page control's tab row by the page in front.
const std::vector<AccessibleSpec>& accessibleNames();

// Gives the controls under root their accessible names and makes each label the buddy of the
// control it stands beside, which is how screen readers on Linux name a drop-down list.
void nameControls(const QWidget& root);

} // namespace app
