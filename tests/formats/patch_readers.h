#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appliers of the patch formats Korvane writes, written here from the formats' own
// descriptions (the IPS format as patchers read it, the BPS format's published description,
// RFC 3284 for VCDIFF) and apart from Korvane's writers, so that a writer and its reader do not
// share a mistake. Each makes the patched file from the original, or says why the patch breaks
// its format.
namespace patch_readers {

// One IPS record as read: where it writes, how many bytes, and whether it was a run.
struct IpsRecord {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    bool Run = false;
};

// "PATCH"; records of a 3-byte big-endian offset and a 2-byte big-endian size followed by that
// many bytes, or, for size 0, a 2-byte count and one byte repeated that many times; "EOF". A
// record past the end extends the file (with zeros up to it).
bool ApplyIps(std::string_view patch, std::string& file, std::vector<IpsRecord>& records,
              std::string& error);

// What a BPS patch is made of, as read.
struct BpsActions {
    std::uint64_t SourceReads = 0;
    std::uint64_t TargetReads = 0;
    std::uint64_t SourceCopies = 0;
    std::uint64_t TargetCopies = 0;
};

// "BPS1", the sizes and metadata, the actions, and the three CRC-32s, each checked: the source
// given must be the one the patch was made for, and the target what it says it makes.
bool ApplyBps(std::string_view patch, std::string_view source, std::string& target,
              BpsActions& actions, std::string& error);

// What a VCDIFF patch is made of, as read.
struct VcdiffShape {
    std::uint64_t Windows = 0;
    std::uint64_t LargestWindow = 0;
};

// RFC 3284 with its default code table (every instruction, and both caches of addresses), a
// window's source segment from the source (VCD_SOURCE) or the target so far (VCD_TARGET); no
// secondary compression. xdelta3's own header extensions (an application header, a window's
// Adler-32) are skipped.
bool ApplyVcdiff(std::string_view patch, std::string_view source, std::string& target,
                 VcdiffShape& shape, std::string& error);

}  // namespace patch_readers
