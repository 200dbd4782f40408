#pragma once

#include "FormLayout.h"

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <vector>

namespace app {

// Builds the controls of a layout under root (which stands for the window, "Form1") and links
// the tab chain the way the layout orders it: per parent by tab order, containers entered in
// place, a page control's tab row before the controls of its pages.
void buildForm(QWidget* root, const std::vector<ControlSpec>& layout);

// The control of that name under root; throws when the window lacks it. what names the kind
// of control in the message.
template <typename Control>
Control* findControl(const QWidget& root, const QString& name, const char* what = "control") {
    auto* const found = root.findChild<Control*>(name);
    if (!found)
        throw std::logic_error(std::string("the window has no ") + what + " " + name.toStdString());
    return found;
}

} // namespace app
