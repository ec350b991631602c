#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc_image.h"
#include "rom_patch.h"

// A patch of a file inside a disc image, made into the change of the image file that holds it:
// each changed byte put into its sector's data area, and for every raw sector it touches the
// EDC and ECC computed again (MODE1 over header and data, MODE2 form 1 over subheader and data
// with the header taken as zero). Each touched sector is one run from its data area to its end
// (sync, header and subheader are never written); an ISO image's sectors are the data alone,
// so there the runs are the file's own, moved to where the file stands.

// Up to count bytes at offset of the image file that holds the file; false (errno) where the
// read fails.
using HoldingFileBytes =
    std::function<bool(std::uint64_t offset, std::size_t count, std::string& bytes)>;

struct DiscPatch {
    std::vector<PatchRun> Runs;  // in the image file, in the order of their offsets, apart
    std::string Error;           // a read failed, or a sector is not what its track says
    int ReadError = 0;
};

DiscPatch PatchDiscSectors(const RomPatch& patch, const DiscFile& file,
                           const std::string& imageName, const HoldingFileBytes& read);

// The file's bytes, as the patch reads them: each through its sector, checked.
bool ReadDiscFileBytes(const DiscFile& file, const std::string& imageName,
                       const HoldingFileBytes& read, std::uint64_t offset, std::size_t count,
                       std::string& bytes, std::string& error);
