#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number grammars that the catalogue, korvane-cli and the window share, each named for
// where it applies. Beside them: the window's strict hex fields (hex_text.h) and the settings
// file's integers (setting_text.h).

enum class NumberFault : std::uint8_t {
    None,
    NotANumber,
    TooLarge,
    // Decimal digits after a leading 0 that GNU as would read as octal: never guessed.
    LeadingZero,
};

struct NumberReading {
    std::uint64_t Value = 0;
    NumberFault Fault = NumberFault::NotANumber;
};

// The number of an assembler line and of an option: decimal, or hex written 0x1F, $1F or 1Fh
// (either case), without sign, up to limit. A decimal number that starts with 0 and reads
// differently as octal (as GNU as reads it) is refused as LeadingZero; "0", "00" or "07" read
// the same either way and are taken.
NumberReading ReadNumber(std::string_view text, std::uint64_t limit);

// The common case of ReadNumber, inline for the encoder's hot path: up to nine decimal digits
// without a leading 0 (too few to pass what 64 bits hold), read in one pass; nothing for any
// other text, which ReadNumber reads (or refuses) in full.
inline std::optional<std::uint64_t> ReadShortDecimal(std::string_view text) {
    constexpr std::size_t kShortDecimalDigits = 9;
    constexpr unsigned kLargestDigit = 9;
    constexpr std::uint64_t kDecimal = 10;
    const std::size_t size = text.size();
    if (size == 0 || size > kShortDecimalDigits || (text[0] == '0' && size > 1)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    bool allDigits = true;
    for (const char c : text) {
        const auto digit = static_cast<unsigned>(c - '0');  // a character below '0' wraps
        allDigits &= digit <= kLargestDigit;
        value = value * kDecimal + digit;
    }
    return allDigits ? std::optional(value) : std::nullopt;
}

// Why ReadNumber refused the text, as a message: "'010' is ambiguous: ..." shows both
// readings of a leading zero. limitText names the limit ("32 bits").
std::string NumberFaultMessage(std::string_view text, NumberFault fault,
                               std::string_view limitText);

// A 16-bit code as users write one: one to four hex digits, optionally after 0x or $ or
// before h, blanks around allowed. Shared by decode and the window's Find dialog.
std::optional<std::uint16_t> ReadCodeWord(std::string_view text);
