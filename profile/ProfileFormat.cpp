/*
 * Tells a profile from other content. isProfileText reads only the first line that is neither
 * blank nor a comment, after an optional UTF-8 byte order mark. isToml parses with toml++ only
 * after breachedLimit has let the text through.
 */
#include "profile/ProfileFormat.h"

#include "profile/ProfileLimits.h"

#include <toml++/toml.h>

namespace profile {

namespace {

constexpr std::string_view Blanks = " \t\r";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmedStart(std::string_view text) {
    const std::size_t start = text.find_first_not_of(Blanks);
    // A line of nothing but blanks, including a lone '\r' from CRLF, comes back empty and is
    // skipped as blank.
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

} // namespace

bool isProfileText(std::string_view content) {
    if (content.find('\0') != std::string_view::npos) {
        return false;
    }
    if (content.starts_with(ByteOrderMark)) {
        content.remove_prefix(ByteOrderMark.size());
    }
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        const std::string_view line = trimmedStart(content.substr(0, end));
        // The last line, with no '\n' after it, empties content and ends the loop.
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!line.starts_with(FormatKey)) {
            return false;
        }
        const std::string_view rest = trimmedStart(line.substr(FormatKey.size()));
        // "format = x" passes, but "formatted = 1" fails, because what follows "format" there is
        // "ted".
        return rest.starts_with('=');
    }
    return false;
}

bool isToml(std::string_view content) {
    if (const auto breach = breachedLimit(content)) {
        // A size breach has no line, so a text over the size limit is reported as not TOML.
        return breach->line.has_value(); // nested too deep, rather than too large
    }
    try {
        static_cast<void>(toml::parse(content));
        return true;
    } catch (const toml::parse_error&) {
        return false;
    }
}

} // namespace profile
