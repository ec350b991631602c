#pragma once

#include <string_view>

// What the processor does with a delay slot. After a delayed branch the next instruction runs
// before the branch takes effect; an instruction that changes the PC is illegal there (the
// processor raises a slot-illegal-instruction exception), and a PC-relative load or mova there
// counts from the branch target + 2 instead of its own address + 4.

enum class DelayedBranchTarget {
    Known,        // bra, bsr: the target is in the code
    Conditional,  // bt/s, bf/s: the slot runs whether or not the branch is taken
    Unknown,      // braf, bsrf, jmp, jsr, rts, rte: the target is in a register
};

// The mnemonics are GNU's, in lower case ("bt.s").

bool IsDelayedBranch(std::string_view mnemonic);
DelayedBranchTarget TargetOfDelayedBranch(std::string_view mnemonic);

// Whether the instruction may not stand in a delay slot: every branch, delayed or not, and
// trapa.
bool IsSlotIllegal(std::string_view mnemonic);
