#pragma once

#include <cstdint>
#include <string>

#include "rom_patch.h"

// The Mega Drive (and 32X) header's checksum: the 16-bit sum, wrapping, of the big-endian words
// from 0x200 to the end of the ROM, stored big-endian at 0x18E. Set after a patch from the ROM
// as the patch leaves it, read from end to end a piece at a time.

inline constexpr std::uint64_t MegaDriveChecksumOffset = 0x18E;
inline constexpr std::uint64_t MegaDriveSummedFrom = 0x200;

struct ChecksumFix {
    std::uint16_t Old = 0;
    std::uint16_t New = 0;
    std::string Problem;  // why it cannot be set, in a message's words
    int ReadError = 0;    // where the file could not be read (errno)
};

// Adds the checksum's two bytes to the patch's runs (joined to a run beside them).
ChecksumFix FixMegaDriveChecksum(RomPatch& patch, const PatchedFile& file, std::string_view name);
