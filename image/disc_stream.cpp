/*
 * Serves the bytes of a disc image as one forward stream, either a single file of the disc's file
 * system or the data areas of the data tracks in turn. The constructor used decides which, and the
 * other methods branch on whether file_ is set. Both ways fetch whole batches through the bytes_
 * callback and advance position_, the stream offset of the next byte to hand out. Data area
 * reading also keeps fetched but undelivered bytes in pending_ and records in segments_ where they
 * came from, so that PlaceOf can turn a stream offset back into a place in the image.
 */
#include "disc_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How many sectors one read takes.
constexpr std::uint64_t kBatchSectors = 256;

}  // namespace

// Keeps a pointer to image, and file carries one to its track, so both must outlive the stream.
DiscStream::DiscStream(const DiscImage& image, const DiscFile& file, ImageBytes bytes)
    : image_(&image), file_(file), bytes_(std::move(bytes)) {}

// Leaves file_ empty, which is what sends the other methods to the data areas.
DiscStream::DiscStream(const DiscImage& image, ImageBytes bytes)
    : image_(&image), bytes_(std::move(bytes)) {}

// Nothing for data areas: their total depends on each raw sector's mode, known only once it is
// read.
std::optional<std::uint64_t> DiscStream::Size() const {
    if (file_) {
        return file_->Size();
    }
    return std::nullopt;
}

// Appends to out and returns true even when the stream ends before count bytes; after a failure
// out may already hold the bytes read before it.
bool DiscStream::Read(std::size_t count, std::string& out, std::string& error) {
    return file_ ? ReadFile(count, out, error) : ReadDataAreas(count, out, error);
}

bool DiscStream::Skip(std::uint64_t count, std::string& error) {
    if (file_) {
        // position_ never passes the file's size, so the subtraction cannot wrap. Nothing is read,
        // so the skipped sectors go unchecked.
        position_ += std::min(count, file_->Size() - position_);
        return true;
    }
    // Without a file the bytes have to be read to be counted, at most 1 MiB at a time to bound the
    // memory used.
    std::string skipped;
    while (count > 0) {
        skipped.clear();
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 20));
        const std::uint64_t before = position_;
        if (!ReadDataAreas(want, skipped, error)) {
            return false;
        }
        // No progress means the last track is exhausted; skipping past the end is not an error.
        if (position_ == before) {
            return true;
        }
        count -= position_ - before;
        Forget(position_);
    }
    return true;
}

bool DiscStream::ReadFile(std::size_t count, std::string& out, std::string& error) {
    const DiscFile& file = *file_;
    const DiscTrack& track = *file.Track;
    const std::string& name = image_->Files[track.File];
    while (count > 0 && position_ < file.Size()) {
        const std::uint64_t left = std::min<std::uint64_t>(count, file.Size() - position_);
        if (track.Type == TrackType::Mode1Cooked) {
            // The data bytes stand one after the other: read them at once.
            batch_.clear();
            // A short read can succeed without setting errno, so it is cleared first to tell an
            // early end from a system error.
            errno = 0;
            if (!bytes_(track.File, file.ImageOffsetOf(position_), static_cast<std::size_t>(left),
                        batch_) ||
                batch_.size() != left) {
                error = "cannot read '" + name +
                        "': " + (errno != 0 ? std::string(std::strerror(errno)) : "it ends early");
                return false;
            }
            out += batch_;
            position_ += left;
            count -= static_cast<std::size_t>(left);
            continue;
        }
        const std::uint64_t within = position_ % LogicalSectorBytes;
        // Counts the sectors touched, not just filled: 100 bytes from position 2000 give (2000 +
        // 100 + 2047) / 2048 = 2 sectors, 48 bytes from the first and 52 from the second.
        const std::uint64_t sectors =
            std::min(kBatchSectors, (within + left + LogicalSectorBytes - 1) / LogicalSectorBytes);
        const std::size_t sectorBytes = track.SectorBytes();
        batch_.clear();
        errno = 0;
        if (!bytes_(track.File, file.SectorOffsetOf(position_),
                    static_cast<std::size_t>(sectors * sectorBytes), batch_) ||
            batch_.size() != sectors * sectorBytes) {
            error = "cannot read '" + name + "': " +
                    (errno != 0 ? std::string(std::strerror(errno))
                                : "it ends within sector " + std::to_string(file.LbaOf(position_)));
            return false;
        }
        const SectorMode wanted =
            track.Type == TrackType::Mode1Raw ? SectorMode::Mode1 : SectorMode::Mode2Form1;
        for (std::uint64_t s = 0; s < sectors && count > 0 && position_ < file.Size(); ++s) {
            const std::string_view sector = std::string_view(batch_).substr(
                static_cast<std::size_t>(s * sectorBytes), sectorBytes);
            const std::uint32_t lba = file.LbaOf(position_);
            // An address that does not read as one is an empty optional, which differs from any
            // lba and so fails here too.
            if (ModeOf(sector) != wanted || HeaderLba(sector) != lba) {
                error = "sector " + std::to_string(lba) + " of '" + name + "', which holds '" +
                        file.File.Path + "', is not a " + track.TypeText.substr(0, 5) +
                        (wanted == SectorMode::Mode1 ? "" : " form 1") + " sector of that address";
                return false;
            }
            const std::size_t from = static_cast<std::size_t>(position_ % LogicalSectorBytes);
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(
                {LogicalSectorBytes - from, count, file.Size() - position_}));
            out.append(sector.substr(track.DataOffset() + from, take));
            position_ += take;
            count -= take;
        }
    }
    return true;
}

bool DiscStream::ReadDataAreas(std::size_t count, std::string& out, std::string& error) {
    while (count > 0) {
        // Leftovers of the last batch go out first, so a new batch is fetched only when pending_
        // is empty.
        if (!pending_.empty()) {
            const std::size_t take = std::min(count, pending_.size());
            out.append(pending_, 0, take);
            pending_.erase(0, take);
            position_ += take;
            count -= take;
            continue;
        }
        // Passes over audio and finished tracks, and over data tracks with no sectors.
        while (track_ < image_->Tracks.size() &&
               (!image_->Tracks[track_].Data() || sector_ >= image_->Tracks[track_].Sectors)) {
            ++track_;
            sector_ = 0;
        }
        if (track_ == image_->Tracks.size()) {
            return true;
        }
        const DiscTrack& track = image_->Tracks[track_];
        const std::size_t sectorBytes = track.SectorBytes();
        const std::uint64_t sectors = std::min(kBatchSectors, track.Sectors - sector_);
        const std::uint64_t offset = track.FileOffset + sector_ * sectorBytes;
        batch_.clear();
        errno = 0;
        if (!bytes_(track.File, offset, static_cast<std::size_t>(sectors * sectorBytes), batch_)) {
            error = "cannot read '" + image_->Files[track.File] + "': " + std::strerror(errno);
            return false;
        }
        // Unlike in ReadFile, a short read is accepted here: its whole sectors are used and a
        // partial last one is dropped.
        const std::uint64_t whole = batch_.size() / sectorBytes;
        for (std::uint64_t s = 0; s < whole; ++s) {
            const std::string_view sector = std::string_view(batch_).substr(
                static_cast<std::size_t>(s * sectorBytes), sectorBytes);
            std::size_t dataOffset = 0;
            std::size_t dataBytes = sectorBytes;
            if (track.Type != TrackType::Mode1Cooked) {
                const SectorMode mode = ModeOf(sector);
                dataOffset = DataOffsetOf(mode);
                dataBytes = DataBytesOf(mode);
            }
            if (dataBytes == 0) {
                continue;  // no data area: a sector of no mode, as a gap may hold
            }
            // position_ counts delivered bytes only, so those still pending are added to get this
            // sector's stream offset.
            const std::uint64_t start = position_ + pending_.size();
            const std::uint64_t firstData = offset + s * sectorBytes + dataOffset;
            Segment* last = segments_.empty() ? nullptr : &segments_.back();
            // A sector extends the last segment only if it follows on both in the stream and in
            // the file with the same sizes. A form 2 sector after form 1 ones (2324 bytes against
            // 2048), or one after a skipped sector, starts a new segment.
            if (last != nullptr && last->File == track.File && last->DataBytes == dataBytes &&
                last->SectorBytes == sectorBytes &&
                last->Start + last->Sectors * dataBytes == start &&
                last->FirstData + last->Sectors * sectorBytes == firstData) {
                ++last->Sectors;
            } else {
                segments_.push_back({start, 1, dataBytes, track.File, firstData, sectorBytes,
                                     track.StartLba + static_cast<std::uint32_t>(sector_ + s)});
            }
            pending_.append(sector.substr(dataOffset, dataBytes));
        }
        sector_ += sectors;
        if (whole < sectors) {
            sector_ = track.Sectors;  // the file ends before the track does
        }
    }
    return true;
}

// Data area offsets resolve only once fetched and while their segment has not been forgotten.
std::optional<DiscPlace> DiscStream::PlaceOf(std::uint64_t offset) const {
    if (file_) {
        if (offset >= file_->Size()) {
            return std::nullopt;
        }
        return DiscPlace{file_->Track->File, file_->ImageOffsetOf(offset), file_->LbaOf(offset)};
    }
    const auto after = std::upper_bound(
        segments_.begin(), segments_.end(), offset,
        [](std::uint64_t value, const Segment& segment) { return value < segment.Start; });
    if (after == segments_.begin()) {
        return std::nullopt;
    }
    // The last segment starting at or before offset. With Start 0 and FirstData 16 in a MODE1
    // track, offset 5000 is in sector 2 at byte 904, so at 16 + 2 * 2352 + 904 = 5624 in the file.
    const Segment& segment = *(after - 1);
    const std::uint64_t index = (offset - segment.Start) / segment.DataBytes;
    // Segments follow each other without holes in the stream, so this is an offset not fetched
    // yet.
    if (index >= segment.Sectors) {
        return std::nullopt;
    }
    return DiscPlace{segment.File,
                     segment.FirstData + index * segment.SectorBytes +
                         (offset - segment.Start) % segment.DataBytes,
                     segment.Lba + static_cast<std::uint32_t>(index)};
}

// Drops segments that end at or before the given offset, but keeps the last one, which the next
// batch may still extend.
void DiscStream::Forget(std::uint64_t before) {
    while (segments_.size() > 1 &&
           segments_.front().Start + segments_.front().Sectors * segments_.front().DataBytes <=
               before) {
        segments_.pop_front();
    }
}
