#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "file_change.h"

// IPS patches: "PATCH", then records of a 3-byte big-endian offset, a 2-byte big-endian size
// and that many bytes to write there, then "EOF"; a record of size 0 is a run instead: a 2-byte
// big-endian count and the one byte written that many times. No change is made at an offset
// from 16 MiB on, which the offsets cannot name; a record holds at most 65,535 bytes, and none
// starts at 0x454F46, whose three bytes read "EOF".

inline constexpr std::size_t IpsOffsetLimit = std::size_t{1} << 24;

struct IpsPatch {
    std::string Bytes;                    // the patch, when it could be made
    std::optional<std::size_t> Unplaced;  // else the first change at 16 MiB or past it
};

// The original file's byte at an offset that no write covers; false where it cannot be read.
using IpsOriginalByte = std::function<bool(std::uint64_t offset, char& byte)>;

// The patch that makes the original file into the changed one: records of the
// bytes that differ, and of every byte past the original's end, a run of one value as a
// run-length record where that is shorter. original gives the one byte a
// record may need from outside the writes (the one before 0x454F46).
IpsPatch MakeIpsPatch(const FileChange& change, const IpsOriginalByte& original);
