/*
 * Converts between the window's UTF-16 text and the image's single-byte Windows-1252 bytes. Bytes
 * outside 0x80–0x9F stand for the code unit of the same value, and bytes inside that range go
 * through HighControls in both directions: by index when decoding, by a search of the table when
 * encoding. toWindows1252 uses windows1252Byte for each code unit and writes '?' wherever it finds
 * none.
 */
#include "Windows1252.h"

#include <algorithm>
#include <array>

namespace config {

namespace {

// Bytes 0x80-0x9F; every other byte is the Latin-1 character of the same value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

constexpr bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

// Both plain ranges pass through unchanged, so 0x41 gives 0x41 and 0xE9 gives 0xE9; anything else,
// including a code point in 0x80–0x9F, is found only if HighControls holds it.
std::optional<std::uint8_t> windows1252Byte(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<std::uint8_t>(character);
    }
    // A linear search of the 32 entries; the entry at index i stands for byte 0x80 + i, so index 2
    // gives 0x82.
    const auto it = std::find(HighControls.begin(), HighControls.end(), character);
    if (it == HighControls.end()) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(0x80 + (it - HighControls.begin()));
}

std::u16string fromWindows1252(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        // The cast through unsigned char keeps bytes from 0x80 up from turning negative, so char
        // -1 becomes 0xFF and then U+00FF.
        const auto b = static_cast<unsigned char>(byte);
        text.push_back(b >= 0x80 && b < 0xA0 ? HighControls[b - 0x80] : char16_t{b});
    }
    return text;
}

std::string toWindows1252(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // The high surrogate itself has no byte and becomes '?', so skipping its low half gives
        // one '?' for the pair; a lone surrogate of either kind also gives one '?'.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i; // one character beyond the code page, one '?'
        }
        bytes.push_back(static_cast<char>(windows1252Byte(c).value_or('?')));
    }
    return bytes;
}

} // namespace config
