/*
 * Turns one character into its digit value, with the hex reading serving smaller bases too.
 */
#include "hex_digits.h"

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
    // 'A' in base 10 reads as 10 and is refused.
    return value < base ? value : -1;
}
