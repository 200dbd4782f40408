/*
 * Encodes single code points as UTF-8 and decodes whole texts strictly: the first malformed
 * sequence fails the entire text, and no character is replaced. appendUtf8 picks the length from
 * the value alone and checks nothing.
 */
#include "profile/Utf8.h"

namespace profile {

void appendUtf8(std::string& text, char32_t character) {
    const auto byte = [&text](char32_t value) {
        text.push_back(static_cast<char>(value));
    };
    // For example, U+20B9 is below 0x10000, so it takes three bytes: E2 82 B9.
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | character >> 6);
        byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        byte(0xE0 | character >> 12);
        byte(0x80 | (character >> 6 & 0x3F));
        byte(0x80 | (character & 0x3F));
    } else {
        byte(0xF0 | character >> 18);
        byte(0x80 | (character >> 12 & 0x3F));
        byte(0x80 | (character >> 6 & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}

std::optional<std::u32string> decodeUtf8(std::string_view text) {
    std::u32string characters;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        char32_t character = 0;
        char32_t smallest = 0; // below it the form is overlong
        if (lead < 0x80) {
            length = 1;
            character = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            character = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            character = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            character = lead & 0x07;
            smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the text's end fails here, before any byte past the end is read.
        if (at + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            character = character << 6 | (next & 0x3F);
        }
        // C0 80 decodes to 0, which is below smallest, so it fails as overlong. The other checks
        // reject surrogates and the values past U+10FFFF that leads F4 to F7 can build.
        if (character < smallest || character > 0x10FFFF ||
            (character >= 0xD800 && character <= 0xDFFF)) {
            return std::nullopt;
        }
        characters.push_back(character);
        at += length;
    }
    return characters;
}

} // namespace profile
