/*
 * Checks reader::toUtf8: each wide character becomes its UTF-8 bytes, and any unit that is no
 * character becomes the replacement character, with conversion going on after it.
 */
#include "reader/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cases run from empty and ASCII to characters of two, three and four bytes, plus the code
// points just below and above each length boundary. The character above 0xFFFF takes two units
// where wchar_t is 16 bits, so the same bytes are expected on both sizes.
TEST(WideText, EveryCharacterBecomesItsUtf8) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    // clang-format off
    const Case cases[] = {
        {L"",                      ""},
        {L"Card Reader",           "Card Reader"},
        {L"\u00e9",                "\xc3\xa9"},
        {L"\u20ac",                "\xe2\x82\xac"},
        {L"\U0001F4B3",            "\xf0\x9f\x92\xb3"},
        {L"\u007f\u0080\u07ff\u0800\uffff", "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(reader::toUtf8(c.wide), c.utf8);
    }
}

TEST(WideText, WhatIsNoCharacterBecomesTheReplacementCharacter) {
    const std::string replacement = "\xef\xbf\xbd";
    std::wstring lone;
    // 0xD800 with nothing to pair with is replaced by one replacement character, and the 'x' after
    // it still comes through.
    lone += static_cast<wchar_t>(0xD800);
    lone += L'x';
    EXPECT_EQ(reader::toUtf8(lone), replacement + "x");
    // Only a 32-bit wchar_t can hold a unit above 0x10FFFF or one that is all ones.
    if constexpr (sizeof(wchar_t) == 4) {
        EXPECT_EQ(reader::toUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), replacement);
        EXPECT_EQ(reader::toUtf8(std::wstring(1, static_cast<wchar_t>(-1))), replacement);
    }
}

} // namespace
