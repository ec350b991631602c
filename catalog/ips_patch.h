#pragma once

#include <cstddef>
#include <optional>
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

// The patch that makes original into patched, which is as long or longer: records of the bytes
// that differ, and of every byte past the original's end.
IpsPatch MakeIpsPatch(std::string_view original, std::string_view patched);
