#pragma once

#include <string>
#include <string_view>

namespace win32 {

// UTF-8 as the UTF-16 that Windows' wide calls take, and back.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view wide);

} // namespace win32
