/*
 * Converts configurations and readers into JSON values and prints JSON documents.
 * configurationJson decodes the image into settings and adds every byte as two hex digits.
 * settingJson maps each value to what a profile holds. jsonText dumps with invalid UTF-8 replaced
 * and escapes DEL and the C1 controls, and printJson writes that text and flushes it through
 * finishOutput.
 */
#include "cli/Json.h"

#include "profile/ProfileValue.h"
#include "reader/WideText.h"

#include <cstdio>

namespace cli {

std::string hexDigits(unsigned value, int width) {
    char digits[16];
    // %0*x pads with zeros to width and keeps every digit of a wider value: 0x801 at width 4 gives
    // "0801". Sixteen chars hold any 32-bit value with its terminator.
    std::snprintf(digits, sizeof digits, "%0*x", width, value);
    return digits;
}

Json settingJson(const config::SettingField& field, const config::SettingValue& value) {
    const profile::ProfileValue shown = profile::profileValue(field, value);
    // profileValue yields a bool or a string; anything that is not a bool is read as the string.
    if (const bool* flag = std::get_if<bool>(&shown)) {
        return *flag;
    }
    return std::get<std::string>(shown);
}

Json settingsJson(const config::Settings& settings) {
    Json json = Json::object();
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Fields with an empty key are left out, while index i keeps each value matched to its
        // field.
        if (!fields[i].key.empty()) {
            json[fields[i].key] = settingJson(fields[i], settings.values[i]);
        }
    }
    return json;
}

Json configurationJson(const config::ConfigParameter& image) {
    std::string hex;
    for (const std::uint8_t byte : image) {
        hex += hexDigits(byte, 2);
    }
    return Json{{"settings", settingsJson(config::decodeSettings(image))}, {"image", hex}};
}

Json readerJson(const reader::ReaderCandidate& reader) {
    return Json{{"path", reader.path},
                {"vendor_id", hexDigits(reader.vendorId, 4)},
                {"product_id", hexDigits(reader.productId, 4)},
                {"manufacturer", reader::toUtf8(reader.manufacturer)},
                {"product", reader::toUtf8(reader.product)},
                {"serial", reader::toUtf8(reader.serialNumber)}};
}

std::string hexOffset(std::size_t offset) {
    // Three digits, so offset 64 gives "0x040".
    return "0x" + hexDigits(static_cast<unsigned>(offset), 3);
}

std::string jsonText(const Json& document) {
    const std::string dumped = document.dump(2, ' ', false, Json::error_handler_t::replace);
    // JSON escapes the C0 controls; DEL and the C1 controls (U+0080 to U+009F) it may leave raw,
    // where a terminal would take them as control characters. Outside strings JSON is ASCII,
    // and the dump is well-formed UTF-8, so these bytes are those characters inside a string.
    std::string text;
    for (std::size_t at = 0; at < dumped.size(); ++at) {
        const auto byte = static_cast<unsigned char>(dumped[at]);
        const auto next = at + 1 < dumped.size() ? static_cast<unsigned char>(dumped[at + 1]) : 0;
        if (byte == 0x7F) {
            text += "\\u007f";
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            text += "\\u00" + hexDigits(next, 2);
            ++at;
        } else {
            text += dumped[at];
        }
    }
    // Ends with a newline, so each document is a whole line.
    return text + "\n";
}

void printJson(const Console& console, const Json& document) {
    console.out << jsonText(document);
    finishOutput(console);
}

} // namespace cli
