#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace profile {

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& text, char32_t character);

// The code points of a UTF-8 text; none when it is not well-formed UTF-8 (an overlong form, a
// surrogate, a value past U+10FFFF or a cut sequence).
std::optional<std::u32string> decodeUtf8(std::string_view text);

} // namespace profile
