#pragma once

#include "FormWidgets.h"

#include "form/SettingsBinding.h"

namespace app {

// The bound controls as Qt's widgets hold them. A control that is gone (deleted since the window
// was built) throws std::logic_error naming it.
class BoundControls final : public form::SettingsControls {
public:
    explicit BoundControls(const FormWidgets& widgets)
        : widgets_(widgets) {}

    bool checked(std::size_t row) const override;
    void setChecked(std::size_t row, bool checked) override;
    int selectedIndex(std::size_t row) const override;
    void select(std::size_t row, int index) override;
    std::u16string text(std::size_t row) const override;
    void setText(std::size_t row, std::u16string_view text) override;

private:
    template <typename Control> Control* bound(std::size_t row) const {
        return widgets_.control<Control>(row, "bound control");
    }

    const FormWidgets& widgets_;
};

} // namespace app
