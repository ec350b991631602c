#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "routine_assembler.h"

// The routine as AssembleRoutine makes it where a size waits on a later value: a first pass,
// then the routine laid out again from the symbols of the pass before until they settle. It is
// the same routine as AssembleRoutine's, bytes, listing and messages; the tests hold the two to
// each other on every routine.
AssembledRoutine AssembleLaidOutAgain(const std::vector<RoutineSourceLine>& lines,
                                      std::uint32_t origin, std::size_t maxBytes,
                                      RoutineListing listing);
AssembledRoutine AssembleLaidOutAgain(std::span<const RoutineSourceText> sources,
                                      std::uint32_t origin, std::size_t maxBytes,
                                      RoutineListing listing);

// How many passes AssembleRoutine takes to make the routine: 1 where nothing waits on a later
// value, as in routines written by hand.
int RoutinePassesTaken(const std::vector<RoutineSourceLine>& lines, std::uint32_t origin);
