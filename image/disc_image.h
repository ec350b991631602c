#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cue_sheet.h"
#include "disc_sector.h"
#include "iso9660.h"

// A disc image as Korvane reads it, told by its content rather than its name:
// - a CUE sheet, naming the files that hold its tracks (relative to the sheet: one for all the
//   tracks, or one for each);
// - a raw track: 2352-byte sectors, each opening with the sync pattern (MODE1, or MODE2 with
//   form 1 sectors for data);
// - an ISO image: the 2048 data bytes of each sector alone, an ISO 9660 volume descriptor at
//   sector 16;
// - anything else is a flat file, read as it is.
// A file in the first data track's ISO 9660 file system is a run of sectors whose data areas
// hold its bytes in order: 2048 of them at offset 16 of a MODE1 sector, 24 of a MODE2 form 1
// one, 0 of an ISO image's.

enum class ImageKind : std::uint8_t { Flat, Iso, RawTrack, CueSheet };

struct DiscTrack {
    int Number = 1;
    TrackType Type = TrackType::Mode1Raw;
    std::string TypeText;          // as the sheet writes it, for messages
    std::size_t File = 0;          // which of the image's files holds it
    std::uint64_t FileOffset = 0;  // where its first sector (INDEX 01) stands in that file
    std::uint32_t StartLba = 0;    // that sector's LBA
    std::uint64_t Sectors = 0;

    bool Data() const {
        return Type == TrackType::Mode1Raw || Type == TrackType::Mode2Raw ||
               Type == TrackType::Mode1Cooked;
    }
    std::size_t SectorBytes() const { return SectorBytesOf(Type); }
    // Where the data of its sectors stands in each (16 in MODE1, 24 in MODE2 form 1).
    std::size_t DataOffset() const;
};

struct DiscImage {
    ImageKind Kind = ImageKind::Flat;
    std::vector<std::string> Files;  // the path itself, or the files a CUE sheet names
    std::vector<DiscTrack> Tracks;
    std::string Error;  // where the image cannot be read (a broken sheet, a missing file)
    CueSheet Sheet;     // a CUE sheet's, as read

    bool Disc() const { return Kind != ImageKind::Flat; }
    // The first data track, or nullptr.
    const DiscTrack* FirstDataTrack() const;
};

// Up to count bytes at offset of the image's file (fewer at its end); false (errno) where the
// read fails.
using ImageBytes = std::function<bool(std::size_t file, std::uint64_t offset, std::size_t count,
                                      std::string& bytes)>;

// The size of the file at path, for the files a CUE sheet names; nothing (errno) where it
// cannot be told.
using FileSizeOf = std::function<std::optional<std::uint64_t>(const std::string& path)>;

// Up to count bytes at offset of the file that is being told (fewer at its end).
using HeadBytes = std::function<bool(std::uint64_t offset, std::size_t count, std::string& bytes)>;

// What the file at path (size bytes, read through head) is. A raw track or an ISO image is
// then the image's file 0 and its one track; a CUE sheet's Files are the files it names
// (relative to the sheet), whose tracks LayTracks reads.
DiscImage TellImage(const std::string& path, std::uint64_t size, const HeadBytes& head);

// The tracks of a CUE sheet's files, read from them (each raw data track's first LBA from the
// header of its first sector); Error where one cannot be read.
void LayTracks(DiscImage& image, const ImageBytes& bytes, const FileSizeOf& sizeOf);

// The logical sector at lba of a data track: its 2048 data bytes, its sector checked (sync,
// mode, header address) where it is raw.
bool ReadLogicalSector(const DiscImage& image, const DiscTrack& track, const ImageBytes& bytes,
                       std::uint32_t lba, std::string& data, std::string& error);

// A file of the first data track's file system, and where each of its bytes stands.
struct DiscFile {
    const DiscTrack* Track = nullptr;
    IsoFile File;

    std::uint64_t Size() const { return File.Size; }
    std::uint32_t LbaOf(std::uint64_t offset) const {
        return File.Lba + static_cast<std::uint32_t>(offset / LogicalSectorBytes);
    }
    // The offset in the track's file of the sector that holds the file's byte at offset.
    std::uint64_t SectorOffsetOf(std::uint64_t offset) const {
        return Track->FileOffset +
               std::uint64_t{LbaOf(offset) - Track->StartLba} * Track->SectorBytes();
    }
    // The offset in the track's file of the file's byte at offset.
    std::uint64_t ImageOffsetOf(std::uint64_t offset) const {
        return SectorOffsetOf(offset) + Track->DataOffset() + offset % LogicalSectorBytes;
    }
};

struct DiscFileLookup {
    std::optional<DiscFile> File;
    std::string Error;
};

DiscFileLookup FindDiscFile(const DiscImage& image, const ImageBytes& bytes, std::string_view name);
