#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// ISO 9660 (ECMA-119), as far as finding one file takes: the primary volume descriptor at
// logical sector 16 of the volume (type 1, "CD001"; the set ends at type 255), the root
// directory's record in it, and directory records (length, extent, data length, flags, name)
// down the path. Names compare without case and without the ";1" version (and the "." of a
// name without an extension); directories part with "/".

inline constexpr std::size_t LogicalSectorBytes = 2048;

// Reads the logical sector at an LBA (2048 bytes into sector); false with the reason in error.
using LogicalSectorReader =
    std::function<bool(std::uint32_t lba, std::string& sector, std::string& error)>;

struct IsoFile {
    std::uint32_t Lba = 0;  // its first byte's sector
    std::uint64_t Size = 0;
    std::string Path;  // as the file system spells it, from the root ("/GAME/MAIN.BIN")
};

struct IsoLookup {
    std::optional<IsoFile> File;
    std::string Error;     // else why not, in a message's words
    bool Missing = false;  // the file system reads well, but the file is not there
};

// Finds the file at path in the volume whose sector 16 stands at volumeStart + 16.
IsoLookup FindIsoFile(const LogicalSectorReader& read, std::uint32_t volumeStart,
                      std::string_view path);
