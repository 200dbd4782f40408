/*
 * Converts text between UTF-8 and the UTF-16 of Windows' wide calls, and reads a window's text.
 * Each conversion calls Windows twice, first with no buffer to learn the output length, then again
 * to fill a string of exactly that length. Sizes pass through lengthOf because the Windows calls
 * count in int.
 */
#include "win32/WideText.h"

#include <climits>
#include <stdexcept>

namespace win32 {
namespace {

// Throws std::length_error for sizes above INT_MAX instead of letting the cast wrap.
int lengthOf(std::size_t size) {
    if (size > INT_MAX) {
        throw std::length_error("a text too long for Windows");
    }
    return static_cast<int>(size);
}

} // namespace

std::wstring wide(std::string_view utf8) {
    // Empty input returns at once, without calling Windows.
    if (utf8.empty()) {
        return {};
    }
    const int size = lengthOf(utf8.size());
    // The length is passed explicitly, so the counted result holds no terminating null.
    std::wstring text(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), lengthOf(text.size()));
    return text;
}

std::string utf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = lengthOf(wide.size());
    std::string text(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size,
                                                                  nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), lengthOf(text.size()), nullptr,
                        nullptr);
    return text;
}

std::wstring windowText(HWND window) {
    // One extra character leaves room for the null GetWindowTextW writes; resizing to the copied
    // count drops it, so length 5 gives a buffer of 6, then 5.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace win32
