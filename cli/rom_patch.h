#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "routine_assembler.h"

// A routine put into a file that holds memory from an address on (a ROM image): each byte the
// routine writes goes to offset = address - base.

struct PatchProblem {
    std::string_view File;  // with Line, the source line it comes from; none for an option's
    std::size_t Line = 0;
    std::string Message;
};

struct RomPatchRequest {
    std::uint32_t Base = 0;
    std::string_view Name;  // of the file, as messages quote it
    // What must stand in the file first: the routine's .expect and the command's --expect.
    std::vector<RoutineExpectation> Expectations;
    bool Grow = false;         // a piece past the end extends the file, with zeros up to it
    std::size_t MaxBytes = 0;  // the largest file it may grow to
};

struct RomPatch {
    std::string Patched;  // the new file, when there is no problem
    std::vector<PatchProblem> Problems;
};

// The file with the routine in it: refused, with every problem, where a piece stands below the
// base or past the end (unless it may grow) or an expected byte is not there.
RomPatch PatchRom(const AssembledRoutine& routine, const RomPatchRequest& request,
                  std::string_view original);

// For each source line that writes bytes: the address, the words there before, the words
// after, and the line: "06004010:\t0009 0009\tE001 000B\tmov #1,r0". A byte past the end of the
// original reads "--".
std::string PatchListingText(const AssembledRoutine& routine, std::uint32_t base,
                             std::string_view original, std::string_view patched);
