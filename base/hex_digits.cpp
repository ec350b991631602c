#include "hex_digits.h"

#include <algorithm>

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

std::size_t FormatHexTo(char* buffer, std::uint32_t value, int minDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    int length = 1;
    while (length < kMaxHexDigits && (value >> (4 * length)) != 0) {
        ++length;
    }
    length = std::clamp(minDigits, length, kMaxHexDigits);
    for (int i = length - 1; i >= 0; --i) {
        buffer[i] = kDigits[value & 0xFU];
        value >>= 4;
    }
    return static_cast<std::size_t>(length);
}
