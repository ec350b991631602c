#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A routine assembled as GNU as and ld make a flat image of it from one .text section placed
// at an origin: labels, expressions, directives and code padding as GNU as reads them, plus
// two things of our own. Literal pools: "mov.l #value,rn" and "mov.w #value,rn" load a
// constant from the next ".pool" (or from the end of the routine); equal constants share one
// entry, longwords are aligned to 4. And the delay-slot rules: no branch or trapa in a delay
// slot, no delayed branch without an instruction after it, and a PC-relative load in the slot
// of bra or bsr counts from the branch target + 2, as the processor does (elsewhere in a slot
// such a load is refused).
//
// A line holds statements separated by ';', as GNU as reads them; "!" starts a remark, and so
// does "#" as the first character of a line (after blanks).

struct RoutineSourceLine {
    std::string_view File;  // as the messages name it
    std::size_t Number = 0;
    std::string_view Text;
};

struct RoutineError {
    std::string_view File;
    std::size_t Line = 0;
    std::string Message;
};

// One line of the listing: where a source line's bytes stand in the image.
struct RoutineListingLine {
    std::uint32_t Address = 0;
    std::size_t Begin = 0;  // the line's bytes are Bytes[Begin..End)
    std::size_t End = 0;
    std::string Text;  // the source line, or what the assembler added ("(literal pool)")
    std::string Note;  // said beside the line: how a delay slot was counted
};

struct AssembledRoutine {
    std::uint32_t Origin = 0;
    std::vector<std::uint8_t> Bytes;  // from the origin; gaps of .org are 0
    std::vector<RoutineListingLine> Listing;
    // The bytes [first, second) that .org passed over: 0 in the image, but nothing the routine
    // wrote.
    std::vector<std::pair<std::size_t, std::size_t>> Gaps;
    std::vector<RoutineError> Errors;  // every error found; the bytes are no use when any
};

// The largest image a routine may make.
inline constexpr std::size_t MaxRoutineBytes = std::size_t{16} << 20;

// maxBytes: a smaller limit than MaxRoutineBytes, for a caller that wants one.
AssembledRoutine AssembleRoutine(const std::vector<RoutineSourceLine>& lines, std::uint32_t origin,
                                 std::size_t maxBytes = MaxRoutineBytes);
