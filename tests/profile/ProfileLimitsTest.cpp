/*
 * Exercises the limits checked on a profile's text before any parsing: a size cap and a cap of
 * three nesting levels. breachedLimit returns nothing, or the first breach with a message and,
 * when it has one, a line. The table of cases fixes which constructs add a level, and shows that
 * brackets and dots inside strings and comments do not. The last test confirms through readProfile
 * that a breach is the only problem reported and that syntax beyond it is never reached.
 */
#include "profile/ProfileLimits.h"
#include "profile/ProfileReader.h"
#include "profile/ProfileWriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using profile::breachedLimit;

const std::string Header = "format = \"veltrane-profile\"\nversion = 1\n";

// text repeated count times.
std::string times(std::string_view text, std::size_t count) {
    std::string all;
    // Reserving the full size once keeps the 60000-copy cases from reallocating as the string
    // grows.
    all.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

struct Nesting {
    const char* name;
    std::string text;
    std::optional<std::size_t> deepLine; // where the first thing too deep lies; none if nothing
};

void PrintTo(const Nesting& row, std::ostream* out) {
    *out << row.name;
}

class NestingCase : public testing::TestWithParam<Nesting> {};

TEST_P(NestingCase, FindsTheFirstThingNestedTooDeep) {
    const auto breach = breachedLimit(GetParam().text);
    // A row with no expected line must pass the limits entirely.
    if (!GetParam().deepLine) {
        EXPECT_EQ(breach, std::nullopt) << breach->message;
        return;
    }
    ASSERT_NE(breach, std::nullopt);
    EXPECT_EQ(breach->line, GetParam().deepLine);
    EXPECT_NE(breach->message.find("nested more than 3 levels deep"), std::string::npos)
        << breach->message;
}

// Three key parts may hold a one-level array, but a.b.c = [[1]] is too deep. With arrays of
// tables, [[a.b]] followed by [a.b.c] fits, while a key below [a.b.c] is reported on that key's
// own line. After a syntax fault nothing further is examined.
INSTANTIATE_TEST_SUITE_P(
    Profile, NestingCase,
    testing::Values(
        // Three levels are a profile's own.
        Nesting{"DefaultProfile",
                profile::writeProfile(config::decodeSettings(config::DefaultConfig)), std::nullopt},
        Nesting{"DottedToTheDeepest", Header + "iso.track1.prefix = \"%\"\n", std::nullopt},
        Nesting{"InlineToTheDeepest", Header + "iso = { track1 = { prefix = \"%\" } }\n",
                std::nullopt},
        Nesting{"EmptyTableAtTheDeepest", Header + "[iso.track1.prefix]\n", std::nullopt},
        Nesting{"ArraysToTheDeepest", "a = [[[1, 2], []], [[3]]]\n", std::nullopt},
        Nesting{"ArrayAtTheDeepest", "[iso.track1]\nprefix = [\"%\", 1.5]\n", std::nullopt},
        Nesting{"TablesInAnArray", "a = [{ b = { c = 1 } }, {}]\n", std::nullopt},
        Nesting{"ArrayOfTables", "[[a.b]]\nc = 1\n[[a.b]]\n[a.b.c]\n", std::nullopt},
        // Brackets and dots in strings and comments are no structure.
        Nesting{"InStrings",
                "[iso.track1]\nprefix = \"[a.b.c.d] \\\" x.y.z.w = 1\"\nsuffix = 'a.b.c.d = {'\n",
                std::nullopt},
        Nesting{"InMultiLineStrings",
                "a = \"\"\"\n[a.b.c.d]\n\\\"\"\"\nx.y.z.w = 1\"\"\"\"\nb = '''\n[[[[\n'''\n",
                std::nullopt},
        Nesting{"InComments", "# [a.b.c.d]\na = 1 # b.c.d.e = {\n[b] # [[[[\n", std::nullopt},
        Nesting{"QuotedDots", "\"a.b.c.d\" = 1\n'a.b'.\"c.d\".e = 2\n", std::nullopt},
        Nesting{"PlainValues", "a = 1979-05-27 07:32:00Z\nb = 1.5e3\nc = [ 1.5 , -inf ]\n",
                std::nullopt},
        // A fault of syntax ends the look where it ends the parser.
        Nesting{"AfterAFault", "a = \n[a.b.c.d]\n", std::nullopt},
        // Deeper than three levels.
        Nesting{"Header", Header + "[iso.track1.prefix.x]\n", 3},
        Nesting{"KeyBelowTheDeepestTable", "[a.b.c]\n\nd = 1\n", 3},
        Nesting{"DottedKey", "# a\na.b.c.d = 1\n", 2},
        Nesting{"DottedKeyInATable", "[a]\nb.c.d = 1\n", 2},
        Nesting{"InlineTables", "a = { b = { c = { d = 1 } } }\n", 1},
        Nesting{"Arrays", "a = [[[[1]]]]\n", 1},
        Nesting{"ArrayBelowTheDeepestKey", "a.b.c = [[1]]\n", 1},
        Nesting{"KeyInAnArrayOfTables", "[[a.b.c]]\nd = 1\n", 2},
        Nesting{"TableBelowAnArrayOfTables", "[[a]]\n[[a.b]]\n[a.b.c]\nd = 1\n", 4},
        Nesting{"TablesInArrays", "x = [{ a = [{ b = [{ c = 1 }] }] }]\n", 1},
        Nesting{"CarriageReturns", "a = 1\r\n\r\n[a.b.c.d]\r\n", 3},
        Nesting{"AfterAMultiLineString", "s = \"\"\"\n\n\"\"\"\nt = '''\n'''\n[a.b.c.d]\n", 6},
        Nesting{"AfterAByteOrderMark", "\xEF\xBB\xBF[a.b.c.d]\n", 1},
        // The hostile files: far deeper than any stack, never closed or never ended.
        Nesting{"HeaderOf25000Levels", Header + "[" + times("a.", 24999) + "a]\n", 3},
        Nesting{"UnclosedInlineTables", "a = " + times("{ b = ", 10000), 1},
        Nesting{"UnclosedArrays", "a = " + times("[", 60000), 1}),
    [](const testing::TestParamInfo<Nesting>& info) { return info.param.name; });

TEST(ProfileLimits, TakesUpTo64KiB) {
    // Header is 40 bytes, so 40, plus 1 for the hash, plus 65494 x's, plus 1 newline is exactly
    // 65536; one more byte is over the cap.
    const std::string largest =
        Header + "#" + std::string(profile::LargestProfile - Header.size() - 2, 'x') + "\n";
    ASSERT_EQ(largest.size(), 64u * 1024);
    EXPECT_EQ(breachedLimit(largest), std::nullopt);

    const auto breach = breachedLimit(largest + "\n");
    ASSERT_NE(breach, std::nullopt);
    // Size belongs to no line, so this breach carries none.
    EXPECT_EQ(breach->line, std::nullopt);
    EXPECT_EQ(breach->message, "too large: 65537 bytes, where a profile has at most 64 KiB");
}

// The limits are checked before the text is parsed: what lies beyond the first thing nested too
// deep, a fault of syntax here, is never reached.
TEST(ProfileLimits, AreCheckedBeforeTheTextIsParsed) {
    try {
        profile::readProfile(Header + "[" + times("a.", 24999) + "a]\n= = =\n", "deep.toml");
        FAIL() << "accepted";
    } catch (const profile::InvalidProfile& invalid) {
        ASSERT_EQ(invalid.problems().size(), 1u);
        EXPECT_EQ(invalid.problems().front().describe(),
                  "deep.toml:3: nested more than 3 levels deep (column 8); a profile's keys have "
                  "at most three parts, as iso.track1.prefix has");
    }
}

} // namespace
