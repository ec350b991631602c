/*
 * Converts between hexadecimal text and 32-bit values, reporting bad input only through the return
 * value. DigitValue and ParseHex both rest on HexDigitValue, and FormatHex takes its digits from
 * FormatHexTo, so each direction has one place that knows the digits.
 */
#include "hex_text.h"

#include <algorithm>

namespace {

constexpr int kMaxHexDigits = 8;

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

int DigitValue(char c, int base) {
    const int value = HexDigitValue(c);
    return value < base ? value : -1;
}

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
        // Leading zeros do not count toward the limit: "0000000012" gives 0x12, while "123456789"
        // gives defaultValue before the shift could drop its top digit.
        if (value != 0 || digit != 0) {
            if (++significantDigits > kMaxHexDigits) {
                return defaultValue;
            }
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

std::size_t FormatHexTo(char* buffer, std::uint32_t value, int minDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    int length = 1;
    // The limit also keeps the shift below 32 bits, beyond which it would be undefined.
    while (length < kMaxHexDigits && (value >> (4 * length)) != 0) {
        ++length;
    }
    // For 0x1A3, minDigits 2 still gives "1A3" and 6 gives "0001A3".
    length = std::clamp(minDigits, length, kMaxHexDigits);
    for (int i = length - 1; i >= 0; --i) {
        buffer[i] = kDigits[value & 0xFU];
        value >>= 4;
    }
    return static_cast<std::size_t>(length);
}

std::string FormatHex(std::int32_t value, int minDigits) {
    char digits[kMaxHexDigits];
    // No padding is asked for here because the buffer ends at eight digits; minDigits may be
    // larger, so the zeros are added below.
    const std::size_t length = FormatHexTo(digits, static_cast<std::uint32_t>(value), 0);
    std::string text;
    if (minDigits > static_cast<int>(length)) {
        text.assign(static_cast<std::size_t>(minDigits) - length, '0');
    }
    text.append(digits, length);
    return text;
}
