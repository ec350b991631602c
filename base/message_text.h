#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The user's text as a message quotes it: 'text', at most QuotedTextLength bytes of it (the
// middle left out as "..."), and every control character and byte that is no part of valid
// UTF-8 written visibly as \xNN, so that a message never drives a terminal nor floods it.
inline constexpr std::size_t QuotedTextLength = 60;

std::string QuoteText(std::string_view text);
