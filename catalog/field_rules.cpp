/*
 * Filters keys, repairs the PC-low text and converts between an address and its two field texts.
 */
#include "field_rules.h"

#include <algorithm>
#include <cstdint>

#include "hex_text.h"

namespace {

constexpr std::int32_t kDefaultPcLow = 0x4000;
constexpr std::uint32_t kHighestPcLow = 0xFFBFC;
constexpr int kPcHighDigits = 3;
constexpr int kPcLowDigits = 5;
constexpr int kPcLowBits = 4 * kPcLowDigits;

}  // namespace

bool IsHexKey(char32_t character) {
    return character == BackspaceKey || (character >= U'0' && character <= U'9') ||
           (character >= U'A' && character <= U'F') || (character >= U'a' && character <= U'f');
}

std::string NormalizePcLow(std::string_view text) {
    auto pc = static_cast<std::uint32_t>(ParseHex(text, kDefaultPcLow));
    pc &= ~std::uint32_t{1};
    // The cap is even, so the result stays even: "FFFFF" becomes FFFFE and then FFBFC.
    pc = std::min(pc, kHighestPcLow);
    return FormatHex(static_cast<std::int32_t>(pc), kPcLowDigits);
}

std::uint32_t PcOfFields(std::string_view highText, std::string_view lowText) {
    std::string joined(highText);
    // The repaired low text has five digits, which puts the high text at bit 20 and up: "060" and
    // "04000" give 0x06004000.
    joined += NormalizePcLow(lowText);
    return static_cast<std::uint32_t>(ParseHex(joined, 0));
}

PcFieldTexts PcFieldsOf(std::uint32_t pc) {
    return {FormatHex(static_cast<std::int32_t>(pc >> kPcLowBits), kPcHighDigits),
            FormatHex(static_cast<std::int32_t>(pc & ((1U << kPcLowBits) - 1)), kPcLowDigits)};
}
