#include "bps_patch.h"

#include <algorithm>
#include <cerrno>

#include "crc32.h"

namespace {

constexpr std::string_view kMagic = "BPS1";
constexpr std::uint64_t kSourceRead = 0;
constexpr std::uint64_t kTargetRead = 1;
constexpr std::uint64_t kTargetCopy = 3;
// From this many bytes of one value on, a run is one byte and a copy of it.
constexpr std::uint64_t kShortestRun = 8;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// BPS's numbers: 7 bits a byte, the lowest first, the last byte marked by its top bit, and one
// taken off what is left after each byte that is not the last.
void AppendNumber(std::string& out, std::uint64_t value) {
    for (;;) {
        const auto low = static_cast<char>(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            out.push_back(static_cast<char>(0x80 | low));
            return;
        }
        out.push_back(low);
        --value;
    }
}

void AppendAction(std::string& out, std::uint64_t kind, std::uint64_t length) {
    AppendNumber(out, (length - 1) << 2 | kind);
}

void AppendLittleEndian(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The first offset from at on whose byte the change makes differ; the new size where none.
std::uint64_t NextChanged(const ChangedFile& changed, std::uint64_t at) {
    for (std::uint64_t next = changed.NextCandidate(at); next != NoOffset;
         next = changed.NextCandidate(next + 1)) {
        if (changed.Changed(next)) {
            return next;
        }
    }
    return changed.NewSize();
}

// The actions that give the changed bytes [at, end): literal bytes, and each long run of one
// value as its first byte and a copy of it that overlaps itself.
void AppendChangedBytes(std::string& out, const ChangedFile& changed, std::uint64_t at,
                        std::uint64_t end, std::uint64_t& targetPointer) {
    std::string literal;
    const auto byteAt = [&changed](std::uint64_t offset) {
        char byte = '\0';
        changed.ByteAt(offset, byte);
        return byte;
    };
    const auto flush = [&] {
        if (!literal.empty()) {
            AppendAction(out, kTargetRead, literal.size());
            out += literal;
            literal.clear();
        }
    };
    for (std::uint64_t p = at; p < end;) {
        const char value = byteAt(p);
        std::uint64_t run = p + 1;
        while (run < end && byteAt(run) == value) {
            ++run;
        }
        if (run - p < kShortestRun) {
            literal.append(static_cast<std::size_t>(run - p), value);
            p = run;
            continue;
        }
        literal.push_back(value);
        flush();
        // The copy reads from the byte just written on, each byte it writes read in turn.
        const auto move = static_cast<std::int64_t>(p - targetPointer);
        AppendAction(out, kTargetCopy, run - p - 1);
        AppendNumber(
            out, static_cast<std::uint64_t>(move < 0 ? -move : move) << 1 | (move < 0 ? 1U : 0U));
        targetPointer = run - 1;
        p = run;
    }
    flush();
}

// The CRCs of the whole source and target, the original read a piece at a time.
bool AddCrcs(const ChangedFile& changed, const OriginalBytes& original, Crc32& source,
             Crc32& target) {
    std::string piece;
    for (std::uint64_t at = 0; at < changed.NewSize(); at += piece.size()) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, changed.NewSize() - at));
        piece.clear();
        if (at < changed.OldSize()) {
            const auto within =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, changed.OldSize() - at));
            errno = 0;
            if (!original(at, within, piece) || piece.size() != within) {
                return false;
            }
            source.Add(piece);
        }
        piece.resize(count, '\0');
        const std::span<const ChangedRun> runs = changed.Runs();
        auto run = std::upper_bound(runs.begin(), runs.end(), at,
                                    [](std::uint64_t value, const ChangedRun& r) {
                                        return value < r.Offset + r.Bytes.size();
                                    });
        for (; run != runs.end() && run->Offset < at + count; ++run) {
            const std::uint64_t first = std::max(at, run->Offset);
            const std::uint64_t end = std::min(at + count, run->Offset + run->Bytes.size());
            std::copy(run->Bytes.begin() + static_cast<std::ptrdiff_t>(first - run->Offset),
                      run->Bytes.begin() + static_cast<std::ptrdiff_t>(end - run->Offset),
                      piece.begin() + static_cast<std::ptrdiff_t>(first - at));
        }
        target.Add(piece);
    }
    return true;
}

}  // namespace

BpsPatch MakeBpsPatch(const FileChange& change, const OriginalBytes& original) {
    const ChangedFile changed(change);
    BpsPatch patch;
    std::string& out = patch.Bytes;
    out = kMagic;
    AppendNumber(out, change.OldSize);
    AppendNumber(out, change.NewSize);
    AppendNumber(out, 0);
    std::uint64_t targetPointer = 0;
    for (std::uint64_t at = 0; at < change.NewSize;) {
        const std::uint64_t next = NextChanged(changed, at);
        if (next > at) {
            AppendAction(out, kSourceRead, next - at);
            at = next;
            continue;
        }
        const std::uint64_t end = changed.ChangedEnd(at);
        AppendChangedBytes(out, changed, at, end, targetPointer);
        at = end;
    }
    Crc32 source;
    Crc32 target;
    if (!AddCrcs(changed, original, source, target)) {
        patch.Bytes.clear();
        patch.ReadError = errno != 0 ? errno : EIO;
        return patch;
    }
    AppendLittleEndian(out, source.Value());
    AppendLittleEndian(out, target.Value());
    Crc32 itself;
    itself.Add(out);
    AppendLittleEndian(out, itself.Value());
    return patch;
}
