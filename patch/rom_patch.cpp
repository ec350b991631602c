#include "rom_patch.h"

#include <algorithm>
#include <cerrno>

#include "message_text.h"
#include "routine_output.h"

namespace {

constexpr std::size_t kWordsPerRow = 4;
constexpr std::uint64_t kSectorBytes = 2048;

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

std::string Range(std::uint32_t first, std::size_t count) {
    return AddressText(first) + ".." + AddressText(first + static_cast<std::uint32_t>(count - 1));
}

// A problem where the expected bytes do not stand in the file; the patch's ReadError where the
// file cannot be read.
void CheckExpectation(const RoutineExpectation& expected, const RomPatchRequest& request,
                      const PatchedFile& file, RomPatch& patch) {
    const std::string what = "expected " + BytesText(expected.Bytes, expected.Address) + " at " +
                             AddressText(expected.Address);
    if (expected.Address < request.Base) {
        patch.Problems.push_back(
            {expected.File, expected.Line, what + ", below --base " + AddressText(request.Base)});
        return;
    }
    const std::uint64_t offset = expected.Address - request.Base;
    if (offset + expected.Bytes.size() > file.Size) {
        patch.Problems.push_back({expected.File, expected.Line,
                                  what + ", past the end of " + QuoteText(request.Name) + " (" +
                                      std::to_string(file.Size) + " bytes)"});
        return;
    }
    std::string found;
    errno = 0;
    if (!file.Read(offset, expected.Bytes.size(), found) || found.size() != expected.Bytes.size()) {
        patch.ReadError = errno != 0 ? errno : EIO;
        return;
    }
    if (!std::equal(found.begin(), found.end(), expected.Bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        patch.Problems.push_back(
            {expected.File, expected.Line,
             what + ", found " +
                 BytesText(std::vector<std::uint8_t>(found.begin(), found.end()),
                           expected.Address) +
                 ": the file is not the one the patch is meant for"});
    }
}

// The runs of bytes the pieces write, less the gaps .org passed over, at their offsets in the
// file, joined where one ends where the next begins.
std::vector<PatchRun> WrittenRuns(const AssembledRoutine& routine, std::uint32_t base) {
    const std::vector<bool> written = RoutineWrittenBytes(routine);
    std::vector<PatchRun> runs;
    for (const RoutinePiece& piece : routine.Pieces) {
        for (std::size_t at = piece.Begin; at < piece.End;) {
            if (!written[at]) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < piece.End && written[end]) {
                ++end;
            }
            PatchRun run;
            run.Offset = std::uint64_t{piece.Address - base} + (at - piece.Begin);
            run.Bytes.assign(routine.Bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             routine.Bytes.begin() + static_cast<std::ptrdiff_t>(end));
            runs.push_back(std::move(run));
            at = end;
        }
    }
    std::sort(runs.begin(), runs.end(),
              [](const PatchRun& a, const PatchRun& b) { return a.Offset < b.Offset; });
    std::vector<PatchRun> joined;
    for (PatchRun& run : runs) {
        if (!joined.empty() && joined.back().Offset + joined.back().Bytes.size() == run.Offset) {
            joined.back().Bytes += run.Bytes;
        } else {
            joined.push_back(std::move(run));
        }
    }
    return joined;
}

// The run that holds the byte at offset, or nullptr.
const PatchRun* RunAt(const std::vector<PatchRun>& runs, std::uint64_t offset) {
    const auto after = std::upper_bound(
        runs.begin(), runs.end(), offset,
        [](std::uint64_t value, const PatchRun& run) { return value < run.Offset; });
    if (after == runs.begin()) {
        return nullptr;
    }
    const PatchRun& run = *(after - 1);
    return offset < run.Offset + run.Bytes.size() ? &run : nullptr;
}

// The words of the bytes [address, address + count) that the patch writes, before it (a byte
// past the old end reading "--") or after it.
std::string RunWords(const RomPatch& patch, std::uint32_t base, std::uint32_t address,
                     std::size_t count, bool after) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    const std::uint64_t offset = address - base;
    for (std::size_t at = 0; at < count; ++at) {
        if (at != 0 && (address + at) % 2 == 0) {
            text.push_back(' ');
        }
        const PatchRun* run = RunAt(patch.Runs, offset + at);
        const std::string* bytes = run == nullptr ? nullptr : after ? &run->Bytes : &run->Before;
        const std::size_t index = run == nullptr ? 0 : offset + at - run->Offset;
        if (bytes != nullptr && index < bytes->size()) {
            const auto byte = static_cast<std::uint8_t>((*bytes)[index]);
            text.push_back(kDigits[byte >> 4]);
            text.push_back(kDigits[byte & 0xF]);
        } else {
            text += "--";
        }
    }
    return text;
}

}  // namespace

FileEdit RomPatch::Edit() const {
    FileEdit edit;
    edit.NewSize = NewSize;
    for (const PatchRun& run : Runs) {
        edit.Writes.push_back({run.Offset, run.Bytes});
    }
    return edit;
}

std::vector<std::string> RomPatch::Replaced() const {
    std::vector<std::string> replaced;
    replaced.reserve(Runs.size());
    for (const PatchRun& run : Runs) {
        replaced.push_back(run.Before);
    }
    return replaced;
}

RomPatch PatchRom(const AssembledRoutine& routine, const RomPatchRequest& request,
                  const PatchedFile& file) {
    RomPatch patch;
    patch.OldSize = file.Size;
    for (const RoutineExpectation& expected : request.Expectations) {
        CheckExpectation(expected, request, file, patch);
        if (patch.ReadError != 0) {
            return patch;
        }
    }
    std::uint64_t size = file.Size;
    for (const RoutinePiece& piece : routine.Pieces) {
        const auto [source, line] = PieceLine(routine, piece);
        const std::size_t count = piece.End - piece.Begin;
        const std::string where = "the piece at " + Range(piece.Address, count);
        if (piece.Address < request.Base) {
            patch.Problems.push_back(
                {source, line, where + " stands below --base " + AddressText(request.Base)});
            continue;
        }
        const std::uint64_t end = std::uint64_t{piece.Address - request.Base} + count;
        if (end > file.Size && !request.Grow) {
            patch.Problems.push_back(
                {source, line,
                 where + " passes the end of " + QuoteText(request.Name) + ", " +
                     std::to_string(file.Size) + " bytes (up to " +
                     AddressText(request.Base + static_cast<std::uint32_t>(file.Size) - 1) +
                     (request.CanGrow ? "); --grow extends the file"
                                      : "); a file inside a disc image cannot grow")});
            continue;
        }
        if (end > file.Size && end > request.MaxBytes) {
            patch.Problems.push_back({source, line,
                                      where + " would make " + QuoteText(request.Name) + " " +
                                          std::to_string(end) + " bytes long, more than " +
                                          std::to_string(request.MaxBytes)});
            continue;
        }
        size = std::max(size, end);
    }
    if (!patch.Problems.empty()) {
        return patch;
    }
    patch.NewSize = size;
    patch.Runs = WrittenRuns(routine, request.Base);
    for (PatchRun& run : patch.Runs) {
        if (run.Offset >= file.Size) {
            continue;
        }
        const auto within = static_cast<std::size_t>(
            std::min<std::uint64_t>(run.Bytes.size(), file.Size - run.Offset));
        errno = 0;
        if (!file.Read(run.Offset, within, run.Before) || run.Before.size() != within) {
            patch.ReadError = errno != 0 ? errno : EIO;
            return patch;
        }
    }
    return patch;
}

std::string PatchListingText(const AssembledRoutine& routine, std::uint32_t base,
                             const RomPatch& patch, const PatchPlaces& places) {
    const std::vector<bool> written = RoutineWrittenBytes(routine);
    std::string out;
    for (const RoutineListingLine& line : routine.Listing) {
        bool first = true;
        for (std::size_t at = line.Begin; at < line.End;) {
            if (!written[at]) {
                ++at;
                continue;
            }
            // A row: written bytes, up to kWordsPerRow words from an even address.
            const std::uint32_t address =
                line.Address + static_cast<std::uint32_t>(at - line.Begin);
            std::size_t end = at;
            std::size_t limit = std::min(line.End, at + 2 * kWordsPerRow - address % 2);
            const std::uint64_t offset = address - base;
            if (places) {
                limit = std::min<std::size_t>(
                    limit, at + static_cast<std::size_t>(kSectorBytes - offset % kSectorBytes));
            }
            while (end < limit && written[end]) {
                ++end;
            }
            const std::size_t count = end - at;
            out.append(AddressText(address).substr(2)).append(":\t");
            if (places) {
                out.append(places(offset)).append("\t");
            }
            out.append(RunWords(patch, base, address, count, false)).append("\t");
            out.append(RunWords(patch, base, address, count, true));
            AppendListingSource(out, line, first);
            first = false;
            at = end;
        }
    }
    return out;
}
