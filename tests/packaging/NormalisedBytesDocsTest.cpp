// The README and the manual page say which bytes every write normalises, beyond the settings a
// profile names. The list is derived here from the settings table and the byte roles, checked
// against what encode does to every value of every byte, and must be the one both texts show.
#include "config/Settings.h"
#include "tests/support/ReadFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using config::ConfigParameter;
using config::FieldKind;

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// "a, b and c"
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    }
    return text;
}

// "bit 0", "bits 1 and 0", "bits 3 to 0"
std::string bitsNamed(unsigned mask) {
    std::vector<int> bits;
    for (int bit = 7; bit >= 0; --bit) {
        if (mask & (1u << bit)) {
            bits.push_back(bit);
        }
    }
    const bool run = bits.size() >= 3 && bits.front() - bits.back() + 1 == int(bits.size());
    if (run) {
        return "bits " + std::to_string(bits.front()) + " to " + std::to_string(bits.back());
    }
    std::vector<std::string> names;
    for (const int bit : bits) {
        names.push_back(std::to_string(bit));
    }
    return (bits.size() == 1 ? "bit " : "bits ") + joined(names);
}

// What every encode does to a byte that the settings show only in part, or not as it is: from
// the fields that own it and its role. Empty for a byte that is carried, or that the settings
// show whole.
struct Normalisation {
    enum Kind { None, Forced, Bits, Switch, Code, Text } kind = None;
    unsigned value = 0; // Forced: the value; Bits: the mask of the bits kept; Code: the entries
    std::string text;
};

std::vector<Normalisation> normalisations() {
    std::vector<Normalisation> bytes(config::ConfigSize);
    std::vector<unsigned> owned(config::ConfigSize, 0);
    for (const config::SettingField& field : config::settingFields()) {
        Normalisation& byte = bytes[field.offset];
        switch (field.kind) {
        case FieldKind::Bit:
        case FieldKind::TrackCode:
            owned[field.offset] |= field.kind == FieldKind::Bit ? field.bits : 3u << field.bits;
            byte = {Normalisation::Bits, owned[field.offset],
                    bitsNamed(0xFF & ~owned[field.offset]) + " written 0"};
            break;
        case FieldKind::Switch:
            byte = {Normalisation::Switch, 0, "a value other than 0 written 1"};
            break;
        case FieldKind::SwitchOff:
            break;
        case FieldKind::ListCode:
            byte = {Normalisation::Code, static_cast<unsigned>(field.choices.size()),
                    "a code of " + std::to_string(field.choices.size()) + " or more written 0xFF"};
            break;
        case FieldKind::Text:
            for (std::size_t i = 0; i < config::TextFieldSize; ++i) {
                bytes[field.offset + i] = {
                    Normalisation::Text, 0,
                    "in each text, the bytes after its first zero byte written 0"};
            }
            break;
        }
    }
    for (std::size_t at = 0; at < config::ConfigSize; ++at) {
        if (bytes[at].kind == Normalisation::Bits && owned[at] == 0xFF) {
            bytes[at] = {}; // every bit is a setting's
        }
        if (config::imageByteRoles()[at] == config::ByteRole::Forced) {
            bytes[at] = {Normalisation::Forced, config::EncodeForcedBytes.value,
                         "always written " + hex(config::EncodeForcedBytes.value, 2)};
        }
    }
    return bytes;
}

// The list as the texts show it, one line per kind of normalisation in the order of the image:
// "0x014 and 0x015: a code of 4 or more written 0xFF".
std::vector<std::string> documentedRows() {
    const std::vector<Normalisation> bytes = normalisations();
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> ranges;
    for (std::size_t at = 0; at < config::ConfigSize;) {
        std::size_t end = at + 1;
        while (end < config::ConfigSize && bytes[end].text == bytes[at].text) {
            ++end;
        }
        const std::string& text = bytes[at].text;
        if (!text.empty()) {
            if (!ranges.contains(text)) {
                order.push_back(text);
            }
            const auto first = static_cast<unsigned>(at);
            const auto last = static_cast<unsigned>(end - 1);
            if (first == last) {
                ranges[text].push_back(hex(first, 3));
            } else if (first + 1 == last) {
                ranges[text].push_back(hex(first, 3));
                ranges[text].push_back(hex(last, 3));
            } else {
                ranges[text].push_back(hex(first, 3) + " to " + hex(last, 3));
            }
        }
        at = end;
    }
    std::vector<std::string> rows;
    for (const std::string& text : order) {
        rows.push_back(joined(ranges[text]) + ": " + text);
    }
    return rows;
}

// What encode writes into a byte of the default image that holds value.
std::uint8_t encoded(std::size_t at, std::uint8_t value) {
    ConfigParameter image = config::DefaultConfig;
    image[at] = value;
    return config::reencoded(image)[at];
}

// The same for a byte of a text that holds characters up to it, or a zero byte just before it.
std::uint8_t encodedInText(std::size_t at, std::uint8_t value, bool zeroBefore) {
    ConfigParameter image = config::DefaultConfig;
    const std::size_t start = at - at % config::TextFieldSize;
    std::fill(image.begin() + start, image.begin() + at, 'A');
    if (zeroBefore) {
        image[at - 1] = 0;
    }
    image[at] = value;
    return config::reencoded(image)[at];
}

// The derived list is what encode does: every value of every byte, a byte it leaves alone
// included, and each text's bytes after a zero byte and after characters.
TEST(NormalisedBytes, AreWhatEncodeDoes) {
    const std::vector<Normalisation> bytes = normalisations();
    for (std::size_t at = 0; at < config::ConfigSize; ++at) {
        const Normalisation& byte = bytes[at];
        for (unsigned v = 0; v <= 0xFF; ++v) {
            const auto value = static_cast<std::uint8_t>(v);
            unsigned expected = v;
            switch (byte.kind) {
            case Normalisation::None:
                break;
            case Normalisation::Forced:
                expected = byte.value;
                break;
            case Normalisation::Bits:
                expected = v & byte.value;
                break;
            case Normalisation::Switch:
                expected = v != 0 ? 1 : 0;
                break;
            case Normalisation::Code:
                expected = v < byte.value ? v : 0xFF;
                break;
            case Normalisation::Text:
                if (at % config::TextFieldSize != 0) {
                    EXPECT_EQ(encodedInText(at, value, false), v) << hex(at, 3);
                    EXPECT_EQ(encodedInText(at, value, true), 0u) << hex(at, 3);
                    continue;
                }
                break; // a text's first byte is its own
            }
            EXPECT_EQ(encoded(at, value), expected) << hex(at, 3) << " holding " << v;
        }
    }
}

// Lines of text that start with prefix, prefix left out; in the manual page, those after the
// line given.
std::vector<std::string> linesOf(const std::string& text, const std::string& prefix,
                                 const std::string& after = "") {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string previous;
    for (std::string line; std::getline(in, line); previous = line) {
        if (line.starts_with(prefix) && (after.empty() || previous == after)) {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

TEST(NormalisedBytes, AreListedInTheReadme) {
    std::vector<std::string> listed;
    for (const std::string& line : linesOf(readFile(README_FILE), "- 0x")) {
        listed.push_back("0x" + line);
    }
    EXPECT_EQ(listed, documentedRows());
}

TEST(NormalisedBytes, AreListedInTheManualPage) {
    EXPECT_EQ(linesOf(readFile(MAN_PAGE_FILE), "", ".IP \\(bu 2"), documentedRows());
}

} // namespace
