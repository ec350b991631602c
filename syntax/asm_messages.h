#pragma once

#include <string>
#include <string_view>

#include "message_text.h"

// The small pieces the reader's and the encoder's messages are made of.

// 'text', the part of a line a message names: cut to a sensible length, its control characters
// and bytes of no valid UTF-8 shown as \xNN (see QuoteText).
inline std::string Quote(std::string_view text) {
    return QuoteText(text);
}

// Stores the message in error and says the step failed.
inline bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}
