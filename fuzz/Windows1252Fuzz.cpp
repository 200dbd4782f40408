// The Windows-1252 conversion, against glibc iconv's CP1252 table: every byte string converts
// to the characters the table gives and back to itself, and any UTF-16 text converts to the
// table's bytes, with '?' for a character the code page lacks. The five bytes the code page
// leaves undefined are this project's own rule: the C1 control of the same value.
#include "FuzzCheck.h"

#include "config/Windows1252.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

constexpr std::array<unsigned char, 5> UndefinedBytes = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

// Owns one iconv conversion.
class Iconv {
public:
    Iconv(const char* to, const char* from)
        : cd_(iconv_open(to, from)) {
        FUZZ_CHECK(cd_ != reinterpret_cast<iconv_t>(-1));
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // The one UTF-16 code unit iconv gives for a byte, or none when the code page has none.
    std::optional<char16_t> character(unsigned char byte) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(byte)};
        char out[4] = {};
        char* inAt = in;
        char* outAt = out;
        std::size_t inLeft = sizeof in;
        std::size_t outLeft = sizeof out;
        if (iconv(cd_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
            FUZZ_CHECK(errno == EILSEQ);
            return std::nullopt;
        }
        FUZZ_CHECK(outLeft == sizeof out - 2); // one code unit, nothing more
        return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                     static_cast<unsigned char>(out[1]) << 8);
    }

private:
    iconv_t cd_;
};

// Byte to character as the project converts: iconv's table, and the rule for the five.
struct Table {
    std::array<char16_t, 256> character{};
    std::map<char16_t, char> byte;

    Table() {
        Iconv cp1252("UTF-16LE", "CP1252");
        int undefined = 0;
        for (unsigned value = 0; value < 256; ++value) {
            const auto b = static_cast<unsigned char>(value);
            const std::optional<char16_t> defined = cp1252.character(b);
            const bool ruled = std::ranges::find(UndefinedBytes, b) != UndefinedBytes.end();
            FUZZ_CHECK(defined.has_value() != ruled);
            undefined += ruled;
            character[value] = defined.value_or(char16_t{b});
            FUZZ_CHECK(byte.emplace(character[value], static_cast<char>(b)).second);
        }
        FUZZ_CHECK(undefined == 5);
    }
};

const Table& table() {
    static const Table built;
    return built;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Table& cp1252 = table();

    // The input as bytes of the image.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = config::fromWindows1252(bytes);
    FUZZ_CHECK(text.size() == bytes.size());
    for (std::size_t i = 0; i < size; ++i)
        FUZZ_CHECK(text[i] == cp1252.character[data[i]]);
    FUZZ_CHECK(config::toWindows1252(text) == bytes);

    // The input as UTF-16 text typed or pasted into a control: a surrogate pair is one character.
    std::u16string typed(size / 2, u'\0');
    std::memcpy(typed.data(), data, typed.size() * 2);
    std::string expected;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char16_t c = typed[i];
        if (isHighSurrogate(c) && i + 1 < typed.size() && isLowSurrogate(typed[i + 1])) {
            expected += '?';
            ++i;
            continue;
        }
        const auto found = cp1252.byte.find(c);
        expected += found != cp1252.byte.end() ? found->second : '?';
    }
    FUZZ_CHECK(config::toWindows1252(typed) == expected);
    return 0;
}
