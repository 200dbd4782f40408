/*
 * Converts a setting's stored value into the form a profile holds, choosing by the field's kind: a
 * boolean, a choice's text or a UTF-8 text.
 */
#include "profile/ProfileValue.h"

#include "profile/ProfileText.h"

namespace profile {

bool hasChoices(const config::SettingField& field) {
    return !field.choices.empty();
}

bool allowsNoSelection(const config::SettingField& field) {
    return field.kind == config::FieldKind::TrackCode || field.kind == config::FieldKind::ListCode;
}

ProfileValue profileValue(const config::SettingField& field, const config::SettingValue& value) {
    using enum config::FieldKind;
    switch (field.kind) {
    case TrackCode:
    case ListCode: {
        const int index = std::get<int>(value);
        // -1 for no selection, and any index past the choices, are written as false.
        if (index < 0 || static_cast<std::size_t>(index) >= field.choices.size()) {
            return false;
        }
        return field.choices[static_cast<std::size_t>(index)];
    }
    case Switch:
        // A switch with choices is written as its second choice when on and its first when off,
        // the same mapping the reader uses with index != 0.
        if (hasChoices(field)) {
            return field.choices[std::get<bool>(value) ? 1 : 0];
        }
        return std::get<bool>(value);
    case Bit:
    case SwitchOff:
        return std::get<bool>(value);
    case Text:
        return textToUtf8(std::get<std::string>(value));
    }
    return false;
}

} // namespace profile
