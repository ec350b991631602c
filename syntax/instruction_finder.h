#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "code_generator.h"

// What the user asks the window to find: one to four hex digits ("0x" before them allowed) are a
// code, anything else is a line of assembler in GNU's syntax or the generator's own (a row copied
// from the log, code and command line split by a TAB, counts as its command line). Either is
// read at the given address and found as the catalogue entry, registers and operand that
// generate it there.
//
// A few hex words are also the start of an instruction's name ("add", "addc", "bf", "e"): the
// user may be typing that instruction. Such a word is taken for neither: the result holds what
// it gives as a code and the message says to write 0x before the digits to take the code, or to
// go on typing the instruction. A code found without a doubt is shown by FindCode.
//
// An Action Replay line that writes a word ("16004012 8D80") is that code at its address:
// the instruction is read there and not at the given address.

enum class FindStatus {
    Found,
    Empty,    // nothing to find yet: blanks, or only a "!" comment
    Refused,  // Message says why the input is no instruction or cannot stand at the address
    // A hex word that also starts an instruction's name: the other fields hold the code's
    // reading, Message says how to take either.
    CodeOrName,
};

struct FoundInstruction {
    FindStatus Status = FindStatus::Empty;
    std::uint16_t Code = 0;
    // The entry, registers, operand and PC texts: GenerateCode(Request).Code gives Code back.
    TGenRequest Request;
    // Which of the registers and the operand the entry's code holds; the others play no part.
    bool UsesRn = false;
    bool UsesRm = false;
    bool UsesOperand = false;
    // Where the input said the instruction stands (an Action Replay line); Request's PC texts
    // are this address then.
    std::optional<std::uint32_t> Address;
    std::string Message;
};

FoundInstruction FindInstruction(std::string_view input, std::uint32_t pc);

// The instruction of a code, read at the address; Refused when the code is none.
FoundInstruction FindCode(std::uint16_t code, std::uint32_t pc);
