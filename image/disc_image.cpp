/*
 * Works out what kind of disc image a file is, where its tracks lie, and how to get at sectors and
 * files inside it. TellImage comes first; for a CUE sheet it leaves the tracks to LayTracks, which
 * needs the sizes of the named files. After that, FindDiscFile takes the first data track and has
 * FindIsoFile walk its file system, fetching sectors through ReadLogicalSector. Bytes come in
 * through callbacks, and a failed callback is explained through errno, which is why it is cleared
 * before some calls.
 */
#include "disc_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// An ISO 9660 file system has its first volume descriptor in sector 16, so an image needs at least
// 17 sectors to be told by it.
constexpr std::size_t kDescriptorSector = 16;
// A sheet is read whole into memory; a file over 1 MiB is not tried as one.
constexpr std::uint64_t kMaxCueBytes = std::uint64_t{1} << 20;

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

// The folder of a path, with its "/", or nothing for a name alone.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::size_t DiscTrack::DataOffset() const {
    switch (Type) {
        case TrackType::Mode1Raw:
            return DataOffsetOf(SectorMode::Mode1);
        case TrackType::Mode2Raw:
            return DataOffsetOf(SectorMode::Mode2Form1);
        case TrackType::Mode1Cooked:
        case TrackType::Audio:
        case TrackType::Other:
            break;
    }
    // Cooked sectors are data from their first byte, so 0 is their true offset; for audio and
    // Other it is a mere filler.
    return 0;
}

// The pointer leads into Tracks and goes bad when that vector changes.
const DiscTrack* DiscImage::FirstDataTrack() const {
    for (const DiscTrack& track : Tracks) {
        if (track.Data()) {
            return &track;
        }
    }
    return nullptr;
}

// Tries a raw track, then an ISO image, then a CUE sheet. A file that is none of them comes back
// with no tracks and no Error, so callers must look at Kind as well.
DiscImage TellImage(const std::string& path, std::uint64_t size, const HeadBytes& head) {
    const auto bytes = [&head](std::size_t /*file*/, std::uint64_t offset, std::size_t count,
                               std::string& out) { return head(offset, count, out); };
    DiscImage image;
    image.Files.push_back(path);
    std::string first;
    if (size >= (kDescriptorSector + 1) * RawSectorBytes) {
        std::string sector;
        // Sync is asked for in sector 0 and again in sector 16, which shows that sectors of this
        // size really follow one another. A failed read here is no error; the next kind is tried.
        if (bytes(0, 0, RawSectorBytes, first) && HasSync(first) &&
            bytes(0, kDescriptorSector * RawSectorBytes, RawSectorBytes, sector) &&
            HasSync(sector)) {
            DiscTrack track;
            track.Type =
                ModeOf(sector) == SectorMode::Mode1 ? TrackType::Mode1Raw : TrackType::Mode2Raw;
            track.TypeText = track.Type == TrackType::Mode1Raw ? "MODE1/2352" : "MODE2/2352";
            // A dump of one track may begin well into the disc, and its first header says where; 0
            // is taken where the header cannot be read.
            track.StartLba = HeaderLba(first).value_or(0);
            // The division drops an incomplete sector at the end.
            track.Sectors = size / RawSectorBytes;
            image.Kind = ImageKind::RawTrack;
            image.Tracks.push_back(track);
            return image;
        }
    }
    if (size >= (kDescriptorSector + 1) * LogicalSectorBytes) {
        std::string descriptor;
        // The descriptor's first byte is its type, and the five after it are the identifier
        // compared here.
        if (bytes(0, kDescriptorSector * LogicalSectorBytes, 6, descriptor) &&
            descriptor.substr(1) == "CD001") {
            DiscTrack track;
            track.Type = TrackType::Mode1Cooked;
            track.TypeText = "MODE1/2048";
            track.Sectors = size / LogicalSectorBytes;
            image.Kind = ImageKind::Iso;
            image.Tracks.push_back(track);
            return image;
        }
    }
    // The first 64 bytes are enough to see the opening command, so a big text of another sort is
    // not read whole.
    if (size == 0 || size > kMaxCueBytes || !bytes(0, 0, 64, first) || !LooksLikeCueSheet(first)) {
        return image;
    }
    std::string text;
    if (!bytes(0, 0, static_cast<std::size_t>(size), text)) {
        image.Kind = ImageKind::CueSheet;
        image.Error = "cannot read " + Quoted(path) + ": " + ErrorText(errno != 0 ? errno : EIO);
        return image;
    }
    CueReading reading = ReadCueSheet(text);
    image.Kind = ImageKind::CueSheet;
    if (!reading.Error.empty()) {
        image.Error = path + ":" + std::to_string(reading.ErrorLine) + ": " + reading.Error;
        return image;
    }
    // Until now Files held the sheet's own path; from here on it must match Sheet.Files place for
    // place, since each track's File is an index into it.
    image.Files.clear();
    const std::string folder = FolderOf(path);
    for (const std::string& file : reading.Sheet.Files) {
        // Names count from the sheet's folder: "game.bin" in "dumps/game.cue" becomes
        // "dumps/game.bin". An empty name stays empty, as it marks a file that is not to be
        // opened.
        image.Files.push_back(file.empty() || file.front() == '/' ? file : folder + file);
    }
    image.Sheet = std::move(reading.Sheet);
    return image;
}

// Adds the tracks of image.Sheet to image.Tracks, so it is meant to run once, after TellImage
// succeeded. When a file's size cannot be told it sets Error and stops, leaving the tracks laid so
// far.
void LayTracks(DiscImage& image, const ImageBytes& bytes, const FileSizeOf& sizeOf) {
    const CueSheet& sheet = image.Sheet;
    std::uint32_t fileStart = 0;  // the LBA of the current file's first sector
    std::uint32_t pregaps = 0;
    for (std::size_t file = 0; file < image.Files.size(); ++file) {
        std::uint64_t size = 0;
        if (!image.Files[file].empty()) {
            // Cleared so that an old error is not reported as this one; if it is still 0 after a
            // failure, EIO stands in.
            errno = 0;
            const auto told = sizeOf(image.Files[file]);
            if (!told) {
                image.Error = "cannot read " + Quoted(image.Files[file]) +
                              ", which the CUE sheet names: " + ErrorText(errno != 0 ? errno : EIO);
                return;
            }
            size = *told;
        }
        // The tracks of this file in order: each from its first index to the next's.
        std::uint64_t byte = 0;    // where the current track's first index stands
        std::uint32_t frames = 0;  // the frames the file holds before it
        std::vector<const CueTrack*> tracks;
        for (const CueTrack& track : sheet.Tracks) {
            if (track.File == file) {
                tracks.push_back(&track);
            }
        }
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const CueTrack& cue = *tracks[i];
            const std::uint32_t first = cue.Index0.value_or(cue.Index1);
            // The bytes of the frames between the last track's first index and this one's,
            // at the last track's sector size.
            if (i > 0) {
                // Frames cannot be turned into bytes at one size for the whole file, as each track
                // may have its own: 1000 frames of MODE1/2048 before an audio track put it at byte
                // 2,048,000. ReadCueSheet's order checks keep the subtraction from wrapping.
                const CueTrack& before = *tracks[i - 1];
                byte += std::uint64_t{first - before.Index0.value_or(before.Index1)} *
                        SectorBytesOf(before.Type);
            } else {
                byte = std::uint64_t{first} * SectorBytesOf(cue.Type);
            }
            frames = first;
            // A pregap moves this track and all later ones along the disc but takes no bytes in a
            // file, so it goes into StartLba and not into byte.
            pregaps += cue.Pregap;
            DiscTrack track;
            track.Number = cue.Number;
            track.Type = cue.Type;
            track.TypeText = cue.TypeText;
            track.File = file;
            // With INDEX 00 at frame 700 and INDEX 01 at 850, the track's data begins 150 sectors
            // after byte; the gap is not part of the track.
            track.FileOffset = byte + std::uint64_t{cue.Index1 - first} * SectorBytesOf(cue.Type);
            // In a first file, PREGAP 00:02:00 and INDEX 01 00:10:00 give 0 + 150 + 750 = 900.
            track.StartLba = fileStart + pregaps + cue.Index1;
            std::uint64_t end = size;
            if (i + 1 < tracks.size()) {
                end = byte +
                      std::uint64_t{tracks[i + 1]->Index0.value_or(tracks[i + 1]->Index1) - first} *
                          SectorBytesOf(cue.Type);
            }
            end = std::min(end, size);  // a sheet may say more than its file holds
            // The comparison keeps the unsigned subtraction from wrapping when the file ends
            // before the track begins.
            track.Sectors =
                end > track.FileOffset ? (end - track.FileOffset) / SectorBytesOf(cue.Type) : 0;
            if ((track.Type == TrackType::Mode1Raw || track.Type == TrackType::Mode2Raw) &&
                track.Sectors > 0) {
                // A raw track says where it stands on the disc: its sectors' headers.
                std::string sector;
                if (bytes(file, track.FileOffset, RawSectorBytes, sector)) {
                    // The sheet's position stands unless the header can be read and the sync is
                    // there, since other bytes could pass for an address.
                    if (const auto lba = HeaderLba(sector); lba && HasSync(sector)) {
                        track.StartLba = *lba;
                    }
                }
            }
            image.Tracks.push_back(track);
        }
        if (!tracks.empty()) {
            const CueTrack& last = *tracks.back();
            // The last track has no successor to end it, so its length, gap included, comes from
            // the file's size. Added to frames this gives the whole file: 700 frames before it and
            // 300 in it make 1000.
            const std::uint64_t tail = size > byte ? (size - byte) / SectorBytesOf(last.Type) : 0;
            fileStart += frames + static_cast<std::uint32_t>(tail);
        }
    }
}

// Puts the user data of one sector into data, which is good only when this returns true. Sectors
// are named by their place on the disc, not within the track.
bool ReadLogicalSector(const DiscImage& image, const DiscTrack& track, const ImageBytes& bytes,
                       std::uint32_t lba, std::string& data, std::string& error) {
    const std::string& name = image.Files[track.File];
    // The first test must come first: below StartLba the subtraction would wrap.
    if (lba < track.StartLba || lba - track.StartLba >= track.Sectors) {
        error = "sector " + std::to_string(lba) + " lies outside the data track (sectors " +
                std::to_string(track.StartLba) + " to " +
                std::to_string(track.StartLba + track.Sectors - 1) + ")";
        return false;
    }
    const std::uint64_t offset =
        track.FileOffset + std::uint64_t{lba - track.StartLba} * track.SectorBytes();
    // The callback may succeed with too few bytes and set no errno; the message then says that the
    // file ends within the sector.
    errno = 0;
    if (!bytes(track.File, offset, track.SectorBytes(), data) ||
        data.size() != track.SectorBytes()) {
        error = "cannot read " + Quoted(name) + ": " +
                (errno != 0 ? ErrorText(errno) : "it ends within sector " + std::to_string(lba));
        return false;
    }
    // A cooked sector has no sync, mode or address to check.
    if (track.Type == TrackType::Mode1Cooked) {
        return true;
    }
    const SectorMode mode = ModeOf(data);
    const SectorMode wanted =
        track.Type == TrackType::Mode1Raw ? SectorMode::Mode1 : SectorMode::Mode2Form1;
    if (mode != wanted) {
        error = "sector " + std::to_string(lba) + " of " + Quoted(name) + " is " +
                (mode == SectorMode::Mode1        ? std::string("a MODE1 sector")
                 : mode == SectorMode::Mode2Form1 ? std::string("a MODE2 form 1 sector")
                 : mode == SectorMode::Mode2Form2 ? std::string("a MODE2 form 2 sector")
                                                  : std::string("no data sector")) +
                " in a " + track.TypeText + " track";
        return false;
    }
    // Catches a dump with sectors missing or doubled, where the offset leads to another sector. A
    // header that cannot be read holds no value and so differs too.
    if (HeaderLba(data) != lba) {
        error = "the sector at offset " + std::to_string(offset) + " of " + Quoted(name) +
                " does not name sector " + std::to_string(lba) + " in its header";
        return false;
    }
    data = data.substr(track.DataOffset(), LogicalSectorBytes);
    return true;
}

// On success the result points at a track inside image, so image must outlive it unchanged.
DiscFileLookup FindDiscFile(const DiscImage& image, const ImageBytes& bytes,
                            std::string_view name) {
    DiscFileLookup lookup;
    const DiscTrack* track = image.FirstDataTrack();
    if (track == nullptr) {
        const bool audio = !image.Tracks.empty() && image.Tracks.front().Type == TrackType::Audio;
        lookup.Error = audio ? "the image holds no data track: track " +
                                   std::to_string(image.Tracks.front().Number) + " is audio"
                             : "the image holds no data track Korvane reads";
        // Comes after the general message and replaces it, to name the type that stands in the
        // way.
        if (!image.Tracks.empty() && image.Tracks.front().Type == TrackType::Other) {
            lookup.Error = "track " + std::to_string(image.Tracks.front().Number) + " is " +
                           image.Tracks.front().TypeText + ", which Korvane does not read";
        }
        return lookup;
    }
    const IsoLookup found = FindIsoFile(
        [&](std::uint32_t lba, std::string& sector, std::string& error) {
            return ReadLogicalSector(image, *track, bytes, lba, sector, error);
        },
        track->StartLba, name);
    if (!found.File) {
        lookup.Error = found.Error;
        return lookup;
    }
    // Rounded up: one byte more than a full sector takes two sectors, and an empty file takes
    // none.
    const std::uint64_t sectors = (found.File->Size + LogicalSectorBytes - 1) / LogicalSectorBytes;
    // The directory's numbers come from the image and may lead anywhere, so the whole extent must
    // fit the track before it is handed out. A file of 3 sectors that starts 8 into a track of 10
    // is refused, as 8 + 3 > 10.
    if (found.File->Lba < track->StartLba ||
        found.File->Lba - track->StartLba + sectors > track->Sectors) {
        lookup.Error = Quoted(found.File->Path) + " lies outside the data track";
        return lookup;
    }
    lookup.File = DiscFile{track, *found.File};
    return lookup;
}
