#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// Digits of base 10 and 16, read and written the one way the whole program does.

// The value of a hex digit in either case, or -1 for any other character.
int HexDigitValue(char c);

// The value of a digit of base 10 or 16, or -1 for a character that is none.
int DigitValue(char c, int base);

// The largest number of hex digits a 32-bit value takes.
inline constexpr int kMaxHexDigits = 8;

enum class HexLetters : bool { Upper, Lower };

// Writes the value in hex without prefix, upper case unless asked otherwise, padded on the left
// with "0" to at least minDigits digits (at most eight), into a caller's buffer of at least
// eight characters; returns how many were written. Lets hot paths format without allocating,
// and is defined here so that they can inline it.
inline std::size_t FormatHexTo(char* buffer, std::uint32_t value, int minDigits,
                               HexLetters letters = HexLetters::Upper) {
    static constexpr char kUpperDigits[] = "0123456789ABCDEF";
    static constexpr char kLowerDigits[] = "0123456789abcdef";
    const char* const digits = letters == HexLetters::Lower ? kLowerDigits : kUpperDigits;
    const int significant = std::max((static_cast<int>(std::bit_width(value)) + 3) / 4, 1);
    const int length = std::clamp(minDigits, significant, kMaxHexDigits);
    for (int i = length - 1; i >= 0; --i) {
        buffer[i] = digits[value & 0xFU];
        value >>= 4;
    }
    return static_cast<std::size_t>(length);
}

// The most characters a 32-bit value takes in decimal, sign included.
inline constexpr int kMaxDecimalChars = 11;

// Writes the value in decimal, "-" before a negative one, into a caller's buffer of at least
// kMaxDecimalChars characters; returns how many were written.
inline std::size_t FormatDecimalTo(char* buffer, std::int32_t value) {
    std::size_t length = 0;
    // The magnitude in unsigned arithmetic, where the most negative value has one too.
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        buffer[length++] = '-';
        magnitude = 0U - magnitude;
    }
    std::array<char, kMaxDecimalChars> reversed{};
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        buffer[length++] = reversed[--count];
    }
    return length;
}
