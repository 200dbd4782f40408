#include "profile/ProfileText.h"

#include "config/Windows1252.h"
#include "profile/Utf8.h"

namespace profile {

std::string textToUtf8(std::string_view windows1252) {
    std::string utf8;
    // Every character of the code page lies in the Basic Multilingual Plane, none a surrogate.
    for (const char16_t character : config::fromWindows1252(windows1252)) {
        appendUtf8(utf8, character);
    }
    return utf8;
}

std::variant<std::string, Unrepresentable> textFromUtf8(std::string_view utf8) {
    const auto characters = decodeUtf8(utf8);
    if (!characters) {
        return Unrepresentable{U'\uFFFD'};
    }
    std::string bytes;
    for (const char32_t character : *characters) {
        const auto byte = config::windows1252Byte(character);
        if (!byte) {
            return Unrepresentable{character};
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

} // namespace profile
