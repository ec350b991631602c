#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "instr_forms.h"

// One line of assembler read into its mnemonic and operands, before any instruction is
// chosen. Both spellings are read: GNU's ("mov.l @(60,r2),r4", "sts.l pr,@-r15") and the
// command line the generator writes ("MOV.L @(0x03C, R2), R4", "STS.L PR, @ – R15"). Case does
// not matter, blanks are free between the parts of an operand (but never inside a word or
// number), and numbers are decimal or hex written 0x1F, $1F or 1Fh, with an optional sign.

// Trivially constructible, so that a line's operands cost nothing until they are read; the
// parser sets every operand it reads in full.
struct ParsedOperand {
    // How it is written (see OperandKind): r4 and gbr are a Register, 0x06005002 a Target,
    // #-1 an Immediate, @r4 Indirect, @r4+ PostIncrement, @-r4 PreDecrement, @(60,r2) a
    // Displacement, @(r0,r2) Indexed, and the command line's "r4 + 0x06004004" of BRAF and
    // BSRF a RegisterPlusNumber.
    OperandKind Kind;
    bool Absolute;         // a Target written @(0x06004202), as the command line writes one
    AsmRegister Register;  // the register, or the base inside @(...); None for a number
    AsmRegister Index;     // the first register of @(r0,rn)
    std::int64_t Number;
    std::string_view Text;        // the operand, in lower case and without blanks
    std::string_view NumberText;  // its number
};

inline constexpr int MaxParsedOperands = 3;  // one more than any form takes, for the message

// The longest operand text read, blanks left out; longer lines are refused.
inline constexpr std::size_t MaxOperandText = 256;

struct ParsedLine {
    bool Empty = false;         // nothing but blanks and a "!" comment
    std::string_view Mnemonic;  // as written
    // The mnemonic in lower case packed by PackMnemonic; 0 when it is longer than any.
    std::uint64_t MnemonicKey = 0;
    std::array<ParsedOperand, MaxParsedOperands> Operands;  // the first OperandCount are read
    int OperandCount = 0;
    // The operands in lower case without blanks, the en dash made "-"; every Text and
    // NumberText above points into it.
    std::array<char, MaxOperandText> Compact;
};

// The text without the blanks at either end: blanks, tabs and line and page ends, all that the
// reader skips between the parts of a line.
std::string_view TrimBlanks(std::string_view text);

// Reads a line into parsed. False when it cannot be read, with the reason in error. (A line
// that reads well costs no text at all.)
bool ParseAsmLine(std::string_view line, ParsedLine& parsed, std::string& error);
