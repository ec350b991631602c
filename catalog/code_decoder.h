#pragma once

#include <cstdint>

#include "code_generator.h"

// The other direction of GenerateCode: which catalogue entry a 16-bit word is, with its
// registers and operand, as the request that generates it.

struct DecodedCode {
    bool IsInstruction = false;  // false: the word is no SH-2 instruction
    // Position, registers and operand text of the word's entry, and the PC texts of the given
    // address; GenerateCode(Request).Code gives the word back. For a word that is no
    // instruction only the PC texts are set.
    TGenRequest Request;
};

DecodedCode DecodeCode(std::uint16_t word, std::uint32_t pc);
