#include "ips_patch.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::string_view kHeader = "PATCH";
constexpr std::string_view kTrailer = "EOF";
constexpr std::size_t kMaxRecordBytes = 0xFFFF;
// The offset whose three bytes spell the trailer: an applier would stop there.
constexpr std::size_t kTrailerOffset = 0x454F46;
constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

void AppendBigEndian(std::string& out, std::size_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The patched file, as far as the patch needs it: where its bytes differ from the original's,
// and what they are.
class PatchedView {
public:
    PatchedView(std::span<const IpsWrite> writes, std::uint64_t oldSize, std::uint64_t newSize)
        : writes_(writes), oldSize_(oldSize), newSize_(newSize) {}

    // The first offset from at on that may differ: in a write, or past the old end.
    std::uint64_t NextCandidate(std::uint64_t at) const {
        std::uint64_t next = at >= oldSize_ ? at : oldSize_;
        const auto after = std::upper_bound(
            writes_.begin(), writes_.end(), at,
            [](std::uint64_t value, const IpsWrite& write) { return value < write.Offset; });
        if (after != writes_.begin() && at < (after - 1)->Offset + (after - 1)->Bytes.size()) {
            return at;
        }
        if (after != writes_.end()) {
            next = std::min(next, after->Offset);
        }
        return next < newSize_ ? next : kNowhere;
    }

    bool Changed(std::uint64_t at) const {
        if (const IpsWrite* write = WriteAt(at)) {
            const std::size_t index = at - write->Offset;
            return index >= write->Before.size() || write->Before[index] != write->Bytes[index];
        }
        return at >= oldSize_ && at < newSize_;
    }

    // The patched byte at an offset; false where only the original could tell it.
    bool ByteAt(std::uint64_t at, char& byte) const {
        if (const IpsWrite* write = WriteAt(at)) {
            byte = write->Bytes[at - write->Offset];
            return true;
        }
        byte = '\0';
        return at >= oldSize_;
    }

private:
    const IpsWrite* WriteAt(std::uint64_t at) const {
        const auto after = std::upper_bound(
            writes_.begin(), writes_.end(), at,
            [](std::uint64_t value, const IpsWrite& write) { return value < write.Offset; });
        if (after == writes_.begin()) {
            return nullptr;
        }
        const IpsWrite& write = *(after - 1);
        return at < write.Offset + write.Bytes.size() ? &write : nullptr;
    }

    std::span<const IpsWrite> writes_;
    std::uint64_t oldSize_;
    std::uint64_t newSize_;
};

}  // namespace

IpsPatch MakeIpsPatch(std::span<const IpsWrite> writes, std::uint64_t oldSize,
                      std::uint64_t newSize, const IpsOriginalByte& original) {
    const PatchedView patched(writes, oldSize, newSize);
    IpsPatch patch;
    patch.Bytes = kHeader;
    for (std::uint64_t at = patched.NextCandidate(0); at != kNowhere;) {
        if (!patched.Changed(at)) {
            at = patched.NextCandidate(at + 1);
            continue;
        }
        std::uint64_t end = at + 1;
        while (end < newSize && end <= IpsOffsetLimit && patched.Changed(end)) {
            ++end;
        }
        if (end > IpsOffsetLimit) {
            patch.Bytes.clear();
            patch.Unplaced = static_cast<std::size_t>(std::max<std::uint64_t>(at, IpsOffsetLimit));
            return patch;
        }
        // The run of changes in records of at most kMaxRecordBytes; a record that would start
        // at kTrailerOffset starts a byte earlier, with the byte before, which it leaves as it is.
        for (std::uint64_t start = at; start < end;) {
            if (start == kTrailerOffset) {
                --start;
            }
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(end - start, kMaxRecordBytes));
            AppendBigEndian(patch.Bytes, static_cast<std::size_t>(start), 3);
            AppendBigEndian(patch.Bytes, size, 2);
            for (std::uint64_t i = start; i < start + size; ++i) {
                char byte = '\0';
                if (!patched.ByteAt(i, byte) && !original(i, byte)) {
                    patch.Bytes.clear();
                    return patch;
                }
                patch.Bytes.push_back(byte);
            }
            start += size;
        }
        at = patched.NextCandidate(end);
    }
    patch.Bytes.append(kTrailer);
    return patch;
}
