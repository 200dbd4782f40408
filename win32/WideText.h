#pragma once

#include "win32/Windows.h"

#include <string>
#include <string_view>

namespace win32 {

// UTF-8 as the UTF-16 that Windows' wide calls take, and back.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view wide);

// A window's text (a control's, or a window's caption), whole.
std::wstring windowText(HWND window);

} // namespace win32
