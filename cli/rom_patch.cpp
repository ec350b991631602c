/*
 * Checks an assembled routine against a ROM image, lays its bytes into a copy of the image, and
 * words the change as a listing. PatchRom collects problems from the expectations and then from
 * the pieces, and builds the copy only when there are none. An offset in the file is an address
 * less the base, while Begin and End of pieces and lines count within the routine's own bytes.
 * PatchListingText needs the images before and after, so it comes after a PatchRom without
 * problems.
 */
#include "rom_patch.h"

#include <algorithm>

#include "message_text.h"
#include "routine_output.h"

namespace {

// Four words make eight bytes, the most that one row of the listing shows.
constexpr std::size_t kWordsPerRow = 4;

// The source line named for a piece: its .at, or the first line that writes into it.
std::pair<std::string_view, std::size_t> PieceLine(const AssembledRoutine& routine,
                                                   const RoutinePiece& piece) {
    if (piece.Line != 0) {
        return {piece.File, piece.Line};
    }
    for (const RoutineListingLine& line : routine.Listing) {
        if (line.Begin >= piece.Begin && line.Begin < piece.End && line.End > line.Begin) {
            return {line.File, line.Line};
        }
    }
    return {{}, 0};
}

std::string BytesText(const std::vector<std::uint8_t>& bytes, std::uint32_t address) {
    std::string text;
    AppendCodeWords(text, bytes, 0, bytes.size(), address);
    return text;
}

// Both ends are inclusive, so four bytes from 0x06004010 give 0x06004010..0x06004013. The count
// must not be 0.
std::string Range(std::uint32_t first, std::size_t count) {
    return AddressText(first) + ".." + AddressText(first + static_cast<std::uint32_t>(count - 1));
}

// The words of bytes [address, address + count) of a file, "--" for a byte past its end.
std::string FileWords(std::string_view file, std::uint32_t base, std::uint32_t address,
                      std::size_t count) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // The address must not lie below base, or the unsigned subtraction wraps. PatchRom refuses
    // such pieces before a listing is made.
    const std::size_t offset = address - base;
    for (std::size_t at = 0; at < count; ++at) {
        // Words are split at even addresses and not by count: three bytes from 0x06004001 read as
        // "12 3456".
        if (at != 0 && (address + at) % 2 == 0) {
            text.push_back(' ');
        }
        if (offset + at < file.size()) {
            const auto byte = static_cast<std::uint8_t>(file[offset + at]);
            text.push_back(kDigits[byte >> 4]);
            text.push_back(kDigits[byte & 0xF]);
        } else {
            text += "--";
        }
    }
    return text;
}

void CheckExpectation(const RoutineExpectation& expected, const RomPatchRequest& request,
                      std::string_view original, std::vector<PatchProblem>& problems) {
    const std::string what = "expected " + BytesText(expected.Bytes, expected.Address) + " at " +
                             AddressText(expected.Address);
    // Tested before the subtraction below, which would wrap for an address under the base.
    if (expected.Address < request.Base) {
        problems.push_back(
            {expected.File, expected.Line, what + ", below --base " + AddressText(request.Base)});
        return;
    }
    const std::size_t offset = expected.Address - request.Base;
    // Measured against the file as it was read: bytes that Grow would add cannot be expected.
    if (offset + expected.Bytes.size() > original.size()) {
        problems.push_back({expected.File, expected.Line,
                            what + ", past the end of " + QuoteText(request.Name) + " (" +
                                std::to_string(original.size()) + " bytes)"});
        return;
    }
    const std::string_view found = original.substr(offset, expected.Bytes.size());
    // Where char is signed, the byte 0x8D is -115 and would not equal 141, hence the cast.
    if (!std::equal(found.begin(), found.end(), expected.Bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        problems.push_back({expected.File, expected.Line,
                            what + ", found " +
                                BytesText(std::vector<std::uint8_t>(found.begin(), found.end()),
                                          expected.Address) +
                                ": the file is not the one the patch is meant for"});
    }
}

}  // namespace

RomPatch PatchRom(const AssembledRoutine& routine, const RomPatchRequest& request,
                  std::string_view original) {
    RomPatch patch;
    // Expectations are held against the original, so they may name bytes that the routine itself
    // overwrites.
    for (const RoutineExpectation& expected : request.Expectations) {
        CheckExpectation(expected, request, original, patch.Problems);
    }
    std::size_t size = original.size();
    for (const RoutinePiece& piece : routine.Pieces) {
        const auto [file, line] = PieceLine(routine, piece);
        const std::size_t count = piece.End - piece.Begin;
        const std::string where = "the piece at " + Range(piece.Address, count);
        if (piece.Address < request.Base) {
            patch.Problems.push_back(
                {file, line, where + " stands below --base " + AddressText(request.Base)});
            continue;
        }
        // The file offset just past the piece: with base 0x06004000, four bytes at 0x06004010 end
        // at 0x14, so the file must hold at least 20 bytes.
        const std::size_t end = std::size_t{piece.Address - request.Base} + count;
        if (end > original.size() && !request.Grow) {
            patch.Problems.push_back(
                {file, line,
                 where + " passes the end of " + QuoteText(request.Name) + ", " +
                     std::to_string(original.size()) + " bytes (up to " +
                     AddressText(request.Base + static_cast<std::uint32_t>(original.size()) - 1) +
                     "); --grow extends the file"});
            continue;
        }
        // Matters when Grow is set: a piece at a far address would otherwise ask for an image of
        // any size up to the address space.
        if (end > request.MaxBytes) {
            patch.Problems.push_back({file, line,
                                      where + " would make " + QuoteText(request.Name) + " " +
                                          std::to_string(end) + " bytes long, more than " +
                                          std::to_string(request.MaxBytes)});
            continue;
        }
        // Starts at the original's size and only rises, so a patch never shortens the file.
        size = std::max(size, end);
    }
    // Patched stays empty here, so the caller must look at Problems before using it.
    if (!patch.Problems.empty()) {
        return patch;
    }
    // Reserving the final size first saves a second allocation when the resize makes the image
    // longer.
    patch.Patched.reserve(size);
    patch.Patched.assign(original);
    // A gap between the old end and a piece beyond it is filled with zero bytes.
    patch.Patched.resize(size, '\0');
    const std::vector<bool> written = RoutineWrittenBytes(routine);
    for (const RoutinePiece& piece : routine.Pieces) {
        const std::size_t offset = piece.Address - request.Base;
        for (std::size_t at = piece.Begin; at < piece.End; ++at) {
            // Bytes of a piece that no line wrote are left out, so the image keeps what it had
            // there.
            if (written[at]) {
                patch.Patched[offset + (at - piece.Begin)] = static_cast<char>(routine.Bytes[at]);
            }
        }
    }
    return patch;
}

std::string PatchListingText(const AssembledRoutine& routine, std::uint32_t base,
                             std::string_view original, std::string_view patched) {
    const std::vector<bool> written = RoutineWrittenBytes(routine);
    std::string out;
    for (const RoutineListingLine& line : routine.Listing) {
        bool first = true;
        for (std::size_t at = line.Begin; at < line.End;) {
            // Skipped bytes end a row and get none of their own; a line that wrote nothing does
            // not show up at all.
            if (!written[at]) {
                ++at;
                continue;
            }
            // A row: written bytes, up to kWordsPerRow words from an even address.
            const std::uint32_t address =
                line.Address + static_cast<std::uint32_t>(at - line.Begin);
            std::size_t end = at;
            // A row from an odd address is one byte shorter, so that the next can start even: from
            // 0x06004001 it holds at most 7 bytes and stops before 0x06004008.
            const std::size_t limit = std::min(line.End, at + 2 * kWordsPerRow - address % 2);
            while (end < limit && written[end]) {
                ++end;
            }
            const std::size_t count = end - at;
            // Drops the "0x" of the address; the words before and after the patch follow, each
            // behind a TAB.
            out.append(AddressText(address).substr(2)).append(":\t");
            out.append(FileWords(original, base, address, count)).append("\t");
            out.append(FileWords(patched, base, address, count));
            AppendListingSource(out, line, first);
            first = false;
            // The byte at the row's start is written and lies below the limit, so end is past it
            // and the loop moves on.
            at = end;
        }
    }
    return out;
}
