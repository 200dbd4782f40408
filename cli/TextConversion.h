#pragma once

#include <string>
#include <string_view>

namespace cli {

// A wide string as the HID library reports a device's strings (UTF-32, or UTF-16 where wchar_t
// has 16 bits), in UTF-8.
std::string toUtf8(std::wstring_view text);

} // namespace cli
