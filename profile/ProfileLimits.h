#pragma once

// The limits of a profile's text, checked before it is parsed: a profile is a few KiB, and its
// deepest keys have three parts (iso.track1.prefix). A parser builds a document as deep as the
// text nests it, so a hostile file nested thousands of levels deep would cost it the stack or a
// great deal of memory; the check reads the text once and keeps nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

inline constexpr std::size_t LargestProfile = 64 * 1024;
inline constexpr std::size_t DeepestLevel = 3;

// Where and how a text breaks a limit.
struct LimitBreach {
    std::optional<std::size_t> line; // from 1; none for the size
    std::string message;
};

// The first limit the text breaks: its size, or a key, table, array or inline table nested more
// than DeepestLevel levels deep (an array's elements lie one level below it). None when it
// keeps within them. The text is followed as TOML up to its first fault of syntax, which
// the parser then reports: no parser reads past that fault either.
std::optional<LimitBreach> breachedLimit(std::string_view text);

} // namespace profile
