/*
 * Converts between hex text and 32-bit patterns carried as signed integers, so "FFFFFFFF" reads as
 * -1 and -1 is written back as "FFFFFFFF".
 */
#include "hex_text.h"

std::int32_t ParseHex(std::string_view text, std::int32_t defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    std::uint32_t value = 0;
    int significantDigits = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return defaultValue;
        }
        // Leading zeros don't count towards the eight digits: "000000001" is 1, while "100000000"
        // is refused before the shift could drop its top bit.
        if (value != 0 || digit != 0) {
            if (++significantDigits > kMaxHexDigits) {
                return defaultValue;
            }
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

std::string FormatHex(std::int32_t value, int minDigits) {
    char digits[kMaxHexDigits];
    // Padding is left to the lines below, since FormatHexTo stops at eight digits.
    const std::size_t length = FormatHexTo(digits, static_cast<std::uint32_t>(value), 0);
    std::string text;
    if (minDigits > static_cast<int>(length)) {
        text.assign(static_cast<std::size_t>(minDigits) - length, '0');
    }
    text.append(digits, length);
    return text;
}
