#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The parts of a routine's source line by what they are, read as the assembler reads the line
// (its statements, labels, remarks and strings), for an editor that colours them. The
// mnemonics are the catalogue's, the directives those the assembler knows and the registers
// those an operand may name, so that a word is coloured as what the assembler takes it for.

enum class RoutineSpanRole : std::uint8_t {
    Label,      // "name:" or "1:" before a statement, and the name of "name = value"
    Mnemonic,   // an instruction the catalogue holds, in GNU's spelling or the window's
    Directive,  // ".long", ".at", ...
    Register,   // r0..r15, gbr, pr, ...
    Number,     // 123, 0x7B, $7B, 7Bh, with the "#" of an immediate
    String,     // "text" and 'c'
    Symbol,     // a name in an operand: a label, an equate, "1b"
    Remark,     // "!" and what follows it, or a line that starts with "#"
};

struct RoutineSpan {
    std::size_t Begin = 0;  // in bytes of the line
    std::size_t Length = 0;
    RoutineSpanRole Role = RoutineSpanRole::Label;
};

// The spans of one line (without its line end), in order and apart, added to spans. What no
// span covers (blanks, commas, operators, a word that is no known operation) has no role.
void AppendRoutineLineSpans(std::string_view line, std::vector<RoutineSpan>& spans);

// Whether the word (in any case, "bt/s" or "bt.s") is the mnemonic of an instruction.
bool IsRoutineMnemonic(std::string_view word);
