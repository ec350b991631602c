/*
 * Maps bytes of a file on a disc to bytes of the image, for reading and for patching. Where the
 * track holds bare 2048-byte sectors, offsets are simply moved. In raw tracks both jobs go through
 * ReadSector, which checks each sector's mode and address before its bytes are used, and a patched
 * sector gets new error codes. PatchDiscSectors writes nothing itself: it returns runs with the
 * old and the new bytes.
 */
#include "disc_patch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// For raw tracks only; both callers deal with Mode1Cooked before they get here.
SectorMode ModeOfTrack(const DiscTrack& track) {
    return track.Type == TrackType::Mode1Raw ? SectorMode::Mode1 : SectorMode::Mode2Form1;
}

// Reads the raw sector that holds the file's byte at offset, checked; false with the reason.
bool ReadSector(const DiscFile& file, const std::string& imageName, const HoldingFileBytes& read,
                std::uint64_t offset, std::string& sector, std::string& error, int& readError) {
    const DiscTrack& track = *file.Track;
    const std::uint32_t lba = file.LbaOf(offset);
    // Cleared so that a value left by an earlier call is not taken for this read's. If it is still
    // 0 after a failure, the read came up short, which is reported as the image ending and as EIO.
    errno = 0;
    if (!read(file.SectorOffsetOf(offset), RawSectorBytes, sector) ||
        sector.size() != RawSectorBytes) {
        readError = errno != 0 ? errno : EIO;
        error = "cannot read '" + imageName + "': " +
                (errno != 0 ? std::string(std::strerror(errno))
                            : "it ends within sector " + std::to_string(lba));
        return false;
    }
    // A sector of another mode or address means the track's layout does not fit the image.
    // readError is left alone here, which tells this case from a failed read.
    if (ModeOf(sector) != ModeOfTrack(track) || HeaderLba(sector) != lba) {
        error = "sector " + std::to_string(lba) + " of '" + imageName + "', which holds '" +
                file.File.Path + "', is not the " + track.TypeText +
                " sector of that address "
                "its track says it is";
        return false;
    }
    return true;
}

}  // namespace

bool ReadDiscFileBytes(const DiscFile& file, const std::string& imageName,
                       const HoldingFileBytes& read, std::uint64_t offset, std::size_t count,
                       std::string& bytes, std::string& error) {
    bytes.clear();
    // Cut to what the file holds: 200 bytes asked for at 2900 of a 3000-byte file become 100, and
    // from its end on the count is 0, which succeeds with bytes empty.
    count = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, offset < file.Size() ? file.Size() - offset : 0));
    if (file.Track->Type == TrackType::Mode1Cooked) {
        return count == 0 || read(file.ImageOffsetOf(offset), count, bytes);
    }
    std::string sector;
    int readError = 0;
    while (bytes.size() < count) {
        const std::uint64_t at = offset + bytes.size();
        if (!ReadSector(file, imageName, read, at, sector, error, readError)) {
            // Set last, since the building of the message may have changed errno; a sector that
            // was read but did not fit gives EIO.
            errno = readError != 0 ? readError : EIO;
            return false;
        }
        const auto within = static_cast<std::size_t>(at % LogicalSectorBytes);
        // Up to the sector's end or the count, whichever comes first: from offset 3000, 952 bytes
        // into its sector, at most 1096.
        const std::size_t take = std::min(LogicalSectorBytes - within, count - bytes.size());
        bytes.append(sector, file.Track->DataOffset() + within, take);
    }
    return true;
}

DiscPatch PatchDiscSectors(const RomPatch& patch, const DiscFile& file,
                           const std::string& imageName, const HoldingFileBytes& read) {
    DiscPatch disc;
    const DiscTrack& track = *file.Track;
    if (track.Type == TrackType::Mode1Cooked) {
        for (const PatchRun& run : patch.Runs) {
            // A file's sectors follow one another, and in an ISO image so do their bytes.
            disc.Runs.push_back({file.ImageOffsetOf(run.Offset), run.Bytes, run.Before});
        }
        return disc;
    }
    const std::size_t dataOffset = track.DataOffset();
    // The runs' bytes cut at the sectors' boundaries, in order.
    std::vector<std::pair<std::uint64_t, std::string_view>> pieces;
    // A run of 100 bytes at 2000 becomes 48 bytes at 2000 and 52 at 2048. The pieces are views
    // into the patch's runs, which must stay as they are until the loop below is done.
    for (const PatchRun& run : patch.Runs) {
        for (std::size_t at = 0; at < run.Bytes.size();) {
            const std::uint64_t offset = run.Offset + at;
            const std::size_t count = std::min<std::size_t>(
                run.Bytes.size() - at,
                static_cast<std::size_t>(LogicalSectorBytes - offset % LogicalSectorBytes));
            pieces.emplace_back(offset, std::string_view(run.Bytes).substr(at, count));
            at += count;
        }
    }
    std::string sector;
    // One turn for each sector touched; the inner loop moves i on by at least the piece that chose
    // the sector.
    for (std::size_t i = 0; i < pieces.size();) {
        const std::uint64_t first = pieces[i].first;
        const std::uint64_t sectorStart = first - first % LogicalSectorBytes;
        if (!ReadSector(file, imageName, read, first, sector, disc.Error, disc.ReadError)) {
            // Drops the sectors already done, so a failure never hands back half a patch.
            disc.Runs.clear();
            return disc;
        }
        PatchRun written;
        written.Offset = file.SectorOffsetOf(first) + dataOffset;
        // From the data area to the raw sector's end, so that the error codes behind the data are
        // part of the run as well.
        written.Before = sector.substr(dataOffset);
        // Takes in all pieces of this sector, so it is read once and gives one run. This relies on
        // the patch's runs being in rising order of offset.
        for (; i < pieces.size() && pieces[i].first < sectorStart + LogicalSectorBytes; ++i) {
            sector.replace(dataOffset + static_cast<std::size_t>(pieces[i].first - sectorStart),
                           pieces[i].second.size(), pieces[i].second);
        }
        // Has to follow the last replacement and come before Bytes is taken, as the codes are
        // worked out from the changed data.
        SetErrorCodes(sector.data(), ModeOfTrack(track));
        written.Bytes = sector.substr(dataOffset);
        disc.Runs.push_back(std::move(written));
    }
    return disc;
}
