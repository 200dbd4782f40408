#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace config {

// The image's texts are single-byte Windows-1252. The five bytes that code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value,
// so every byte survives a trip through the window's text and back.
std::u16string fromWindows1252(std::string_view bytes);

// A character that Windows-1252 cannot represent becomes '?' (a surrogate pair counts as one
// character).
std::string toWindows1252(std::u16string_view text);

// The byte that stands for one character (a Unicode code point), or none when Windows-1252 cannot
// represent it; for a caller that must refuse such a character rather than replace it.
std::optional<std::uint8_t> windows1252Byte(char32_t character);

} // namespace config
