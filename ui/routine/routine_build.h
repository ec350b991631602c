#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "routine_assembler.h"

// One assembly of the routine window's source, and what the window shows of it: a row of the
// listing beside each source line, and the problems. Plain C++, made away from the window's
// thread; it keeps the text its listing and messages point into.

// What the listing shows beside one source line.
struct ListingRow {
    std::string Address;   // "06004000"; empty where the line is not in the listing
    std::string Words;     // the code words, at most four of them and "..." with the count
    std::string Note;      // the remark: what a load reads, a delay slot, a literal pool
    bool Refused = false;  // the line has an error: its words are no code

    bool Empty() const { return Address.empty(); }
    // "06004000  D405  ! 0x06080000", as a person reads the row.
    std::string Text() const;
};

struct RoutineProblem {
    std::size_t Line = 0;  // 1 for the first line; 0 for the routine as a whole
    std::string Text;      // as korvane-cli reports it: "hook.s:3: message"
};

struct RoutineBuild {
    std::string Name;  // of the file, as messages name it
    std::string Text;  // the source, as the assembler read it
    std::uint32_t Origin = 0;
    std::uint64_t Generation = 0;  // which edit of the window it was made from
    AssembledRoutine Routine;
    // Rows[i] is beside line i + 1. Rows past the source's last line hold what the assembler
    // added after it: the literal pool at the routine's end.
    std::vector<ListingRow> Rows;
    std::vector<RoutineProblem> Problems;

    bool Clean() const { return Problems.empty(); }
};

// Assembles text (named name in messages) at origin, with its listing, and lays the listing out
// beside the source's lines.
std::shared_ptr<const RoutineBuild> BuildRoutine(std::string name, std::string text,
                                                 std::uint32_t origin,
                                                 std::uint64_t generation = 0);
