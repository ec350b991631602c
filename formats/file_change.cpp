#include "file_change.h"

#include <algorithm>

const ChangedRun* ChangedFile::RunAt(std::uint64_t offset) const {
    const auto after = std::upper_bound(
        change_.Runs.begin(), change_.Runs.end(), offset,
        [](std::uint64_t value, const ChangedRun& run) { return value < run.Offset; });
    if (after == change_.Runs.begin()) {
        return nullptr;
    }
    const ChangedRun& run = *(after - 1);
    return offset < run.Offset + run.Bytes.size() ? &run : nullptr;
}

std::uint64_t ChangedFile::NextRunAfter(std::uint64_t at) const {
    const auto after = std::upper_bound(
        change_.Runs.begin(), change_.Runs.end(), at,
        [](std::uint64_t value, const ChangedRun& run) { return value < run.Offset; });
    return after == change_.Runs.end() ? NoOffset : after->Offset;
}

std::uint64_t ChangedFile::NextCandidate(std::uint64_t at) const {
    if (at >= change_.NewSize) {
        return NoOffset;
    }
    if (RunAt(at) != nullptr || at >= change_.OldSize) {
        return at;
    }
    const std::uint64_t next = std::min(change_.OldSize, NextRunAfter(at));
    return next < change_.NewSize ? next : NoOffset;
}

bool ChangedFile::Changed(std::uint64_t offset) const {
    if (const ChangedRun* run = RunAt(offset)) {
        const std::size_t index = offset - run->Offset;
        return index >= run->Before.size() || run->Before[index] != run->Bytes[index];
    }
    return offset >= change_.OldSize && offset < change_.NewSize;
}

bool ChangedFile::ByteAt(std::uint64_t offset, char& byte) const {
    if (const ChangedRun* run = RunAt(offset)) {
        byte = run->Bytes[offset - run->Offset];
        return true;
    }
    byte = '\0';
    return offset >= change_.OldSize;
}

std::uint64_t ChangedFile::ChangedEnd(std::uint64_t offset) const {
    std::uint64_t end = offset;
    while (end < change_.NewSize) {
        if (const ChangedRun* run = RunAt(end)) {
            const std::size_t index = end - run->Offset;
            if (index < run->Before.size() && run->Before[index] == run->Bytes[index]) {
                return end;
            }
            ++end;
        } else if (end >= change_.OldSize) {
            // Zeros up to the next run, or to the new end.
            const std::uint64_t next = NextRunAfter(end);
            end = std::min(next, change_.NewSize);
        } else {
            return end;
        }
    }
    return end;
}
