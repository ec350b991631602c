#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Input rules of the operand and PC-low fields.

inline constexpr char32_t BackspaceKey = 8;

// True for Backspace and the hex digits in either case: the only characters the operand and
// PC-low fields accept.
bool IsHexKey(char32_t character);

// The PC-low field's text after the focus leaves it: five upper-case hex digits for an even
// address from 00000 to FFBFC. Empty or malformed text gives 04000; an odd value is made
// even, since no SH-2 instruction stands at an odd address.
std::string NormalizePcLow(std::string_view text);

// The address the two PC fields name once the low field is repaired, read as GenerateCode reads
// them: the high text and the low text joined into one hex number.
std::uint32_t PcOfFields(std::string_view highText, std::string_view lowText);

// The texts of the two PC fields that name an address: three high and five low hex digits,
// the low ones as they stand (not repaired).
struct PcFieldTexts {
    std::string High;
    std::string Low;
};
PcFieldTexts PcFieldsOf(std::uint32_t pc);
