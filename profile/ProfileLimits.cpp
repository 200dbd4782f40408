#include "profile/ProfileLimits.h"

namespace profile {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Follows TOML's structure far enough to know how deep each key and value lies: keys (bare or
// quoted, dotted), table headers, strings of all four kinds, comments, arrays and inline tables.
// It is lenient where TOML is strict (any character that is not structure may be part of a bare
// key or a plain value), so that it never stops on a text the parser would read on; it stops at
// the first place where no TOML can go on, and there the parser stops too. Its own nesting is
// bounded by the limit it checks, so it cannot run deep itself.
class DepthScanner {
public:
    explicit DepthScanner(std::string_view text)
        : text_(text) {}

    std::optional<LimitBreach> scan() {
        if (text_.starts_with(ByteOrderMark)) {
            at_ = ByteOrderMark.size();
        }
        std::size_t tableLevel = 0;
        while (skipBlankLinesAndComments()) {
            if (peek() == '[') {
                if (!header(tableLevel)) {
                    break;
                }
            } else {
                std::size_t parts = 0;
                if (!key(tableLevel, parts) || !expect('=') || !value(tableLevel + parts)) {
                    break;
                }
            }
            if (!endOfLine()) {
                break;
            }
        }
        return breach_;
    }

private:
    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[at_]; }
    bool lookingAt(std::string_view word) const { return text_.substr(at_).starts_with(word); }

    void advance() {
        if (text_[at_] == '\n') {
            ++line_;
            lineStart_ = at_ + 1;
        }
        ++at_;
    }

    // Always false, so that a caller can return it: the scan stops here.
    bool tooDeep(std::size_t where) {
        breach_ = LimitBreach{line_, "nested more than " + std::to_string(DeepestLevel) +
                                         " levels deep (column " +
                                         std::to_string(where - lineStart_ + 1) +
                                         "); a profile's keys have at most three parts, as "
                                         "iso.track1.prefix has"};
        return false;
    }

    bool deeperThanAllowed(std::size_t level) const { return level > DeepestLevel; }

    void skipBlanks() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t')) {
            advance();
        }
    }

    void skipComment() {
        while (!atEnd() && peek() != '\n') {
            advance();
        }
    }

    // Blanks, line ends and comments, as between statements and between an array's values.
    // False at the end of the text.
    bool skipBlankLinesAndComments() {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                advance();
            } else if (c == '#') {
                skipComment();
            } else {
                return true;
            }
        }
        return false;
    }

    bool expect(char wanted) {
        skipBlanks();
        if (atEnd() || peek() != wanted) {
            return false;
        }
        advance();
        skipBlanks();
        return true;
    }

    // After a statement: blanks, perhaps a comment, then the line's end or the text's.
    bool endOfLine() {
        skipBlanks();
        if (peek() == '#') {
            skipComment();
        }
        if (peek() == '\r') {
            advance();
        }
        if (atEnd()) {
            return true;
        }
        if (peek() != '\n') {
            return false;
        }
        advance();
        return true;
    }

    static bool isStructure(char c) {
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '.':
        case '=':
        case ',':
        case '#':
        case '"':
        case '\'':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }
    }

    // One string, its opening quote at hand; line ends count only in the multi-line kinds.
    bool string() {
        const char quote = peek();
        const bool multiLine = lookingAt(std::string(3, quote));
        const bool escapes = quote == '"';
        at_ += multiLine ? 3 : 1;
        while (!atEnd()) {
            const char c = peek();
            if (escapes && c == '\\') {
                advance();
                if (atEnd()) {
                    return false;
                }
                advance();
            } else if (c == quote) {
                if (!multiLine) {
                    advance();
                    return true;
                }
                std::size_t run = 0;
                while (peek() == quote && !atEnd()) {
                    advance();
                    ++run;
                }
                if (run >= 3) {
                    return true; // up to two of them belong to the text
                }
            } else if (c == '\n' && !multiLine) {
                return false;
            } else {
                advance();
            }
        }
        return false;
    }

    // A dotted key whose first part lies at level base + 1; parts counts its parts.
    bool key(std::size_t base, std::size_t& parts) {
        parts = 0;
        while (true) {
            skipBlanks();
            const std::size_t start = at_;
            if (peek() == '"' || peek() == '\'') {
                if (!string()) {
                    return false;
                }
            } else {
                while (!atEnd() && !isStructure(peek())) {
                    advance();
                }
                if (at_ == start) {
                    return false;
                }
            }
            if (deeperThanAllowed(base + ++parts)) {
                return tooDeep(start);
            }
            skipBlanks();
            if (peek() != '.' || atEnd()) {
                return true;
            }
            advance();
        }
    }

    // [a.b] and [[a.b]] open a table at the level of their last part: the tables of an array
    // of tables lie at the array's level, as a table in any array does.
    bool header(std::size_t& tableLevel) {
        const std::string_view closing = lookingAt("[[") ? "]]" : "]";
        at_ += closing.size();
        if (!key(0, tableLevel) || !lookingAt(closing)) {
            return false;
        }
        at_ += closing.size();
        return true;
    }

    // A value at level: a string, an array, an inline table, or anything else up to the next
    // structure (numbers, booleans, dates with a blank inside them).
    bool value(std::size_t level) {
        skipBlanks();
        const char c = peek();
        if (atEnd()) {
            return false;
        }
        if (c == '"' || c == '\'') {
            return string();
        }
        if (c == '[' || c == '{') {
            advance();
            return c == '[' ? array(level) : inlineTable(level);
        }
        const std::size_t start = at_;
        while (!atEnd() &&
               (!isStructure(peek()) || peek() == ' ' || peek() == '\t' || peek() == '.')) {
            advance();
        }
        return at_ != start;
    }

    // After an element of an array or an inline table: a comma (taken), or its closing bracket.
    bool separated(char closing) {
        if (!skipBlankLinesAndComments()) {
            return false;
        }
        if (peek() == ',') {
            advance();
            return true;
        }
        return peek() == closing;
    }

    // An array's tables lie at its level, their keys one below; an array in it lies one level
    // below it.
    bool array(std::size_t level) {
        while (true) {
            if (!skipBlankLinesAndComments()) {
                return false;
            }
            if (peek() == ']') {
                advance();
                return true;
            }
            if (peek() == '[' && deeperThanAllowed(level + 1)) {
                return tooDeep(at_);
            }
            if (!value(peek() == '[' ? level + 1 : level) || !separated(']')) {
                return false;
            }
        }
    }

    bool inlineTable(std::size_t level) {
        while (true) {
            if (!skipBlankLinesAndComments()) {
                return false;
            }
            if (peek() == '}') {
                advance();
                return true;
            }
            std::size_t parts = 0;
            if (!key(level, parts) || !expect('=') || !value(level + parts) || !separated('}')) {
                return false;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::size_t lineStart_ = 0;
    std::optional<LimitBreach> breach_;
};

} // namespace

std::optional<LimitBreach> breachedLimit(std::string_view text) {
    if (text.size() > LargestProfile) {
        return LimitBreach{std::nullopt, "too large: " + std::to_string(text.size()) +
                                             " bytes, where a profile has at most " +
                                             std::to_string(LargestProfile / 1024) + " KiB"};
    }
    return DepthScanner(text).scan();
}

} // namespace profile
