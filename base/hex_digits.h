#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Digits of base 10 and 16, read and written the one way the whole program does.

// The value of a hex digit in either case, or -1 for any other character.
int HexDigitValue(char c);

// The value of a digit of base 10 or 16, or -1 for a character that is none.
int DigitValue(char c, int base);

// The largest number of hex digits a 32-bit value takes.
inline constexpr int kMaxHexDigits = 8;

enum class HexLetters : bool { Upper, Lower };

// A value of up to 64 bits in lower-case hex, without prefix or padding: "1f".
std::string LowerHexText(std::uint64_t value);

// Writes the value in hex without prefix, upper case unless asked otherwise, padded on the left
// with "0" to at least minDigits digits (at most eight), into a caller's buffer of at least
// eight characters, all of which it may overwrite; returns the number of digits. Lets hot
// paths format without allocating, and is defined here so that they can inline it.
inline std::size_t FormatHexTo(char* buffer, std::uint32_t value, int minDigits,
                               HexLetters letters = HexLetters::Upper) {
    const int significant = std::max((static_cast<int>(std::bit_width(value)) + 3) / 4, 1);
    const int length = std::clamp(minDigits, significant, kMaxHexDigits);
    const char letterA = letters == HexLetters::Lower ? 'a' : 'A';
    if constexpr (std::endian::native != std::endian::little) {
        for (int i = length - 1; i >= 0; --i) {
            const auto nibble = static_cast<char>(value & 0xFU);
            buffer[i] = static_cast<char>(nibble < 10 ? '0' + nibble : letterA + nibble - 10);
            value >>= 4;
        }
        return static_cast<std::size_t>(length);
    }
    // All eight digits at once in one 64-bit word (SWAR): the nibbles spread one to a byte, the
    // most significant in the lowest byte, which is the first in memory.
    std::uint64_t nibbles = value >> 16 | std::uint64_t{value & 0xFFFFU} << 32;
    nibbles = (nibbles >> 8 & 0x000000FF000000FF) | (nibbles & 0x000000FF000000FF) << 16;
    nibbles = (nibbles >> 4 & 0x000F000F000F000F) | (nibbles & 0x000F000F000F000F) << 8;
    // Each byte made its digit: '0' added to all, and the gap up to the letters to those of 10
    // and more (whose byte carries into bit 4 once 6 is added).
    constexpr std::uint64_t kEveryByte = 0x0101010101010101;
    const std::uint64_t tens = (nibbles + 6 * kEveryByte) >> 4 & kEveryByte;
    const std::uint64_t digits =
        nibbles + '0' * kEveryByte + tens * static_cast<std::uint64_t>(letterA - '0' - 10);
    // The leading zeros past the padding shifted out; zeros follow the digits.
    const std::uint64_t kept = digits >> (8 * (kMaxHexDigits - length));
    std::memcpy(buffer, &kept, sizeof kept);
    return static_cast<std::size_t>(length);
}

// Each byte's two hex digits, for writers that put out many bytes: HexPairs(...)[0xAB] is
// {'A', 'B'} (or {'a', 'b'}).
constexpr std::array<std::array<char, 2>, 256> HexPairs(HexLetters letters) {
    const char* digits = letters == HexLetters::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t byte = 0; byte < pairs.size(); ++byte) {
        pairs[byte] = {digits[byte >> 4], digits[byte & 0xF]};
    }
    return pairs;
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
