#pragma once

// A text setting travels as Windows-1252 bytes in the image and as Unicode in a profile.

#include <string>
#include <string_view>
#include <variant>

namespace profile {

// A text setting's bytes as UTF-8.
std::string textToUtf8(std::string_view windows1252);

// The first character of a text that Windows-1252 cannot hold (U+FFFD for a text that is not
// well-formed UTF-8).
struct Unrepresentable {
    char32_t character;
};

// The Windows-1252 bytes of a UTF-8 text, or the first character the code page has no byte for:
// never a replacement.
std::variant<std::string, Unrepresentable> textFromUtf8(std::string_view utf8);

} // namespace profile
