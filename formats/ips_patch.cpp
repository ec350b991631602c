#include "ips_patch.h"

#include <algorithm>

namespace {

constexpr std::string_view kHeader = "PATCH";
constexpr std::string_view kTrailer = "EOF";
constexpr std::size_t kMaxRecordBytes = 0xFFFF;
// The offset whose three bytes spell the trailer: an applier would stop there.
constexpr std::size_t kTrailerOffset = 0x454F46;

void AppendBigEndian(std::string& out, std::size_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The records of one run of changes, [at, end): literal records of at most kMaxRecordBytes, and
// a run of one value as a run-length record where that takes less room. No record starts at
// kTrailerOffset: a literal one starts a byte earlier, with the byte before (which it leaves as
// it is), and a run-length one leaves its first byte to a literal record.
class RecordWriter {
public:
    RecordWriter(const ChangedFile& patched, const IpsOriginalByte& original, std::string& out)
        : patched_(patched), original_(original), out_(out) {}

    // False where a byte the records need cannot be read from the original.
    bool Write(std::uint64_t at, std::uint64_t end) {
        for (std::uint64_t p = at; p < end;) {
            const char value = Byte(p);
            std::uint64_t run = p + 1;
            while (run < end && run - p < kMaxRecordBytes && Byte(run) == value) {
                ++run;
            }
            const std::uint64_t length = run - p;
            // A run-length record takes 8 bytes, and the literal bytes after it a record of
            // their own (5 bytes more); the literal bytes a record of 5 where none is open.
            const bool rest = run < end;
            const std::uint64_t saving = literal_.empty() ? (rest ? 8 : 3) : (rest ? 13 : 8);
            if (length > saving && p != kTrailerOffset) {
                Flush();
                AppendBigEndian(out_, static_cast<std::size_t>(p), 3);
                AppendBigEndian(out_, 0, 2);
                AppendBigEndian(out_, static_cast<std::size_t>(length), 2);
                out_.push_back(value);
                p = run;
                continue;
            }
            if (literal_.size() == kMaxRecordBytes) {
                Flush();
            }
            if (literal_.empty()) {
                literalStart_ = p;
                if (p == kTrailerOffset) {
                    literalStart_ = p - 1;
                    char before = '\0';
                    if (!patched_.ByteAt(p - 1, before) && !original_(p - 1, before)) {
                        return false;
                    }
                    literal_.push_back(before);
                }
            }
            literal_.push_back(value);
            ++p;
        }
        Flush();
        return true;
    }

private:
    char Byte(std::uint64_t at) const {
        char byte = '\0';
        patched_.ByteAt(at, byte);  // a changed byte is always known
        return byte;
    }

    void Flush() {
        if (!literal_.empty()) {
            AppendBigEndian(out_, static_cast<std::size_t>(literalStart_), 3);
            AppendBigEndian(out_, literal_.size(), 2);
            out_.append(literal_);
            literal_.clear();
        }
    }

    const ChangedFile& patched_;
    const IpsOriginalByte& original_;
    std::string& out_;
    std::string literal_;
    std::uint64_t literalStart_ = 0;
};

}  // namespace

IpsPatch MakeIpsPatch(const FileChange& change, const IpsOriginalByte& original) {
    const std::uint64_t newSize = change.NewSize;
    const ChangedFile patched(change);
    IpsPatch patch;
    patch.Bytes = kHeader;
    RecordWriter records(patched, original, patch.Bytes);
    for (std::uint64_t at = patched.NextCandidate(0); at != NoOffset;) {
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
        if (!records.Write(at, end)) {
            patch.Bytes.clear();
            return patch;
        }
        at = patched.NextCandidate(end);
    }
    patch.Bytes.append(kTrailer);
    return patch;
}
