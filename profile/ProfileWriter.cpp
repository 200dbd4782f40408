#include "profile/ProfileWriter.h"

#include "profile/ProfileFormat.h"
#include "profile/Utf8.h"

#include <cstdio>

namespace profile {

namespace {

bool isControl(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// "iso.track1.prefix" is key "prefix" of table "iso.track1".
std::string_view tableOf(std::string_view key) {
    return key.substr(0, key.rfind('.'));
}

std::string_view nameIn(std::string_view key) {
    return key.substr(key.rfind('.') + 1);
}

} // namespace

std::string tomlString(std::string_view utf8) {
    std::string quoted = "\"";
    // A text that is not UTF-8 cannot come from a setting; write what can be written of it.
    for (const char32_t character : decodeUtf8(utf8).value_or(U"\uFFFD")) {
        if (character == U'"' || character == U'\\') {
            quoted += '\\';
            quoted += static_cast<char>(character);
        } else if (isControl(character)) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(character));
            quoted += escape;
        } else {
            appendUtf8(quoted, character);
        }
    }
    quoted += '"';
    return quoted;
}

std::string tomlValue(const ProfileValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag ? "true" : "false";
    }
    return tomlString(std::get<std::string>(value));
}

std::string formatSetting() {
    return std::string(FormatKey) + " = " + tomlString(FormatName);
}

std::string versionSetting() {
    return std::string(VersionKey) + " = " + std::to_string(FormatVersion);
}

std::string writeProfile(const config::Settings& settings) {
    std::string text = formatSetting() + "\n" + versionSetting() + "\n";

    // settingFields() lists the settings of one table together, so each table is opened once.
    std::string_view table;
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const config::SettingField& field = fields[i];
        if (field.key.empty()) {
            continue;
        }
        if (tableOf(field.key) != table) {
            table = tableOf(field.key);
            text += "\n[" + std::string(table) + "]\n";
        }
        text += std::string(nameIn(field.key)) + " = " +
                tomlValue(profileValue(field, settings.values[i])) + "\n";
    }
    return text;
}

} // namespace profile
