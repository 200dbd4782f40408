/*
 * Tests the conversion between single-byte Windows-1252 text and UTF-16 in both directions.
 * fromWindows1252 turns each byte into exactly one UTF-16 unit, and windows1252Byte is the strict
 * lookup back, giving an optional byte. toWindows1252 encodes a whole string and puts one '?' in
 * place of each character the page can't hold. A surrogate pair counts as one character here, and
 * so does each unpaired surrogate. The cases cover every byte, the 0x80–0x9F block where the page
 * departs from Latin-1, and text outside the page.
 */
#include "config/Windows1252.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using config::fromWindows1252;
using config::toWindows1252;
using config::windows1252Byte;

// The loop starts at 1, so the joined string holds no zero byte; byte 0 is still checked through
// windows1252Byte in the next test.
TEST(Windows1252, EveryNonZeroByteSurvivesTheRoundTrip) {
    std::string all;
    for (int byte = 1; byte <= 0xFF; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::u16string text = fromWindows1252(one);
        // ASSERT rather than EXPECT, because the message below reads text[0], which must exist.
        ASSERT_EQ(text.size(), 1u) << byte;
        EXPECT_EQ(toWindows1252(text), one)
            << "byte " << byte << " became U+" << std::hex << int{text[0]};
        all += one;
    }
    // All 255 bytes in one string show that whole strings convert in order, not just lone
    // characters.
    EXPECT_EQ(toWindows1252(fromWindows1252(all)), all);
}

TEST(Windows1252, EveryByteIsTheByteOfItsOwnCharacter) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const std::u16string text = fromWindows1252(std::string(1, static_cast<char>(byte)));
        // windows1252Byte returns an optional, so nullopt fails this comparison; each of the 256
        // decoded characters must map back to the byte it came from.
        EXPECT_EQ(windows1252Byte(text[0]), byte) << "U+" << std::hex << int{text[0]};
    }
}

// Strict lookup: no replacement character, whatever lies beyond the code page.
TEST(Windows1252, HasNoByteForACharacterBeyondTheCodePage) {
    // U+0080 and U+009F lose their bytes to the euro sign and Ÿ. U+0100 lies just past Latin-1.
    // 0xD83D and 0xDE00 are lone surrogates, and 0x110000 lies past Unicode. char32_t lets values
    // above U+FFFF be passed.
    for (const char32_t character :
         {U'\u0080', U'\u009F', U'\u0100', U'\u20AD', U'\uFFFD', char32_t{0xD83D}, char32_t{0xDE00},
          U'\U0001F600', char32_t{0x110000}}) {
        EXPECT_EQ(windows1252Byte(character), std::nullopt)
            << "U+" << std::hex << std::uint32_t{character};
    }
}

// The block where the code page differs from Latin-1, written as the characters themselves.
TEST(Windows1252, ConvertsItsOwnPunctuationAndLetters) {
    // Twenty-seven characters against twenty-seven bytes; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are
    // absent, as the mapping suite below treats them.
    const std::u16string text = u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";
    const std::string bytes = "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"
                              "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F";
    EXPECT_EQ(fromWindows1252(bytes), text);
    EXPECT_EQ(toWindows1252(text), bytes);
}

// One byte and the single UTF-16 unit it must decode to.
struct Mapping {
    unsigned char byte;
    char16_t character;
};

// Lets gtest name a failing parameter by its byte number.
void PrintTo(const Mapping& m, std::ostream* os) {
    *os << "byte " << int{m.byte};
}

class KnownMapping : public testing::TestWithParam<Mapping> {};

TEST_P(KnownMapping, ConvertsBothWays) {
    const Mapping& m = GetParam();
    const std::string bytes(1, static_cast<char>(m.byte));
    EXPECT_EQ(fromWindows1252(bytes), std::u16string(1, m.character));
    EXPECT_EQ(toWindows1252(std::u16string(1, m.character)), bytes);
}

// The five bytes the code page leaves undefined stand for the control characters of that value.
INSTANTIATE_TEST_SUITE_P(CodePage, KnownMapping,
                         testing::Values(Mapping{0x41, u'A'}, Mapping{0x7F, 0x007F},
                                         Mapping{0x80, 0x20AC}, Mapping{0x81, 0x0081},
                                         Mapping{0x8D, 0x008D}, Mapping{0x8F, 0x008F},
                                         Mapping{0x90, 0x0090}, Mapping{0x9D, 0x009D},
                                         Mapping{0x9F, 0x0178}, Mapping{0xA0, 0x00A0},
                                         Mapping{0xE9, 0x00E9}, Mapping{0xFF, 0x00FF}));

// Input text and the exact bytes toWindows1252 must produce for it.
struct Unrepresentable {
    std::u16string text;
    std::string bytes;
};

class ToWindows1252 : public testing::TestWithParam<Unrepresentable> {};

TEST_P(ToWindows1252, ReplacesEachForeignCharacterWithOneQuestionMark) {
    EXPECT_EQ(toWindows1252(GetParam().text), GetParam().bytes);
}

// A pair such as U+1F600 yields one '?', not two. A lone high surrogate at the end or before 'z',
// a lone low surrogate, and two low surrogates in a row each yield one '?'.
INSTANTIATE_TEST_SUITE_P(
    CodePage, ToWindows1252,
    testing::Values(Unrepresentable{u"a\u4E2Db", "a?b"},
                    Unrepresentable{u"\u0080", "?"}, // its byte is the euro sign's
                    Unrepresentable{u"\u0100\u20AD\uFFFD", "???"},
                    Unrepresentable{u"x\U0001F600y", "x?y"},
                    Unrepresentable{u"\U0001F600\U00010348", "??"},
                    Unrepresentable{std::u16string(u"a") + char16_t{0xD83D}, "a?"},
                    Unrepresentable{std::u16string(1, char16_t{0xD83D}) + u"z", "?z"},
                    Unrepresentable{std::u16string(u"a") + char16_t{0xDE00} + u"b", "a?b"},
                    Unrepresentable{std::u16string(2, char16_t{0xDE00}), "??"}));

} // namespace
