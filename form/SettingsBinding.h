#pragma once

// The settings as the window's bound controls show them: how a value is shown in its control
// and read back, the same for every front end.

#include "config/Settings.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace form {

// The state of the bound controls, as a front end holds it; each control by its row in
// formLayout(). Setting a control sets only that control: a front end whose radio buttons clear
// their partners by themselves does no harm, one whose buttons do not is served as well.
class SettingsControls {
public:
    virtual ~SettingsControls() = default;

    // Check boxes and radio buttons.
    virtual bool checked(std::size_t row) const = 0;
    virtual void setChecked(std::size_t row, bool checked) = 0;
    // Drop-down lists: the selected entry's index, -1 when no entry is selected.
    virtual int selectedIndex(std::size_t row) const = 0;
    // index is one of the list's entries, or -1 to select none.
    virtual void select(std::size_t row, int index) = 0;
    // Edits, as UTF-16.
    virtual std::u16string text(std::size_t row) const = 0;
    virtual void setText(std::size_t row, std::u16string_view text) = 0;
};

// The settings the bound controls show. A text is taken in Windows-1252, with "?" for what that
// code page cannot hold.
config::Settings readSettings(const SettingsControls& controls);

// Shows settings in the bound controls. A list value that is no entry's index selects none. A
// radio button of the pair is only ever checked, and checking one clears the other: a button
// whose value is false keeps its state until its partner is checked.
void showSettings(SettingsControls& controls, const config::Settings& settings);

} // namespace form
