#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Eight characters at a time in one 64-bit word, the technique known as SWAR (SIMD within a
// register): the line reader looks at a whole word of text at once where a loop would branch
// on every character. The tests look at each byte on its own, no carry or borrow running from
// one byte into the next, so they hold in either byte order; each gives the high bit of every
// byte it finds.

inline constexpr std::uint64_t EveryByte = 0x0101010101010101;
inline constexpr std::uint64_t HighBits = 0x80 * EveryByte;

// The bytes below limit (at most 0x80).
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned limit) {
    const std::uint64_t raised = (word & ~HighBits) + (0x80 - limit) * EveryByte;
    return ~raised & ~word & HighBits;
}

// The bytes that are c.
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) {
    const std::uint64_t difference = word ^ (static_cast<unsigned char>(c) * EveryByte);
    return ~(((difference & ~HighBits) + ~HighBits) | difference) & HighBits;
}

// The word with its ASCII capitals made small.
constexpr std::uint64_t LowerBytes(std::uint64_t word) {
    const std::uint64_t low = word & ~HighBits;
    const std::uint64_t fromA = low + (0x80 - 'A') * EveryByte;  // high bit: 'A' or above
    const std::uint64_t pastZ = low + (0x7F - 'Z') * EveryByte;  // high bit: above 'Z'
    const std::uint64_t capitals = (fromA ^ pastZ) & ~word & HighBits;
    return word | capitals >> 2;  // 0x80 >> 2 is the bit that makes a capital small
}

constexpr std::uint64_t ReverseBytes(std::uint64_t word) {
    // Recognised by the compilers as one byte-swap instruction.
    word = (word & 0x00000000FFFFFFFF) << 32 | word >> 32;
    word = (word & 0x0000FFFF0000FFFF) << 16 | (word >> 16 & 0x0000FFFF0000FFFF);
    return (word & 0x00FF00FF00FF00FF) << 8 | (word >> 8 & 0x00FF00FF00FF00FF);
}

// Eight characters with the first in the lowest byte, whatever the processor's byte order.
inline std::uint64_t LoadFirstLow(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return std::endian::native == std::endian::little ? word : ReverseBytes(word);
}

// Eight characters with the first in the top byte, as PackMnemonic packs them.
inline std::uint64_t LoadFirstHigh(const char* at) {
    return ReverseBytes(LoadFirstLow(at));
}

// The high bits of a word loaded first-low gathered into one bit per character, the first
// character in bit 0.
constexpr std::uint32_t BitPerCharacter(std::uint64_t highBits) {
    return static_cast<std::uint32_t>(((highBits >> 7) * 0x0102040810204080) >> 56);
}
