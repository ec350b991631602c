/*
 * Small helpers that recognise registers and pool loads, give value ranges and reach, and turn
 * operands and strings into the form the assembler needs. They keep no state, and apart from the
 * string reader, which appends to its caller's buffer, they answer through their return value.
 * Register names match in any case, but mnemonics are compared as they stand, so callers lower
 * them first.
 */
#include "routine_parts.h"

#include <array>
#include <cstdio>

#include "asm_messages.h"
#include "hex_digits.h"
#include "instr_forms.h"

std::string RoutineHex(std::uint64_t value) {
    if (value <= 0xFFFFFFFF) {
        char digits[kMaxHexDigits];
        return std::string("0x").append(
            digits, FormatHexTo(digits, static_cast<std::uint32_t>(value), kMaxHexDigits));
    }
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

bool IsRegisterName(std::string_view text) {
    constexpr std::size_t kLongestName = 4;  // of r0..r15 and the named registers
    // The length check comes first because text[1] is read below and the buffer holds just four
    // characters.
    if (text.size() < 2 || text.size() > kLongestName) {
        return false;
    }
    // r0..r15 first, as most operands name one.
    if ((text[0] == 'r' || text[0] == 'R') && text[1] >= '0' && text[1] <= '9') {
        if (text.size() == 2) {
            return true;
        }
        if (text.size() == 3 && text[1] == '1' && text[2] >= '0' && text[2] <= '5') {
            return true;
        }
    }
    std::array<char, kLongestName> buffer{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view lower(buffer.data(), text.size());
    // Takes what the quick test above left: "r07" counts as register 7, while "r16" is refused
    // here without a search of the named registers.
    if (lower.size() <= 3 && lower[0] == 'r' &&
        lower.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        const int number =
            lower.size() == 2 ? lower[1] - '0' : (lower[1] - '0') * 10 + lower[2] - '0';
        return number <= 15;
    }
    for (const NamedRegister& named : NamedRegisters) {
        if (named.Name == lower) {
            return true;
        }
    }
    return false;
}

bool IsPc(std::string_view text) {
    return text.size() == 2 && (text[0] == 'p' || text[0] == 'P') &&
           (text[1] == 'c' || text[1] == 'C');
}

std::string GnuMnemonic(std::string mnemonic) {
    if (mnemonic.ends_with("/s")) {
        mnemonic[mnemonic.size() - 2] = '.';
    }
    return mnemonic;
}

DataRange DataRangeOf(int size) {
    // The range runs from the signed minimum to the unsigned maximum, so one byte takes -128 to
    // 255. The shifts are in 64 bits because 1 << 32, needed for size 4, does not fit an int.
    return {size == 4 ? -(std::int64_t{1} << 31) : -(std::int64_t{1} << (8 * size - 1)),
            (std::int64_t{1} << (8 * size)) - 1};
}

DataRange PoolRangeOf(int size) {
    return size == 4 ? DataRange{-(std::int64_t{1} << 31), 0xFFFFFFFFLL}
                     : DataRange{-32768, 0xFFFF};
}

bool IsPoolLoad(std::string_view operation, std::span<const std::string_view> operands) {
    return (operation == "mov.l" || operation == "mov.w") && operands.size() == 2 &&
           operands[0].starts_with('#');
}

PoolLoadReach PoolLoadReachOf(int size, std::uint32_t pc) {
    // The processor clears the low two bits of the PC for a longword load but not for a word load.
    // At 0x06004002 a longword counts from 0x06004004 and reaches 0x06004400; a word counts from
    // 0x06004006 and reaches 0x06004204.
    return size == 4 ? PoolLoadReach{(pc & ~std::uint32_t{3}) + 4, kLongPoolReach}
                     : PoolLoadReach{pc + 4, kWordPoolReach};
}

std::string PoolLoadText(int size, std::uint32_t address, std::string_view reg) {
    return std::string(size == 4 ? "mov.l " : "mov.w ")
        .append(RoutineHex(address))
        .append(",")
        .append(reg);
}

// Bytes are appended as they are read, so after a failure out still holds those that came before
// the bad escape.
std::string StringBytes(std::string_view text, std::string& out) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return Quote(text) + " is not a quoted string";
    }
    text = text.substr(1, text.size() - 2);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++at >= text.size()) {
            return "a string ends in a lone '\\'";
        }
        const char e = text[at];
        constexpr std::string_view kSimple = "bfnrt\\\"";
        constexpr std::string_view kValues = "\b\f\n\r\t\\\"";
        if (const std::size_t simple = kSimple.find(e); simple != std::string_view::npos) {
            out.push_back(kValues[simple]);
        } else if (e >= '0' && e <= '7') {
            int value = 0;
            int digits = 0;
            while (digits < 3 && at < text.size() && text[at] >= '0' && text[at] <= '7') {
                value = value * 8 + (text[at] - '0');
                ++at;
                ++digits;
            }
            // The loop stops one past the last octal digit, and the outer loop steps on again;
            // without this step back the character after the escape would be lost. "\18" gives
            // byte 1 and then the character 8.
            --at;
            out.push_back(static_cast<char>(value & 0xFF));
        } else if (e == 'x' || e == 'X') {
            // Any number of digits, of which the byte keeps the last two, as GNU as does.
            unsigned value = 0;
            int digits = 0;
            // Looks one character ahead, so at rests on the last digit taken and needs no step
            // back. "\x414" keeps 0x14.
            while (at + 1 < text.size() && HexDigitValue(text[at + 1]) >= 0) {
                value = ((value << 4) | static_cast<unsigned>(HexDigitValue(text[++at]))) & 0xFFU;
                ++digits;
            }
            if (digits == 0) {
                return "\\x without hex digits in " + Quote(text);
            }
            out.push_back(static_cast<char>(value & 0xFF));
        } else {
            return "unknown escape \\" + std::string(1, e) + " in a string";
        }
    }
    return {};
}
