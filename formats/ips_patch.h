#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// IPS patches: "PATCH", then records of a 3-byte big-endian offset, a 2-byte big-endian size
// and that many bytes to write there, then "EOF". No change is made at an offset from 16 MiB
// on, which the offsets cannot name; a record holds at most 65,535 bytes, and none starts at
// 0x454F46, whose three bytes read "EOF".

inline constexpr std::size_t IpsOffsetLimit = std::size_t{1} << 24;

struct IpsPatch {
    std::string Bytes;                    // the patch, when it could be made
    std::optional<std::size_t> Unplaced;  // else the first change at 16 MiB or past it
};

// Bytes written into a file: the new ones at an offset, and those the file held there before
// (as many as stand within its old size).
struct IpsWrite {
    std::uint64_t Offset = 0;
    std::string_view Bytes;
    std::string_view Before;
};

// The original file's byte at an offset that no write covers; false where it cannot be read.
using IpsOriginalByte = std::function<bool(std::uint64_t offset, char& byte)>;

// The patch that makes a file of oldSize bytes, with writes (in the order of their offsets,
// apart) made into it and grown with zeros to newSize, into the patched file: records of the
// bytes that differ, and of every byte past the original's end. original gives the one byte a
// record may need from outside the writes (the one before 0x454F46).
IpsPatch MakeIpsPatch(std::span<const IpsWrite> writes, std::uint64_t oldSize,
                      std::uint64_t newSize, const IpsOriginalByte& original);
