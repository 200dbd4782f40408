/*
 * Walks the form's list of accessible names, naming each control and, where an entry names a
 * label, making that label the control's buddy.
 */
#include "AccessibleNames.h"
#include "QtText.h"

#include "form/AccessibleNames.h"

#include <QLabel>

namespace app {

void nameControls(const FormWidgets& widgets) {
    for (const form::AccessibleName& named : form::accessibleNames()) {
        auto* const control = widgets.control<QWidget>(named.control);
        control->setAccessibleName(qText(named.name));
        if (named.label) {
            widgets.control<QLabel>(*named.label, "label")->setBuddy(control);
        }
    }
}

} // namespace app
