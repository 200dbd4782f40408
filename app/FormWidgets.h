#pragma once

#include "form/Layout.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The window's controls, each at its row of form::formLayout(). A control that something has
// deleted since reads as null.
class FormWidgets {
public:
    FormWidgets(QWidget* root, std::vector<QPointer<QWidget>> widgets)
        : root_(root)
        , widgets_(std::move(widgets)) {}

    // What stands for the window: the parent of the top-level controls.
    QWidget* root() const { return root_; }

    QWidget* at(std::size_t row) const { return widgets_.at(row); }

    // The control at row; throws when the window lacks it. what names the kind of control in
    // the message.
    template <typename Control>
    Control* control(std::size_t row, const char* what = "control") const {
        auto* const found = qobject_cast<Control*>(at(row));
        if (!found) {
            throw std::logic_error(std::string("the window has no ") + what + " " +
                                   form::formLayout()[row].name);
        }
        return found;
    }

    template <typename Control> Control* control(std::string_view name) const {
        return control<Control>(form::rowNamed(name));
    }

private:
    QWidget* root_;
    std::vector<QPointer<QWidget>> widgets_;
};

} // namespace app
