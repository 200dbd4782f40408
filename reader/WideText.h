#pragma once

#include <string>
#include <string_view>

namespace reader {

// A device's or the HID library's wide string as UTF-8: UTF-32 where wchar_t has 32 bits,
// UTF-16 where it has 16 (Windows). What is not a character (a lone surrogate, a value past
// U+10FFFF) becomes U+FFFD, so that the result is always valid UTF-8.
std::string toUtf8(std::wstring_view text);

} // namespace reader
