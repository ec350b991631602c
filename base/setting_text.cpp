/*
 * Parses setting text by consuming the view from the front: spaces, sign, base prefix, then digits
 * gathered as a 64-bit magnitude.
 */
#include "setting_text.h"

#include <limits>

#include "hex_digits.h"

namespace {

// Strips a hex prefix from the front of text and returns the base that applies.
int TakeBase(std::string_view& text) {
    if (text.starts_with('$')) {
        text.remove_prefix(1);
        return 16;
    }
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        return 16;
    }
    return 10;
}

}  // namespace

std::optional<std::int32_t> ParseSettingInt(std::string_view text) {
    while (text.starts_with(' ')) {
        text.remove_prefix(1);
    }
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The sign comes off before the prefix, so "-$10" gives -16.
    const int base = TakeBase(text);
    // A lone sign or prefix, such as "-" or "0x", also ends up empty here.
    if (text.empty()) {
        return std::nullopt;
    }

    // The magnitude may reach 2^31 only for a negative number.
    const std::int64_t limit =
        std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (const char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps magnitude at most 2^31 before the next multiplication,
        // so even very long text cannot overflow 64 bits.
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<std::int32_t> ParseStoredSettingInt(std::string_view text) {
    // Without a NUL, find returns npos and substr keeps the whole text.
    return ParseSettingInt(text.substr(0, text.find('\0')));
}
