/*
 * Carries the settings between config::Settings and the bound controls, one field at a time in
 * config::settingFields() order, each field reaching its control through settingRows(). A field's
 * kind picks the control state it maps to: Bit, Switch and SwitchOff use the checked state,
 * TrackCode and ListCode the selected index, and every other kind the edit's text, converted to
 * and from Windows-1252. Since setting a control touches only that control, showSettings clears a
 * radio button's partner itself, using the pairs radioPartners() finds.
 */
#include "form/SettingsBinding.h"

#include "form/Layout.h"

#include "config/Windows1252.h"

#include <optional>
#include <vector>

namespace form {
namespace {

bool isButton(config::FieldKind kind) {
    return kind == config::FieldKind::Bit || kind == config::FieldKind::Switch ||
           kind == config::FieldKind::SwitchOff;
}

bool isList(config::FieldKind kind) {
    return kind == config::FieldKind::TrackCode || kind == config::FieldKind::ListCode;
}

// The other radio button of each bound radio button's pair: the one that shares its byte.
const std::vector<std::optional<std::size_t>>& radioPartners() {
    // Built once, on first use. A radio-button field's partner is another radio-button field at
    // the same byte offset; with more than two at one offset, the last in field order wins. Fields
    // that are not radio buttons get no partner, because isRadio(field) ends the inner loop at
    // once.
    static const std::vector<std::optional<std::size_t>> partners = [] {
        const auto& fields = config::settingFields();
        const auto rows = settingRows();
        const auto isRadio = [&](std::size_t field) {
            return formLayout()[rows[field]].kind == ControlKind::RadioButton;
        };
        std::vector<std::optional<std::size_t>> found(fields.size());
        for (std::size_t field = 0; field < fields.size(); ++field) {
            for (std::size_t other = 0; other < fields.size() && isRadio(field); ++other) {
                if (other != field && isRadio(other) &&
                    fields[other].offset == fields[field].offset) {
                    found[field] = other;
                }
            }
        }
        return found;
    }();
    return partners;
}

// An index outside the list becomes -1, which selects none: with 3 entries, 2 stays 2 while 3 or
// -4 gives -1.
int shownIndex(int index, std::size_t entries) {
    return index >= 0 && static_cast<std::size_t>(index) < entries ? index : -1;
}

} // namespace

config::Settings readSettings(const SettingsControls& controls) {
    config::Settings settings;
    const auto& fields = config::settingFields();
    const auto rows = settingRows();
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const config::FieldKind kind = fields[field].kind;
        config::SettingValue& value = settings.values[field];
        if (isButton(kind)) {
            value = controls.checked(rows[field]);
        } else if (isList(kind)) {
            // A -1 for no selection is stored as it comes.
            value = controls.selectedIndex(rows[field]);
        } else {
            value = config::toWindows1252(controls.text(rows[field]));
        }
    }
    return settings;
}

void showSettings(SettingsControls& controls, const config::Settings& settings) {
    const auto& fields = config::settingFields();
    const auto rows = settingRows();
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const config::FieldKind kind = fields[field].kind;
        const config::SettingValue& value = settings.values[field];
        if (isButton(kind)) {
            const bool checked = std::get<bool>(value);
            const std::optional<std::size_t> partner = radioPartners()[field];
            // A false value for a paired radio button is skipped, so a pair whose values are both
            // false keeps its current state.
            if (!partner) {
                controls.setChecked(rows[field], checked);
            } else if (checked) {
                controls.setChecked(rows[field], true);
                controls.setChecked(rows[*partner], false);
            }
        } else if (isList(kind)) {
            controls.select(rows[field],
                            shownIndex(std::get<int>(value), fields[field].choices.size()));
        } else {
            controls.setText(rows[field], config::fromWindows1252(std::get<std::string>(value)));
        }
    }
}

} // namespace form
