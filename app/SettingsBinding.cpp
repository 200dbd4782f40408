/*
 * Moves setting values between a config::Settings record and the bound controls, field by field in
 * config::settingFields() order. Each field's kind decides both the widget class and the variant
 * alternative. Text passes through Windows-1252 in both directions.
 */
#include "SettingsBinding.h"

#include "config/Windows1252.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace app {
namespace {

// Field index maps to a layout row through form::settingRows(), which must line up with
// settingFields() index for index. A missing or wrongly typed control throws.
template <typename Control> Control* boundControl(const FormWidgets& widgets, std::size_t field) {
    return widgets.control<Control>(form::settingRows()[field], "bound control");
}

} // namespace

void selectListEntry(QComboBox& list, int index) {
    // With three entries, index 2 selects the last one, while 3 or -1 both become -1, which clears
    // the selection.
    list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1);
}

config::Settings readSettings(const FormWidgets& widgets) {
    using config::FieldKind;
    config::Settings settings;
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const config::SettingField& field = fields[i];
        switch (field.kind) {
        case FieldKind::Bit:
        case FieldKind::Switch:
        case FieldKind::SwitchOff:
            // Buttons map to bool, lists to int and edits to string; showSettings reads them back
            // with std::get, which throws std::bad_variant_access on a mismatched alternative.
            settings.values[i] = boundControl<QAbstractButton>(widgets, i)->isChecked();
            break;
        case FieldKind::TrackCode:
        case FieldKind::ListCode:
            settings.values[i] = boundControl<QComboBox>(widgets, i)->currentIndex();
            break;
        case FieldKind::Text:
            settings.values[i] =
                config::toWindows1252(boundControl<QLineEdit>(widgets, i)->text().toStdU16String());
            break;
        }
    }
    return settings;
}

void showSettings(const FormWidgets& widgets, const config::Settings& settings) {
    using config::FieldKind;
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const config::SettingField& field = fields[i];
        const config::SettingValue& value = settings.values[i];
        switch (field.kind) {
        case FieldKind::Bit:
        case FieldKind::Switch:
        case FieldKind::SwitchOff: {
            auto* const button = boundControl<QAbstractButton>(widgets, i);
            const bool checked = std::get<bool>(value);
            // A radio button is only ever checked; checking its partner clears it.
            if (checked || !button->autoExclusive())
                button->setChecked(checked);
            break;
        }
        case FieldKind::TrackCode:
        case FieldKind::ListCode:
            selectListEntry(*boundControl<QComboBox>(widgets, i), std::get<int>(value));
            break;
        case FieldKind::Text:
            boundControl<QLineEdit>(widgets, i)
                ->setText(QString::fromStdU16String(
                    config::fromWindows1252(std::get<std::string>(value))));
            break;
        }
    }
}

} // namespace app
