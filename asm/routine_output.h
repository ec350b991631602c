#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "routine_assembler.h"

// The forms an assembled routine is written in.

// The end of a listing row: on a source line's first row, a TAB and its text, and its note
// after "!"; then the line break.
void AppendListingSource(std::string& out, const RoutineListingLine& line, bool firstRow);

// Address, code words and source line for each source line, objdump's way: "06004000:",
// a tab, the words (four at most a line), a tab, the source text; a remark after "!" where the
// assembler counted a delay slot.
std::string RoutineListingText(const AssembledRoutine& routine);

// "0x06004010".
std::string AddressText(std::uint32_t address);

// bytes[begin..end), the first at address, as 16-bit words at even addresses, a byte alone
// before or after them in two digits, blanks between them.
void AppendCodeWords(std::string& out, const std::vector<std::uint8_t>& bytes, std::size_t begin,
                     std::size_t end, std::uint32_t address);

// Which of the routine's bytes it writes: those of its pieces, less the gaps .org passed over.
std::vector<bool> RoutineWrittenBytes(const AssembledRoutine& routine);

// The piece that one image from one address (binary, hex) cannot hold: the second, where the
// routine has more than one piece; nullptr where it has one or none.
const RoutinePiece* PieceOutsideOneImage(const AssembledRoutine& routine);

// The image from the origin, one 16-bit word a line in four hex digits (a last lone byte in
// two).
std::string RoutineHexText(const AssembledRoutine& routine);

// Saturn Action Replay codes: "1AAAAAAA VVVV" writes the word VVVV at the address with its top
// nibble cleared; a lone byte at an odd address or at the end is "3AAAAAAA 00VV". Each piece
// at its own address; the gaps that .org passed over and the padding after the last piece are
// no part of the routine and get no code.
std::string RoutineActionReplayText(const AssembledRoutine& routine);
