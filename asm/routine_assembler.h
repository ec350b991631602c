#pragma once

#include <cstdint>
#include <optional>
#include <span>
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
// And ".at ADDRESS", which places what follows at an absolute address, as a piece of its own:
// a routine may write several places (a hook and the code it calls). ".org" counts from the start
// of the piece it stands in: from the origin, or from the address of the ".at" before it. And
// ".expect ADDRESS, "HEX"", which names bytes that must stand at an address before a patch
// lands there; it adds nothing to the image.
//
// A line holds statements separated by ';', as GNU as reads them; "!" starts a remark, and so
// does "#" as the first character of a line (after blanks).

struct RoutineSourceLine {
    std::string_view File;  // as the messages name it
    std::size_t Number = 0;
    std::string_view Text;
};

// The zero bytes that may follow a source's text in its buffer (RoutineSourceText::Padded).
inline constexpr std::size_t RoutineSourcePadding = 64;

// A source whole, as read: see ForEachSourceLine (source_lines.h) for its lines.
struct RoutineSourceText {
    std::string_view File;  // as the messages name it
    std::string_view Text;
    // Whether RoutineSourcePadding zero bytes follow Text in its buffer: the assembler then
    // reads plain instruction lines in place, without cutting the text into lines first.
    bool Padded = false;
};

// The lines of the sources, in order, pointing into them.
std::vector<RoutineSourceLine> RoutineSourceLines(std::span<const RoutineSourceText> sources);

struct RoutineError {
    std::string_view File;
    std::size_t Line = 0;
    std::string Message;
};

// One line of the listing: where a source line's bytes stand in the image.
struct RoutineListingLine {
    std::uint32_t Address = 0;
    std::string_view File;  // the source line's
    std::size_t Line = 0;
    std::size_t Begin = 0;  // the line's bytes are Bytes[Begin..End)
    std::size_t End = 0;
    std::string_view Text;  // the source line, or what the assembler added ("(literal pool)")
    std::string Note;       // said beside the line: how a delay slot was counted
};

// A run of bytes the routine writes from one address on: the one at the origin, and one for
// each ".at". Empty pieces are left out; no two overlap.
struct RoutinePiece {
    std::uint32_t Address = 0;
    std::size_t Begin = 0;  // its bytes are Bytes[Begin..End)
    std::size_t End = 0;
    std::string_view File;  // of the ".at" line that placed it; none for the piece at the origin
    std::size_t Line = 0;
};

// ".expect ADDRESS, "HEX"": what must stand at the address before the routine is put there.
struct RoutineExpectation {
    std::uint32_t Address = 0;
    std::vector<std::uint8_t> Bytes;
    std::string_view File;
    std::size_t Line = 0;
};

struct AssembledRoutine {
    std::uint32_t Origin = 0;
    // The pieces one after the other; a routine of one piece from the origin is its flat image,
    // gaps of .org 0, and after the last piece the padding to the largest alignment, as GNU as
    // pads its section: no piece holds that padding.
    std::vector<std::uint8_t> Bytes;
    std::vector<RoutinePiece> Pieces;
    std::vector<RoutineExpectation> Expectations;
    std::vector<RoutineListingLine> Listing;  // none when it was not asked for
    // The bytes [first, second) that .org passed over: 0 in the image, but nothing the routine
    // wrote.
    std::vector<std::pair<std::size_t, std::size_t>> Gaps;
    // The errors found, in the order found, the first MaxListedErrors of them; the bytes are
    // no use when there is any.
    std::vector<RoutineError> Errors;
    std::size_t ErrorsLeftOut = 0;  // found after those, counted but not kept
};

// How many errors a routine keeps: a source of nothing but bad lines costs no more memory for
// its messages than this.
inline constexpr std::size_t MaxListedErrors = 100;

// The largest image a routine may make.
inline constexpr std::size_t MaxRoutineBytes = std::size_t{16} << 20;

// The bytes of a text of hex digit pairs, blanks allowed between the pairs ("8D80 0009"); none
// when the text is empty, holds anything else or an odd number of digits.
std::optional<std::vector<std::uint8_t>> ReadHexBytes(std::string_view text);

enum class RoutineListing { Made, LeftOut };

// A directive the routine assembler knows, as encode asks of it: its name in lower case, and
// whether it says something of a symbol or of the file alone and takes no room.
struct DirectiveFacts {
    std::string_view Name;
    bool SymbolOnly = false;
};
// The directive of this name, in any case; none for one the assembler does not know.
std::optional<DirectiveFacts> FindDirectiveFacts(std::string_view name);

// maxBytes: a smaller limit than MaxRoutineBytes, for a caller that wants one. The listing
// takes memory and time that an image alone does not need.
AssembledRoutine AssembleRoutine(const std::vector<RoutineSourceLine>& lines, std::uint32_t origin,
                                 std::size_t maxBytes = MaxRoutineBytes,
                                 RoutineListing listing = RoutineListing::Made);
// The same from whole sources, which costs no record of each line where there is no listing.
AssembledRoutine AssembleRoutine(std::span<const RoutineSourceText> sources, std::uint32_t origin,
                                 std::size_t maxBytes = MaxRoutineBytes,
                                 RoutineListing listing = RoutineListing::Made);
