#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "instr_forms.h"

// The quick reader of EncodeLine, for lines as GNU's tools write them and as most people type
// them: one pass over the line (a copy with zeros after it, or a caller's buffer that has them),
// and the form's code made from a rule worked out once per spelling. It takes only these shapes:
// blanks and tabs before the mnemonic and after it; operands parted by commas, with blanks or tabs
// around them or none; each operand one of rN, a named register (gbr, pr...), @rN, @rN+, @-rN,
// @(disp,rN),
// @(disp,gbr), @(r0,rN), @(r0,gbr), #imm and a plain number; numbers in decimal without a
// leading 0 or in hex after 0x, with an optional sign; either case throughout. Every other line
// is left to ParseAsmLine: a remark, a blank inside an operand, $1F and 1Fh, a leading 0 (which
// GNU as reads as octal), the command line's spelling with its en dash and "Rm + PC", a label,
// a directive...
//
// What it takes, it reads as ParseAsmLine does: the same mnemonic, operand count and, for each
// operand, the same kind, registers and number.

struct PlainLine {
    // The mnemonic in lower case packed by PackMnemonic, as written ("bt/s" stays "bt/s").
    std::uint64_t MnemonicKey = 0;
    int OperandCount = 0;
    // Of the first OperandCount operands: how each is written, its register (the base of
    // @(...)), the first register of @(r0,rn), and its number; None and 0 where it has none.
    std::array<OperandKind, MaxOperands> Kinds{};
    std::array<AsmRegister, MaxOperands> Registers{};
    std::array<AsmRegister, MaxOperands> Indexes{};
    std::array<std::int64_t, MaxOperands> Numbers{};
};

// The immediates of an 8-bit field that both readers take: any byte, as the processor reads
// it, signed or not.
inline constexpr std::int64_t ImmediateLowest = -128;
inline constexpr std::int64_t ImmediateHighest = 255;

// The longest line the quick reader takes: far longer than any line of the shapes above.
inline constexpr std::size_t MaxPlainLine = 120;

// Reads a line of the shapes above into plain; false for any other line, with plain then
// unspecified.
bool ReadPlainLine(std::string_view line, PlainLine& plain);

// The code of a line the quick reader takes, for the word at pc; false for any other line, and
// for one that does not encode (whose message only the full reader gives). Where it gives a
// code, EncodeLine gives the same.
bool EncodePlainLine(std::string_view line, std::uint32_t pc, std::uint16_t& code);
// The same, and whether the code counts from the PC: a branch, a PC-relative load or mova.
bool EncodePlainLine(std::string_view line, std::uint32_t pc, std::uint16_t& code,
                     bool& countsFromPc);

// The bytes a buffer holds past the text EncodePlainLineAt reads, for the reader to look ahead
// of its place without a check.
inline constexpr std::size_t PlainLinePadding = 16;

// EncodePlainLine for a line in a caller's buffer, found without a copy: the line that starts at
// text and ends at a line feed. The buffer holds, from text on, a line feed or a zero byte, and
// PlainLinePadding more bytes after the first of them. Gives the line's length, up to its line
// feed, with the code; false where EncodePlainLine would give no code for that line, and where
// a zero byte comes first.
bool EncodePlainLineAt(const char* text, std::uint32_t pc, std::uint16_t& code,
                       std::size_t& length);

// What the delay-slot rules ask of an instruction the quick reader made the code of.
struct PlainLineFacts {
    bool CountsFromPc = false;   // a branch, a PC-relative load or mova
    bool DelayedBranch = false;  // the instruction after it runs in its delay slot
    bool SlotIllegal = false;    // it may not stand in a delay slot (delay_slots.h)
};

// EncodePlainLineAt for an instruction that a remark may follow on its line: what is read ends at
// a '!' as well as at the line feed, and length is up to whichever comes first. The buffer holds
// PlainLinePadding bytes past a '!' too. facts: of the instruction, where it gives a code.
bool EncodePlainStatementAt(const char* text, std::uint32_t pc, std::uint16_t& code,
                            std::size_t& length, PlainLineFacts& facts);

// A line's code in two steps, for a line whose number is not known yet where it is read: its
// form, read from the line with a stand-in for the number (any number the quick reader takes),
// then its code, made once the number is known.
struct PlainLineForm {
    std::uint16_t Rule = 0;  // of the spelling that makes the code
    std::uint32_t Registers = 0;
};

// The form of a line the quick reader takes, whatever its number; false for any other line.
bool ReadPlainLineForm(std::string_view line, PlainLineForm& form);

// What EncodePlainLine gives for the line read into form with number in place of its number
// (written in decimal, or in hex after 0x), for the word at pc; false where it gives no code.
bool EncodePlainLineForm(const PlainLineForm& form, std::int64_t number, std::uint32_t pc,
                         std::uint16_t& code);
