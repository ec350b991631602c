#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_edit.h"
#include "routine_assembler.h"

// A routine put into a file that holds memory from an address on (a ROM image): each byte the
// routine writes goes to offset = address - base. Only the bytes the routine writes or expects
// are read from the file, so that patching costs the same whatever the file's size.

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
    bool CanGrow = true;       // whether --grow may be named in the message of a piece past it
    std::size_t MaxBytes = 0;  // the largest file it may grow to
};

// The file as the patch reads it: its size, and a reader of up to count bytes at an offset
// (fewer at its end; false where the read fails).
struct PatchedFile {
    std::uint64_t Size = 0;
    std::function<bool(std::uint64_t offset, std::size_t count, std::string& bytes)> Read;
};

// A run of bytes the routine writes: the new bytes, and those the file held there before (as
// many as stand within its old size).
struct PatchRun {
    std::uint64_t Offset = 0;
    std::string Bytes;
    std::string Before;
};

struct RomPatch {
    std::vector<PatchRun> Runs;  // in the order of their offsets, apart from each other
    std::uint64_t OldSize = 0;
    std::uint64_t NewSize = 0;
    std::vector<PatchProblem> Problems;
    int ReadError = 0;  // where the file could not be read (errno)

    // The change to the file, and what each of its writes replaces.
    FileEdit Edit() const;
    std::vector<std::string> Replaced() const;
};

// The change the routine makes to the file: refused, with every problem, where a piece stands
// below the base or past the end (unless it may grow) or an expected byte is not there.
RomPatch PatchRom(const AssembledRoutine& routine, const RomPatchRequest& request,
                  const PatchedFile& file);

// Where a byte of the file stands in an image that holds it, as the listing names it ("offset
// 0x7fe, sector 33"): given, each row says it after the address, and no row crosses from one
// 2048-byte sector of the file to the next.
using PatchPlaces = std::function<std::string(std::uint64_t offset)>;

// For each source line that writes bytes: the address, the words there before, the words
// after, and the line: "06004010:\t0009 0009\tE001 000B\tmov #1,r0". A byte past the end of the
// original reads "--".
std::string PatchListingText(const AssembledRoutine& routine, std::uint32_t base,
                             const RomPatch& patch, const PatchPlaces& places = nullptr);
