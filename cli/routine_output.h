#pragma once

#include <string>

#include "routine_assembler.h"

// The forms an assembled routine is written in.

// Address, code words and source line for each source line, objdump's way: "06004000:",
// a tab, the words (four at most a line), a tab, the source text; a remark after "!" where the
// assembler counted a delay slot.
std::string RoutineListingText(const AssembledRoutine& routine);

// The image from the origin, one 16-bit word a line in four hex digits (a last lone byte in
// two).
std::string RoutineHexText(const AssembledRoutine& routine);

// Saturn Action Replay codes: "1AAAAAAA VVVV" writes the word VVVV at the address with its top
// nibble cleared; a lone byte at an odd address or at the end is "3AAAAAAA 00VV". The gaps
// that .org passed over are no part of the routine and get no code.
std::string RoutineActionReplayText(const AssembledRoutine& routine);
