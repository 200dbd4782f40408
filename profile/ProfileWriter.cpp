/*
 * Turns settings into profile text and supplies the TOML quoting that the reader also uses in its
 * messages. profileText walks config::settingFields() in order and writes a table header whenever
 * a key's dotted prefix changes. It writes each value through profileValue and tomlValue.
 * writeExplainedProfile adds the heading as comment lines and, on the same walk, a comment above
 * each setting with choices.
 */
#include "profile/ProfileWriter.h"

#include "profile/ProfileFormat.h"
#include "profile/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace profile {

namespace {

bool isControl(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// "iso.track1.prefix" is key "prefix" of table "iso.track1".
std::string_view tableOf(std::string_view key) {
    // rfind gives npos for a key without a dot, and substr(0, npos) then gives the whole key; in
    // nameIn, npos + 1 wraps to 0, so it too gives the whole key.
    return key.substr(0, key.rfind('.'));
}

std::string_view nameIn(std::string_view key) {
    return key.substr(key.rfind('.') + 1);
}

// "# one of \"Enable\", \"Disable\", or false for none"; of two, "\"key_map\" or \"alt_asc\"".
std::string choicesComment(const config::SettingField& field) {
    std::vector<std::string> values;
    for (const std::string& choice : field.choices) {
        values.push_back(tomlString(choice));
    }
    if (allowsNoSelection(field)) {
        values.push_back("false for none");
    }
    std::string comment = "# one of ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool last = i + 1 == values.size();
        // Three values are joined as a, b, or c; two as a or b; one stands alone.
        comment += (i == 0 ? "" : !last ? ", " : values.size() == 2 ? " or " : ", or ") + values[i];
    }
    return comment;
}

// Each line of text as a comment line.
std::string commentLines(std::string_view text) {
    std::string comments;
    while (!text.empty()) {
        // find gives npos for a last line with no newline; min clamps it to the text's end, and
        // remove_prefix below then empties the text and ends the loop.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string line = "#";
        // A line that is not well-formed UTF-8 is shown as one U+FFFD. The space after # is added
        // only before the first character, so an empty line stays a bare #.
        for (const char32_t character : decodeUtf8(text.substr(0, end)).value_or(U"\uFFFD")) {
            if (line.size() == 1) {
                line += ' ';
            }
            appendUtf8(line, isControl(character) && character != U'\t' ? U'\uFFFD' : character);
        }
        comments += line + "\n";
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return comments;
}

std::string profileText(const config::Settings& settings, bool explained) {
    std::string text = formatSetting() + "\n" + versionSetting() + "\n";

    // settingFields() lists the settings of one table together, so each table is opened once.
    std::string_view table;
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const config::SettingField& field = fields[i];
        // A field with an empty key is not written, but i still advances, so settings.values[i]
        // stays paired with fields[i].
        if (field.key.empty()) {
            continue;
        }
        if (tableOf(field.key) != table) {
            table = tableOf(field.key);
            text += "\n[" + std::string(table) + "]\n";
        }
        if (explained && hasChoices(field)) {
            text += choicesComment(field) + "\n";
        }
        text += std::string(nameIn(field.key)) + " = " +
                tomlValue(profileValue(field, settings.values[i])) + "\n";
    }
    return text;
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
    return profileText(settings, false);
}

std::string writeExplainedProfile(const config::Settings& settings, std::string_view heading) {
    return commentLines(heading) + profileText(settings, true);
}

} // namespace profile
