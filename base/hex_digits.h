#pragma once

#include <cstddef>
#include <cstdint>

// Digits of base 10 and 16, read and written the one way the whole program does.

// The value of a hex digit in either case, or -1 for any other character.
int HexDigitValue(char c);

// The value of a digit of base 10 or 16, or -1 for a character that is none.
int DigitValue(char c, int base);

// The largest number of hex digits a 32-bit value takes.
inline constexpr int kMaxHexDigits = 8;

// Writes the value in upper-case hex without prefix, padded on the left with "0" to at least
// minDigits digits (at most eight), into a caller's buffer of at least eight characters;
// returns how many were written. Lets hot paths format without allocating.
std::size_t FormatHexTo(char* buffer, std::uint32_t value, int minDigits);
