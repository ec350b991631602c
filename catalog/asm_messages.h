#pragma once

#include <string>
#include <string_view>

// The small pieces the reader's and the encoder's messages are made of.

// 'text', the part of a line a message names. Built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict) on "'" + text + "'".
inline std::string Quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append("'").append(text).append("'");
    return quoted;
}

// Stores the message in error and says the step failed.
inline bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}
