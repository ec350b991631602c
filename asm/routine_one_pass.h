#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "routine_assembler.h"

// The two ways AssembleRoutine makes a routine.
//
// One pass over the lines, for routines whose every size is known where it stands: each label
// has its address when the pass reaches it, code and data that name a label further on get
// their values once the pass is done. That is what routines written by hand are like, and it
// costs a fraction of the passes. It gives nothing when the routine needs more: a size, an
// .org or an equate that depends on what comes later, .at or .expect, a PC-relative load in a
// delay slot, and any error at all. The passes then make the routine, with the same result and
// every message; the pass here never reports anything.
std::optional<AssembledRoutine> AssembleInOnePass(const std::vector<RoutineSourceLine>& lines,
                                                  std::uint32_t origin, std::size_t maxBytes,
                                                  RoutineListing listing);
std::optional<AssembledRoutine> AssembleInOnePass(std::span<const RoutineSourceText> sources,
                                                  std::uint32_t origin, std::size_t maxBytes,
                                                  RoutineListing listing);

// The passes: lay out, then make, until the symbols settle.
AssembledRoutine AssembleInPasses(const std::vector<RoutineSourceLine>& lines, std::uint32_t origin,
                                  std::size_t maxBytes, RoutineListing listing);
AssembledRoutine AssembleInPasses(std::span<const RoutineSourceText> sources, std::uint32_t origin,
                                  std::size_t maxBytes, RoutineListing listing);
