#pragma once

#include "FormLayout.h"

#include <QHash>
#include <QString>
#include <vector>

class QWidget;

namespace app {

// Builds the controls of a layout under root (which stands for the window, "Form1") and links
// the tab chain the way the layout orders it: per parent by tab order, containers entered in
// place, a page control's tab row before the controls of its pages.
class FormBuilder {
public:
    FormBuilder(QWidget* root, const std::vector<ControlSpec>& layout);

    QWidget* control(const QString& name) const { return controls_.value(name); }

    // The focusable controls in tab order, hidden and disabled ones included.
    const std::vector<QWidget*>& tabChain() const { return tabChain_; }

private:
    QWidget* create(const ControlSpec& spec);
    void appendTabChain(const QString& parent);

    const std::vector<ControlSpec>& layout_;
    QHash<QString, QWidget*> controls_;
    std::vector<QWidget*> tabChain_;
};

} // namespace app
