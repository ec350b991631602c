/*
 * Finds a file by going from the primary volume descriptor to the root directory's record and from
 * there down one directory for each part of the path. FindIsoFile has the caller's reader fill one
 * sector buffer again and again, and ReadRecord copies what it needs out of it, so a Record stays
 * good after the next read. The record matched at one level is the directory scanned at the next,
 * and the last one becomes the result. A failure returns at once with Error set and File empty;
 * Missing is added where the path is at odds with a file system that reads well.
 */
#include "iso9660.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr std::uint32_t kFirstDescriptor = 16;
// Past this many descriptors the set is taken as broken.
constexpr std::uint32_t kMaxDescriptors = 64;
constexpr std::size_t kRootRecord = 156;
// The fixed part of a directory record; the name starts right after it.
constexpr std::size_t kRecordHeader = 33;
constexpr std::uint8_t kDirectoryFlag = 0x02;
constexpr std::uint8_t kMoreExtentsFlag = 0x80;
// A directory larger than this is taken as broken (a real one holds a few sectors).
constexpr std::uint64_t kMaxDirectoryBytes = std::uint64_t{16} << 20;

// Each byte goes through unsigned char because a plain char may be signed, and 0x80 would then
// spread ones over the higher bytes. ISO 9660 records these numbers in both byte orders,
// little-endian first, so reading at the field's start takes the right half.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t Le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// What the search needs of a directory record, the volume descriptor's root record included.
// Extent is already moved past an extended attribute record.
struct Record {
    std::uint32_t Extent = 0;
    std::uint64_t Size = 0;
    std::uint8_t Flags = 0;
    std::string Name;  // as recorded
};

// A record's name as it compares: its version and a final "." left out, in upper case.
std::string Comparable(std::string_view name) {
    // The version goes first, since the "." is at the end only after that: "Readme.;1" becomes
    // "Readme.", then "Readme", then "README".
    if (const std::size_t semicolon = name.find(';'); semicolon != std::string_view::npos) {
        name = name.substr(0, semicolon);
    }
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    std::string upper(name);
    for (char& c : upper) {
        // toupper is undefined for negative values other than EOF, hence the cast for name bytes
        // above 0x7F.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// The record at at in sector; false where it breaks the format.
bool ReadRecord(std::string_view sector, std::size_t at, Record& record, std::size_t& length) {
    length = static_cast<unsigned char>(sector[at]);
    // The least record is 34 bytes, the fixed part and a name of one byte. Testing this before the
    // fields are read keeps all the fixed offsets below within the sector.
    if (length < kRecordHeader + 1 || at + length > sector.size()) {
        return false;
    }
    const std::size_t nameLength = static_cast<unsigned char>(sector[at + 32]);
    if (kRecordHeader + nameLength > length) {
        return false;
    }
    // An extended attribute record stands before the file's data, its length counted in blocks:
    // extent 100 with a length of 2 gives data from 102.
    const std::size_t extended = static_cast<unsigned char>(sector[at + 1]);
    record.Extent = Le32(sector, at + 2) + static_cast<std::uint32_t>(extended);
    record.Size = Le32(sector, at + 10);
    record.Flags = static_cast<std::uint8_t>(sector[at + 25]);
    record.Name.assign(sector.substr(at + kRecordHeader, nameLength));
    // Files recorded in interleaved units are not one run of sectors.
    if (sector[at + 26] != 0 || sector[at + 27] != 0) {
        // Borrowing this flag lets FindIsoFile turn down interleaved files and files of several
        // extents with one test.
        record.Flags |= kMoreExtentsFlag;
    }
    return true;
}

}  // namespace

IsoLookup FindIsoFile(const LogicalSectorReader& read, std::uint32_t volumeStart,
                      std::string_view path) {
    IsoLookup lookup;
    std::string sector;
    std::string error;
    // The primary volume descriptor.
    Record directory;
    bool found = false;
    for (std::uint32_t n = kFirstDescriptor; n < kFirstDescriptor + kMaxDescriptors && !found;
         ++n) {
        if (!read(volumeStart + n, sector, error)) {
            lookup.Error = error;
            return lookup;
        }
        // From here on the code counts on a successful read having left a full 2048 bytes in
        // sector.
        if (sector.substr(1, 5) != "CD001") {
            lookup.Error = "no ISO 9660 file system: sector " + std::to_string(n) +
                           " of the data track holds no volume descriptor";
            return lookup;
        }
        const auto type = static_cast<unsigned char>(sector[0]);
        // The set's end: found is still false, so the test after the loop reports it.
        if (type == 255) {
            break;
        }
        if (type != 1) {
            continue;
        }
        // Extents count blocks, and the code below uses them as sector numbers, which holds only
        // where both are 2048 bytes. With blocks of 512, extent 100 would be sector 25.
        if (Le16(sector, 128) != LogicalSectorBytes) {
            lookup.Error = "the ISO 9660 file system's blocks are " +
                           std::to_string(Le16(sector, 128)) + " bytes, not 2048";
            return lookup;
        }
        std::size_t length = 0;
        if (!ReadRecord(sector, kRootRecord, directory, length) ||
            (directory.Flags & kDirectoryFlag) == 0) {
            lookup.Error = "the ISO 9660 primary volume descriptor's root record is broken";
            return lookup;
        }
        found = true;
    }
    if (!found) {
        lookup.Error = "no ISO 9660 file system: no primary volume descriptor from sector 16 on";
        return lookup;
    }

    std::string spelled;
    std::size_t at = 0;
    // Leading slashes don't matter: "GAME/MAIN.BIN" and "/GAME/MAIN.BIN" are the same path.
    while (at < path.size() && path[at] == '/') {
        ++at;
    }
    if (at == path.size()) {
        lookup.Error = "--file names no file";
        return lookup;
    }
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(at, end - at);
        at = end;
        // Slashes are passed before last is worked out, so doubled ones make no empty part and
        // "MAIN.BIN/" still ends in MAIN.BIN.
        while (at < path.size() && path[at] == '/') {
            ++at;
        }
        const bool last = at == path.size();
        const std::string wanted = Comparable(part);
        const std::string in = spelled.empty() ? "/" : spelled;
        // The root was checked to be a directory, so this can be true only from the second part
        // on, when spelled is not empty.
        if ((directory.Flags & kDirectoryFlag) == 0) {
            lookup.Error = "'" + spelled + "' is a file, not a directory";
            lookup.Missing = true;
            return lookup;
        }
        if (directory.Size > kMaxDirectoryBytes) {
            lookup.Error = "the directory '" + in + "' is broken: it says it holds " +
                           std::to_string(directory.Size) + " bytes";
            return lookup;
        }
        bool match = false;
        Record record;
        // Rounded up: 2049 bytes take 2 sectors, and an empty directory takes none and so matches
        // nothing.
        const std::uint64_t sectors =
            (directory.Size + LogicalSectorBytes - 1) / LogicalSectorBytes;
        for (std::uint64_t s = 0; s < sectors && !match; ++s) {
            // Extents go to read as recorded; volumeStart is added only for the volume
            // descriptors.
            if (!read(directory.Extent + static_cast<std::uint32_t>(s), sector, error)) {
                lookup.Error = error;
                return lookup;
            }
            // The last sector counts only as far as the directory's size: of 3000 bytes, the
            // second sector holds 952.
            const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(
                LogicalSectorBytes, directory.Size - s * LogicalSectorBytes));
            for (std::size_t offset = 0; offset < limit;) {
                if (sector[offset] == 0) {
                    break;  // the rest of the sector is padding: records never cross one
                }
                std::size_t length = 0;
                if (!ReadRecord(std::string_view(sector).substr(0, limit), offset, record,
                                length)) {
                    lookup.Error = "the directory '" + in + "' holds a broken record";
                    return lookup;
                }
                // ReadRecord accepts no length below 34, so the loop moves on each time.
                offset += length;
                if (record.Name.size() == 1 && (record.Name[0] == 0 || record.Name[0] == 1)) {
                    continue;  // "." and ".."
                }
                // The first match ends both loops before another record is read, so record still
                // holds it below.
                if (Comparable(record.Name) == wanted) {
                    match = true;
                    break;
                }
            }
        }
        if (!match) {
            lookup.Error = "'" + std::string(part) + "' is not in the directory '" + in + "'";
            lookup.Missing = true;
            return lookup;
        }
        std::string name = record.Name;
        if (const std::size_t semicolon = name.find(';'); semicolon != std::string::npos) {
            name.resize(semicolon);
        }
        if ((record.Flags & kDirectoryFlag) == 0 && name.ends_with('.')) {
            name.pop_back();
        }
        // The path is put together from the recorded names, not the caller's: "game/main.bin"
        // comes back as "/GAME/MAIN.BIN" where the disc spells it so.
        spelled += "/" + name;
        if ((record.Flags & kMoreExtentsFlag) != 0) {
            lookup.Error = "'" + spelled +
                           "' is recorded in several extents or interleaved, "
                           "which Korvane does not read";
            return lookup;
        }
        if (last && (record.Flags & kDirectoryFlag) != 0) {
            lookup.Error = "'" + spelled + "' is a directory";
            lookup.Missing = true;
            return lookup;
        }
        // The next part is looked up in this record; after the last part it is the file itself.
        directory = record;
    }
    lookup.File = IsoFile{directory.Extent, directory.Size, spelled};
    return lookup;
}
