#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "instr_forms.h"

// One line of assembler read into its mnemonic and operands, before any instruction is
// chosen. Both spellings are read: GNU's ("mov.l @(60,r2),r4", "sts.l pr,@-r15") and the
// command line the generator writes ("MOV.L @(0x03C, R2), R4", "STS.L PR, @ – R15"). Case does
// not matter, blanks are free between the parts of an operand, and numbers are decimal or hex
// written 0x1F, $1F or 1Fh, with an optional sign.

enum class ParsedShape : std::uint8_t {
    Register,            // r4, gbr
    Number,              // 0x06005002: a target
    Immediate,           // #-1
    Indirect,            // @r4
    PostIncrement,       // @r4+
    PreDecrement,        // @-r4
    Displacement,        // @(60,r2)
    Indexed,             // @(r0,r2)
    Absolute,            // @(0x06004202): the command line's PC-relative operand
    RegisterPlusNumber,  // r4 + 0x06004004: the command line's BRAF and BSRF operand
};

struct TParsedOperand {
    ParsedShape Shape = ParsedShape::Register;
    AsmRegister Register = AsmRegister::None;  // the register, or the base inside @(...)
    AsmRegister Index = AsmRegister::None;     // the first register of @(r0,rn)
    std::int64_t Number = 0;
    std::string_view Text;        // the operand as written, without blanks at either end
    std::string_view NumberText;  // its number as written
};

inline constexpr int MaxParsedOperands = 3;  // one more than any form takes, for the message

struct TParsedLine {
    bool Empty = false;         // nothing but blanks and a "!" comment
    std::string_view Mnemonic;  // as written
    std::array<TParsedOperand, MaxParsedOperands> Operands{};
    int OperandCount = 0;
};

// Reads a line into parsed. Returns an empty text, or why the line cannot be read.
std::string ParseAsmLine(std::string_view line, TParsedLine& parsed);

// Reads a whole text as a number (see above). Returns an empty text, or why it is no number.
std::string ParseAsmNumber(std::string_view text, std::int64_t& value);
