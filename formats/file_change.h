#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// A change to a file as the patch formats describe it: runs of new bytes at their offsets, each
// with the bytes it replaces (as many as stand within the old size), and the file's size before
// and after it (grown with zeros up to the new size). Only the runs are held: the rest of the
// file is the original's, read where a format needs it.

struct ChangedRun {
    std::uint64_t Offset = 0;
    std::string_view Bytes;
    std::string_view Before;
};

struct FileChange {
    std::span<const ChangedRun> Runs;  // in the order of their offsets, apart
    std::uint64_t OldSize = 0;
    std::uint64_t NewSize = 0;  // at least OldSize
};

// Up to count bytes of the original at offset (fewer at its end); false where the read fails.
using OriginalBytes =
    std::function<bool(std::uint64_t offset, std::size_t count, std::string& bytes)>;

inline constexpr std::uint64_t NoOffset = ~std::uint64_t{0};

// The changed file, as far as the change tells it: where its bytes may differ from the
// original's, and what they are there.
class ChangedFile {
public:
    explicit ChangedFile(const FileChange& change) : change_(change) {}

    std::uint64_t OldSize() const { return change_.OldSize; }
    std::uint64_t NewSize() const { return change_.NewSize; }
    std::span<const ChangedRun> Runs() const { return change_.Runs; }

    // The run that holds offset, or nullptr.
    const ChangedRun* RunAt(std::uint64_t offset) const;
    // The first offset from at on that may differ from the original: in a run, or past the old
    // end; NoOffset where none does.
    std::uint64_t NextCandidate(std::uint64_t at) const;
    // Whether the byte at offset differs from the original's (every byte past the old end
    // does, as the original has none there).
    bool Changed(std::uint64_t offset) const;
    // The changed file's byte at offset where the change tells it (in a run or past the old
    // end); false where only the original tells it.
    bool ByteAt(std::uint64_t offset, char& byte) const;
    // The end of the stretch of changed bytes that starts at offset (which is changed).
    std::uint64_t ChangedEnd(std::uint64_t offset) const;

private:
    // The offset of the first run that starts after at, or NoOffset.
    std::uint64_t NextRunAfter(std::uint64_t at) const;

    FileChange change_;
};
