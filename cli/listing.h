#pragma once

#include <cstdint>

#include "output_buffer.h"

// One line of a listing, close to objdump's so that the two compare line by line: the address
// in eight hex digits and a colon, the code in four, and the GNU-syntax text, separated by
// tabs. "06004012:\t8D80\tbt.s 0x6003f16"
void AppendListingLine(OutputBuffer& out, std::uint32_t address, std::uint16_t code);

// The code alone in four upper-case hex digits, as the window shows it: "8D80".
void AppendCodeLine(OutputBuffer& out, std::uint16_t code);
