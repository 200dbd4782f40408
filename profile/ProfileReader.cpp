#include "profile/ProfileReader.h"

#include "config/Settings.h"
#include "profile/ClosestKey.h"
#include "profile/ProfileFormat.h"
#include "profile/ProfileLimits.h"
#include "profile/ProfileText.h"
#include "profile/ProfileValue.h"
#include "profile/ProfileWriter.h"
#include "profile/Utf8.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <variant>

namespace profile {

namespace {

using config::SettingField;
using config::SettingValue;

std::string joined(const std::vector<ProfileProblem>& problems) {
    std::string text;
    for (const ProfileProblem& problem : problems) {
        text += (text.empty() ? "" : "\n") + problem.describe();
    }
    return text;
}

std::optional<std::size_t> lineOf(const toml::source_region& region) {
    if (region.begin.line == 0) {
        return std::nullopt; // a table that the file opens only implicitly
    }
    return region.begin.line;
}

// What the file holds where a value was expected, for the messages.
std::string found(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::boolean:
        return node.as_boolean()->get() ? "true" : "false";
    case toml::node_type::string:
        return tomlString(node.as_string()->get());
    case toml::node_type::integer:
        return std::to_string(node.as_integer()->get());
    case toml::node_type::floating_point: {
        std::ostringstream number;
        number << *node.as_floating_point();
        return number.str();
    }
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
        return "a date or time";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

// "U+20B9 \"₹\"", as a character is named in the messages.
std::string codePoint(char32_t character) {
    char name[12];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
    std::string shown;
    appendUtf8(shown, character);
    return name + (" " + tomlString(shown));
}

// "\"Disable\", \"Enable\" or false for no selection"
std::string allowedValues(const SettingField& field) {
    std::vector<std::string> values;
    for (const std::string& choice : field.choices) {
        values.push_back(tomlString(choice));
    }
    if (allowsNoSelection(field)) {
        values.push_back("false for no selection");
    }
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + values[i];
    }
    return text;
}

// What is wrong with a value.
struct Fault {
    std::string message;
};

// The setting's value that node holds, or what is wrong with it.
using Conversion = std::variant<SettingValue, Fault>;

Conversion choiceValue(const SettingField& field, const toml::node& node) {
    if (const auto* text = node.as_string()) {
        const auto& choices = field.choices;
        const auto it = std::find(choices.begin(), choices.end(), text->get());
        if (it != choices.end()) {
            const auto index = static_cast<int>(it - choices.begin());
            if (field.kind == config::FieldKind::Switch) {
                return SettingValue{index != 0};
            }
            return SettingValue{index};
        }
    } else if (const auto* flag = node.as_boolean();
               flag && !flag->get() && allowsNoSelection(field)) {
        return SettingValue{-1};
    }
    return Fault{found(node) + " is not one of its values: " + allowedValues(field)};
}

Conversion textValue(const toml::node& node) {
    const auto* text = node.as_string();
    if (!text) {
        return Fault{"expected a string, found " + found(node)};
    }
    auto bytes = textFromUtf8(text->get());
    if (const auto* foreign = std::get_if<Unrepresentable>(&bytes)) {
        return Fault{codePoint(foreign->character) + " cannot be written in Windows-1252"};
    }
    std::string& windows1252 = std::get<std::string>(bytes);
    if (windows1252.find('\0') != std::string::npos) {
        return Fault{"a text cannot hold U+0000: the reader ends a text at its first zero byte"};
    }
    if (windows1252.size() > config::TextFieldSize) {
        return Fault{tomlString(text->get()) + " takes " + std::to_string(windows1252.size()) +
                     " bytes in Windows-1252; a text holds at most " +
                     std::to_string(config::TextFieldSize)};
    }
    return SettingValue{std::move(windows1252)};
}

Conversion settingValue(const SettingField& field, const toml::node& node) {
    if (hasChoices(field)) {
        return choiceValue(field, node);
    }
    if (field.kind == config::FieldKind::Text) {
        return textValue(node);
    }
    if (const auto* flag = node.as_boolean()) {
        return SettingValue{flag->get()};
    }
    return Fault{"expected true or false, found " + found(node)};
}

// A name as TOML writes it without quotes.
bool isBareKey(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// A file with more problems than this is not one being edited: the first of them are reported,
// and how many more there are, so that a hostile file costs neither time nor a flood of lines.
constexpr std::size_t MostProblems = 100;

// Beyond this, a key is no misspelling of a setting's key and nothing is suggested for it.
constexpr std::size_t LongestSuggestedKey = 64;

// Checks a profile's tables against the settings, collecting the problems and the patch.
class SettingsReader {
public:
    explicit SettingsReader(std::string_view source)
        : source_(source) {}

    void problem(std::optional<std::size_t> line, std::string key, std::string message) {
        problems_.push_back({{source_, line, std::move(key), std::move(message)}, Nearest::None});
    }

    // The entries of a table whose dotted name is prefix ("" for the file itself).
    void readTable(const toml::table& table, const std::string& prefix) {
        for (const auto& [name, node] : table) {
            if (prefix.empty() && (name.str() == FormatKey || name.str() == VersionKey)) {
                continue;
            }
            // A name that TOML quotes is shown quoted: a quoted name holding a dot is one key of
            // its own, never part of a setting's path, and no control character it holds
            // reaches the terminal.
            const std::string part =
                isBareKey(name.str()) ? std::string(name.str()) : tomlString(name.str());
            const std::string key = prefix.empty() ? part : prefix + "." + part;
            readEntry(key, node, lineOf(name.source()));
        }
    }

    // The problems in the order of the file, the nearest names suggested for the unknown ones.
    std::vector<ProfileProblem> takeProblems() {
        std::stable_sort(problems_.begin(), problems_.end(), [](const Found& a, const Found& b) {
            return a.problem.line.value_or(0) < b.problem.line.value_or(0);
        });
        std::vector<ProfileProblem> problems;
        for (Found& each : problems_) {
            if (problems.size() == MostProblems) {
                const std::size_t more = problems_.size() - MostProblems;
                problems.push_back(
                    {source_, std::nullopt, "",
                     "and " + std::to_string(more) + " more problem" + (more == 1 ? "" : "s")});
                break;
            }
            problems.push_back(suggested(std::move(each)));
        }
        problems_.clear();
        return problems;
    }

    Patch takePatch() { return std::move(patch_); }

private:
    // What an unknown name is compared with for a suggestion.
    enum class Nearest { None, Key, Table };

    struct Found {
        ProfileProblem problem;
        Nearest nearest;
    };

    static ProfileProblem suggested(Found found) {
        ProfileProblem& problem = found.problem;
        if (found.nearest != Nearest::None && problem.key.size() <= LongestSuggestedKey) {
            problem.message += "; did you mean " +
                               (found.nearest == Nearest::Key ? closestKey(problem.key)
                                                              : closestTable(problem.key)) +
                               "?";
        }
        return std::move(problem);
    }

    void readEntry(const std::string& key, const toml::node& node,
                   std::optional<std::size_t> line) {
        if (const auto position = config::findSetting(key)) {
            auto value = settingValue(config::settingFields()[*position], node);
            if (auto* fault = std::get_if<Fault>(&value)) {
                problem(line, key, std::move(fault->message));
            } else {
                patch_.values[*position] = std::get<SettingValue>(std::move(value));
            }
            return;
        }
        const auto* table = node.as_table();
        if (isSettingTable(key)) {
            // The settings' own tables are read in turn: as deep as the settings go, no deeper.
            if (table) {
                readTable(*table, key);
            } else {
                problem(line, key, "expected a table of settings, found " + found(node));
            }
        } else {
            // Nothing in an unknown table can be a setting, so it is not looked into.
            problems_.push_back({{source_, line, key, table ? "unknown table" : "unknown key"},
                                 table ? Nearest::Table : Nearest::Key});
        }
    }

    std::string source_;
    std::vector<Found> problems_;
    Patch patch_;
};

// Format and version: without both right, no key of the file can be understood.
void checkHeader(const toml::table& root, SettingsReader& reader) {
    const std::string expectedFormat = formatSetting();
    const toml::node* format = root.get(FormatKey);
    std::optional<std::size_t> formatLine = 1;
    if (!format) {
        reader.problem(1, std::string(FormatKey),
                       "missing: a profile begins with " + expectedFormat);
    } else {
        formatLine = lineOf(format->source());
        const auto* name = format->as_string();
        if (!name || name->get() != FormatName) {
            reader.problem(formatLine, std::string(FormatKey),
                           "unknown format " + found(*format) + "; a profile begins with " +
                               expectedFormat);
        }
    }

    const std::string expectedVersion = versionSetting();
    const toml::node* version = root.get(VersionKey);
    if (!version) {
        reader.problem(formatLine, std::string(VersionKey),
                       "missing: a profile gives " + expectedVersion + " after its format");
    } else {
        const auto* number = version->as_integer();
        if (!number || number->get() != FormatVersion) {
            reader.problem(lineOf(version->source()), std::string(VersionKey),
                           "version " + found(*version) + " is not known; this program reads " +
                               expectedVersion);
        }
    }
}

} // namespace

std::string ProfileProblem::describe() const {
    std::string text = source;
    if (line) {
        text += ":" + std::to_string(*line);
    }
    text += ": ";
    if (!key.empty()) {
        text += key + ": ";
    }
    return text + message;
}

InvalidProfile::InvalidProfile(std::vector<ProfileProblem> problems)
    : std::runtime_error(joined(problems))
    , problems_(std::move(problems)) {}

Patch readProfile(std::string_view text, std::string_view source) {
    if (const auto breach = breachedLimit(text)) {
        throw InvalidProfile({{std::string(source), breach->line, "", breach->message}});
    }
    toml::table root;
    try {
        root = toml::parse(text, source);
    } catch (const toml::parse_error& error) {
        const auto& where = error.source().begin;
        throw InvalidProfile({{std::string(source), lineOf(error.source()), "",
                               std::string(error.description()) + " (column " +
                                   std::to_string(where.column) + ")"}});
    }

    SettingsReader reader(source);
    checkHeader(root, reader);
    if (auto problems = reader.takeProblems(); !problems.empty()) {
        throw InvalidProfile(std::move(problems));
    }
    reader.readTable(root, "");
    if (auto problems = reader.takeProblems(); !problems.empty()) {
        throw InvalidProfile(std::move(problems));
    }
    return reader.takePatch();
}

} // namespace profile
