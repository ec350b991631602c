#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "disc_image.h"

// The bytes of a disc image that decode and find read, in order, a piece at a time: a file of
// its file system (its sectors' data areas, each sector checked), or the data areas of every
// sector of its data tracks joined (audio tracks left out, each sector's area as its mode
// says: 2048 bytes of MODE1 or MODE2 form 1, 2324 of form 2). Each byte read can be placed:
// the image file, the offset in it and the sector.

struct DiscPlace {
    std::size_t File = 0;
    std::uint64_t Offset = 0;  // in that file
    std::uint32_t Lba = 0;
};

class DiscStream {
public:
    // A file of the image's file system.
    DiscStream(const DiscImage& image, const DiscFile& file, ImageBytes bytes);
    // The data areas of the image's data tracks.
    DiscStream(const DiscImage& image, ImageBytes bytes);

    // The bytes the stream holds, where known before reading it (a file's size).
    std::optional<std::uint64_t> Size() const;
    std::uint64_t Position() const { return position_; }

    // Appends up to count bytes to out, fewer only at the end; false with the reason in error
    // where a read fails or a sector is not what its track says.
    bool Read(std::size_t count, std::string& out, std::string& error);
    // Moves on by count bytes, or to the end where fewer are left (Position tells).
    bool Skip(std::uint64_t count, std::string& error);

    // Where the byte at offset stands: any byte of a file, and of the data areas those not
    // forgotten.
    std::optional<DiscPlace> PlaceOf(std::uint64_t offset) const;
    // Places before offset will not be asked for again.
    void Forget(std::uint64_t before);

private:
    // A run of sectors of one track whose data areas are alike, as the stream joined them.
    struct Segment {
        std::uint64_t Start = 0;  // in the stream
        std::uint64_t Sectors = 0;
        std::size_t DataBytes = 0;
        std::size_t File = 0;
        std::uint64_t FirstData = 0;  // the offset in the file of its first sector's data
        std::size_t SectorBytes = 0;
        std::uint32_t Lba = 0;
    };

    bool ReadFile(std::size_t count, std::string& out, std::string& error);
    bool ReadDataAreas(std::size_t count, std::string& out, std::string& error);

    const DiscImage* image_;
    std::optional<DiscFile> file_;
    ImageBytes bytes_;
    std::uint64_t position_ = 0;
    // The data areas: the track and sector next read, what is left of the sector read last.
    std::size_t track_ = 0;
    std::uint64_t sector_ = 0;
    std::string pending_;
    std::deque<Segment> segments_;
    std::string batch_;
};
