/*
 * Turns a wide string into UTF-8, joining surrogate pairs where wchar_t has 16 bits and writing
 * U+FFFD for any lone surrogate or value past U+10FFFF.
 */
#include "reader/WideText.h"

#include <cstddef>
#include <type_traits>

namespace reader {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Only a 16-bit wchar_t (Windows) carries surrogate pairs; elsewhere these go unused.
[[maybe_unused]] bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

[[maybe_unused]] bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append(std::string& out, char32_t c) {
    // Values that no UTF-8 sequence may carry are replaced before encoding, so one of the four
    // branches below always fits.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = Replacement;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For example U+00E9 gives 0xC3 then 0xA9.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string toUtf8(std::wstring_view text) {
    std::string out;
    // Each unit gives at least one byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Through an unsigned type, so that a 32-bit wchar_t above 0x7FFFFFFF is no negative.
        char32_t c = static_cast<std::make_unsigned_t<wchar_t>>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate at the end or before a non-low unit stays alone and becomes U+FFFD;
            // the next unit is read by itself. D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = U+1F600.
            if (isHighSurrogate(c) && i + 1 < text.size()) {
                const char32_t low = static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]);
                if (isLowSurrogate(low)) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        append(out, c);
    }
    return out;
}

} // namespace reader
