#pragma once

#include <string_view>

// The blanks of a line, one rule for every reader: between the words of a line, a space or a
// TAB; around a whole line or a number, any white space.

// A space or a TAB.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A space, a TAB, a line end (CR, LF) or a page or line feed (\f, \v).
constexpr bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');  // TAB, LF, \v, \f and CR stand in a row
}

// The text without white space at either end.
constexpr std::string_view TrimWhiteSpace(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}
