#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program's single rules for reading and writing hexadecimal text.

// The value of a hex digit in either case, or -1 for any other character.
int HexDigitValue(char c);

// The value of a digit of base 10 or 16, or -1 for a character that is none.
int DigitValue(char c, int base);

// Reads text made only of hex digits (either case) as a 32-bit pattern, returned as a signed
// integer. Empty text, any other character, or a value wider than 32 bits gives defaultValue.
std::int32_t ParseHex(std::string_view text, std::int32_t defaultValue);

// Writes the value's 32-bit pattern in upper-case hex without prefix, padded on the left with
// "0" to at least minDigits digits and never cut.
std::string FormatHex(std::int32_t value, int minDigits);

// The same digits (padded to at most eight) written into a caller's buffer of at least eight
// characters; returns how many were written. Lets hot paths format without allocating.
std::size_t FormatHexTo(char* buffer, std::uint32_t value, int minDigits);
