#pragma once

#include "cli/Console.h"
#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "reader/HidLink.h"

#include <nlohmann/json.hpp>

#include <string>

namespace cli {

// Objects keep their keys in the order they were added.
using Json = nlohmann::ordered_json;

// A setting's value as a profile holds it: true, false or a string.
Json settingJson(const config::SettingField& field, const config::SettingValue& value);

// Each setting's key with its value as a profile holds it, in the settings' order.
Json settingsJson(const config::Settings& settings);

// {"settings": ..., "image": "<1024 hex digits>"}
Json configurationJson(const config::ConfigParameter& image);

// Path, ids ("0801", "0003") and the device's strings.
Json readerJson(const reader::ReaderCandidate& reader);

// The value in lower-case hex, at least width digits: ids as "0801", bytes as "5a".
std::string hexDigits(unsigned value, int width);

// "0x040", as offsets are shown.
std::string hexOffset(std::size_t offset);

// The document as printed: indented, any text that is not UTF-8 shown as U+FFFD (a file or
// device name need not be UTF-8), and no control character left raw, DEL and C1 included.
std::string jsonText(const Json& document);

// One JSON document on stdout; throws Failure as finishOutput does.
void printJson(const Console& console, const Json& document);

} // namespace cli
