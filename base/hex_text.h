#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hex_digits.h"

// The strict hex grammar of the window's fields (operand, PC, code), and the hex writer the
// whole program uses. The other number grammars are in number_text.h.

// Reads text made only of hex digits (either case) as a 32-bit pattern, returned as a signed
// integer. Empty text, any other character, or a value wider than 32 bits gives defaultValue.
std::int32_t ParseHex(std::string_view text, std::int32_t defaultValue);

// Writes the value's 32-bit pattern in upper-case hex without prefix, padded on the left with
// "0" to at least minDigits digits and never cut.
std::string FormatHex(std::int32_t value, int minDigits);
