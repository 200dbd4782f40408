/*
 * Converts a wide string to UTF-8 one code point at a time. Where wchar_t is 16 bits, a high
 * surrogate followed by a low one is joined into one code point, and any lone surrogate or value
 * past 0x10FFFF becomes U+FFFD.
 */
#include "cli/TextConversion.h"

#include "profile/Utf8.h"

namespace cli {

std::string toUtf8(std::wstring_view text) {
    std::string utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto character = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            const bool high = character >= 0xD800 && character <= 0xDBFF;
            if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // For example, 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                character = 0x10000 + ((character - 0xD800) << 10) +
                            (static_cast<char32_t>(text[++i]) - 0xDC00);
            }
        }
        if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
            character = U'\uFFFD'; // what a device reports is shown, never trusted
        }
        profile::appendUtf8(utf8, character);
    }
    return utf8;
}

} // namespace cli
