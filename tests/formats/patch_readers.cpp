/*
 * Walks IPS, BPS and VCDIFF patches from front to back and rebuilds the patched file, stopping at
 * the first broken rule with a short reason in the error string. Each applier keeps a read
 * position that moves only forward, and lengths are checked against the bytes left before they are
 * used. IPS edits the given file in place, while BPS and VCDIFF clear the target and append to it,
 * so their source must not be a view of that same string. The record list and the counters are
 * added to, not reset, so a caller that wants figures for one patch passes fresh ones. After a
 * failure the output may hold a partly built file.
 */
#include "patch_readers.h"

#include <algorithm>
#include <array>

namespace patch_readers {

namespace {

// Does no bounds check: callers make sure that count bytes exist from at onwards. The cast to
// unsigned char matters, since a signed char such as 0xE0 would extend its sign over the higher
// bytes already gathered. The bytes 01 02 give 0x0102.
std::uint64_t BigEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// The CRC-32 of zip, one bit at a time.
std::uint32_t Crc32(std::string_view bytes) {
    // Starting from all ones and inverting at the end means leading zero bytes still change the
    // result; an empty input gives 0.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The register shifts right, lowest bit first, so the polynomial is in its
            // bit-reversed form. Shifting left or using the unreversed constant would give a
            // different checksum.
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320U : 0U);
        }
    }
    return ~crc;
}

}  // namespace

bool ApplyIps(std::string_view patch, std::string& file, std::vector<IpsRecord>& records,
              std::string& error) {
    if (patch.substr(0, 5) != "PATCH") {
        error = "no PATCH header";
        return false;
    }
    std::size_t at = 5;
    for (;;) {
        // Three bytes must remain whichever comes next, the end mark or a record's offset, so one
        // check serves both. Running out of bytes here means the end mark was never reached.
        if (at + 3 > patch.size()) {
            error = "no EOF";
            return false;
        }
        // Tested before the bytes are taken as an offset, so the end mark wins over a record at
        // 0x454F46. Such a record shows up as bytes after EOF, or as an early end if nothing
        // follows it.
        if (patch.substr(at, 3) == "EOF") {
            if (at + 3 != patch.size()) {
                error = "bytes after EOF";
                return false;
            }
            return true;
        }
        if (at + 5 > patch.size()) {
            error = "a record cut short";
            return false;
        }
        const std::uint64_t offset = BigEndian(patch, at, 3);
        std::uint64_t size = BigEndian(patch, at + 3, 2);
        at += 5;
        std::string data;
        // A size field of zero marks a run, whose real length is in the next two bytes. For
        // example 00 00 00 05 41 writes five bytes of 0x41. The flag is taken now because size is
        // overwritten below.
        const bool run = size == 0;
        if (run) {
            if (at + 3 > patch.size()) {
                error = "a run cut short";
                return false;
            }
            size = BigEndian(patch, at, 2);
            data.assign(size, patch[at + 2]);
            at += 3;
        } else {
            if (at + size > patch.size()) {
                error = "a record's bytes cut short";
                return false;
            }
            data = patch.substr(at, size);
            at += size;
        }
        // replace throws if the offset lies beyond the string's end, so the file is grown first.
        // The record's own range is included, which keeps the replacement from changing the length
        // again.
        if (file.size() < offset + size) {
            file.resize(offset + size, '\0');
        }
        file.replace(offset, size, data);
        records.push_back({offset, size, run});
    }
}

namespace {

// Reads BPS's numbers: 7 bits a byte, lowest first, the last byte's top bit set, and what is
// left after each other byte one larger.
bool ReadBpsNumber(std::string_view bytes, std::size_t& at, std::size_t end, std::uint64_t& value) {
    // Adding the shifted place value after each unfinished byte gives every number a single
    // encoding. The byte 0xFF is 127; 00 80 is 0 + 128 + 0 = 128, and 00 81 is 128 + 128 = 256.
    // The loop gives up after ten bytes without an end mark.
    value = 0;
    std::uint64_t shift = 1;
    for (int count = 0; count < 10; ++count) {
        if (at >= end) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value += (byte & 0x7F) * shift;
        if ((byte & 0x80) != 0) {
            return true;
        }
        shift <<= 7;
        value += shift;
    }
    return false;
}

// Like BigEndian, this trusts the caller to have four bytes at the position; it reads from the
// highest byte down.
std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

}  // namespace

bool ApplyBps(std::string_view patch, std::string_view source, std::string& target,
              BpsActions& actions, std::string& error) {
    // The least possible patch is 19 bytes: four of magic, three numbers of one byte each, and
    // three CRCs of four. This check also keeps the subtraction of 12 below from wrapping.
    if (patch.size() < 4 + 3 + 12 || patch.substr(0, 4) != "BPS1") {
        error = "no BPS1 header";
        return false;
    }
    // Everything before end is header and actions; the CRCs of source, target and patch follow at
    // end, end + 4 and end + 8. Numbers and literal bytes are bounded by end, so an action cannot
    // run into the checksums.
    const std::size_t end = patch.size() - 12;
    std::size_t at = 4;
    std::uint64_t sourceSize = 0;
    std::uint64_t targetSize = 0;
    std::uint64_t metadataSize = 0;
    if (!ReadBpsNumber(patch, at, end, sourceSize) || !ReadBpsNumber(patch, at, end, targetSize) ||
        !ReadBpsNumber(patch, at, end, metadataSize) || metadataSize > end - at) {
        error = "a header cut short";
        return false;
    }
    at += metadataSize;
    if (sourceSize != source.size()) {
        error = "the source size differs";
        return false;
    }
    if (LittleEndian32(patch, end) != Crc32(source)) {
        error = "the source CRC differs";
        return false;
    }
    target.clear();
    // Both copy pointers live across actions, because each copy's offset is relative to where the
    // previous copy of the same kind stopped.
    std::uint64_t sourcePointer = 0;
    std::uint64_t targetPointer = 0;
    while (at < end) {
        std::uint64_t action = 0;
        if (!ReadBpsNumber(patch, at, end, action)) {
            error = "an action cut short";
            return false;
        }
        // The low two bits choose the action and the rest hold the length less one, so an empty
        // action cannot be written. An action value of 13 is kind 1 with length 3 + 1 = 4.
        const std::uint64_t length = (action >> 2) + 1;
        if (target.size() + length > targetSize) {
            error = "an action past the target's end";
            return false;
        }
        switch (action & 3) {
            case 0:  // SourceRead
                // SourceRead carries no offset: it takes the source bytes at the position where
                // the target now ends, which suits stretches that did not change.
                if (target.size() + length > source.size()) {
                    error = "SourceRead past the source's end";
                    return false;
                }
                target.append(source.substr(target.size(), length));
                ++actions.SourceReads;
                break;
            case 1:  // TargetRead
                if (length > end - at) {
                    error = "TargetRead past the patch's end";
                    return false;
                }
                target.append(patch.substr(at, length));
                at += length;
                ++actions.TargetReads;
                break;
            default: {  // SourceCopy, TargetCopy
                std::uint64_t data = 0;
                if (!ReadBpsNumber(patch, at, end, data)) {
                    error = "a copy's offset cut short";
                    return false;
                }
                const bool fromSource = (action & 3) == 2;
                std::uint64_t& pointer = fromSource ? sourcePointer : targetPointer;
                // The lowest bit is the sign and the rest the distance: 5 moves the pointer back
                // by 2, 4 moves it forward by 2. A step below zero wraps to a huge unsigned value,
                // which the bounds test in the loop then refuses.
                const std::uint64_t magnitude = data >> 1;
                pointer = (data & 1) != 0 ? pointer - magnitude : pointer + magnitude;
                for (std::uint64_t i = 0; i < length; ++i) {
                    // The view is taken again for each byte because push_back may move the
                    // target's storage and makes it longer. Copying singly lets a target copy read
                    // bytes it has just written: with target "ab", pointer 1 and length 3, the
                    // result is "abbbb".
                    const std::string_view from = fromSource ? source : std::string_view(target);
                    if (pointer >= from.size()) {
                        error = "a copy reads past what it copies from";
                        return false;
                    }
                    target.push_back(from[pointer++]);
                }
                ++(fromSource ? actions.SourceCopies : actions.TargetCopies);
                break;
            }
        }
    }
    if (target.size() != targetSize) {
        error = "the target is not as long as the header says";
        return false;
    }
    if (LittleEndian32(patch, end + 4) != Crc32(target)) {
        error = "the target CRC differs";
        return false;
    }
    // This CRC covers everything but itself, including the two CRCs before it. It comes last, so a
    // damaged patch may be reported under an earlier error.
    if (LittleEndian32(patch, end + 8) != Crc32(patch.substr(0, patch.size() - 4))) {
        error = "the patch CRC differs";
        return false;
    }
    return true;
}

namespace {

enum class Kind : std::uint8_t { Noop, Add, Run, Copy };

// One instruction of a code table entry. For anything but Noop, a Size of 0 means that the size
// follows as an integer in the instructions section. Mode matters only for Copy.
struct Half {
    Kind Type = Kind::Noop;
    std::uint8_t Size = 0;
    std::uint8_t Mode = 0;
};

// The instructions one index byte stands for, carried out First then Second; a single instruction
// leaves Second as Noop.
struct CodeEntry {
    Half First;
    Half Second;
};

// The default code table, as RFC 3284 (5.6) lays it out.
std::array<CodeEntry, 256> DefaultCodeTable() {
    std::array<CodeEntry, 256> table{};
    // The index is simply the running count, so the order of these loops is the table. Run takes
    // 0, Add 1 to 18, Copy 19 to 162, Add then Copy 163 to 246, and Copy then Add 247 to 255,
    // which fills all 256 entries. Moving a loop or changing a range would shift the meaning of
    // later indexes.
    std::size_t i = 0;
    table[i++] = {{Kind::Run, 0, 0}, {}};
    for (int size = 0; size <= 17; ++size) {
        table[i++] = {{Kind::Add, static_cast<std::uint8_t>(size), 0}, {}};
    }
    for (int mode = 0; mode <= 8; ++mode) {
        const auto m = static_cast<std::uint8_t>(mode);
        table[i++] = {{Kind::Copy, 0, m}, {}};
        for (int size = 4; size <= 18; ++size) {
            table[i++] = {{Kind::Copy, static_cast<std::uint8_t>(size), m}, {}};
        }
    }
    for (int mode = 0; mode <= 5; ++mode) {
        for (int add = 1; add <= 4; ++add) {
            for (int copy = 4; copy <= 6; ++copy) {
                table[i++] = {
                    {Kind::Add, static_cast<std::uint8_t>(add), 0},
                    {Kind::Copy, static_cast<std::uint8_t>(copy), static_cast<std::uint8_t>(mode)}};
            }
        }
    }
    for (int mode = 6; mode <= 8; ++mode) {
        for (int add = 1; add <= 4; ++add) {
            table[i++] = {{Kind::Add, static_cast<std::uint8_t>(add), 0},
                          {Kind::Copy, 4, static_cast<std::uint8_t>(mode)}};
        }
    }
    for (int mode = 0; mode <= 8; ++mode) {
        table[i++] = {{Kind::Copy, 4, static_cast<std::uint8_t>(mode)}, {Kind::Add, 1, 0}};
    }
    return table;
}

// A section of the patch read from its start.
struct Reader {
    // A view into the caller's bytes, which must outlive the reader. At stays within Bytes, so the
    // subtraction in Take cannot wrap.
    std::string_view Bytes;
    std::size_t At = 0;

    bool Byte(std::uint8_t& value) {
        if (At >= Bytes.size()) {
            return false;
        }
        value = static_cast<std::uint8_t>(Bytes[At++]);
        return true;
    }
    // RFC 3284's integers: 7 bits a byte, highest first, every byte but the last marked.
    bool Integer(std::uint64_t& value) {
        // Unlike the BPS numbers, nothing is added between bytes and the top bit means that more
        // follow: 81 00 gives 1 × 128 + 0 = 128.
        value = 0;
        for (int count = 0; count < 10; ++count) {
            std::uint8_t byte = 0;
            if (!Byte(byte)) {
                return false;
            }
            value = value << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }
    bool Take(std::uint64_t count, std::string_view& bytes) {
        if (count > Bytes.size() - At) {
            return false;
        }
        bytes = Bytes.substr(At, count);
        At += count;
        return true;
    }
};

constexpr std::size_t kNear = 4;
constexpr std::size_t kSame = 3;

// The two caches of addresses (RFC 3284, 5.1 to 5.3), new for each window.
struct AddressCache {
    std::array<std::uint64_t, kNear> Near{};
    std::size_t NextSlot = 0;
    std::array<std::uint64_t, kSame * 256> Same{};

    // Modes 0 and 1 give the address outright or as a distance back from here, 2 to 5 add to a
    // near slot, and 6 to 8 pick a block of Same with a single byte. It must run once per copy, in
    // patch order, since each call changes what later modes refer to. Whether the address lies
    // before here is left to the caller.
    bool Decode(Reader& addresses, std::uint64_t here, std::uint8_t mode, std::uint64_t& address) {
        std::uint64_t value = 0;
        if (mode == 0) {
            if (!addresses.Integer(address)) {
                return false;
            }
        } else if (mode == 1) {
            if (!addresses.Integer(value) || value > here) {
                return false;
            }
            address = here - value;
        } else if (mode < 2 + kNear) {
            if (!addresses.Integer(value)) {
                return false;
            }
            address = Near[mode - 2] + value;
        } else {
            std::uint8_t byte = 0;
            if (!addresses.Byte(byte)) {
                return false;
            }
            // The three blocks of 256 make up one table indexed by address modulo 768. Address 300
            // is kept in slot 300, so mode 7 with byte 44 finds it again: 1 × 256 + 44.
            address = Same[(mode - 2 - kNear) * 256 + byte];
        }
        // Both caches take in the address whatever mode produced it. Near is a ring in which the
        // oldest of the four is replaced; in Same, a later address with the same remainder
        // replaces the earlier one.
        Near[NextSlot] = address;
        NextSlot = (NextSlot + 1) % kNear;
        Same[address % (kSame * 256)] = address;
        return true;
    }
};

}  // namespace

bool ApplyVcdiff(std::string_view patch, std::string_view source, std::string& target,
                 VcdiffShape& shape, std::string& error) {
    static const std::array<CodeEntry, 256> kTable = DefaultCodeTable();
    Reader in{patch};
    std::string_view magic;
    std::uint8_t indicator = 0;
    // The length is given explicitly because the magic ends in a zero byte, which would otherwise
    // be taken as the end of the literal.
    if (!in.Take(4, magic) || magic != std::string_view("\xD6\xC3\xC4\x00", 4) ||
        !in.Byte(indicator)) {
        error = "no VCDIFF header";
        return false;
    }
    if ((indicator & 0x03) != 0) {
        error = "a secondary compressor or a code table of its own";
        return false;
    }
    if ((indicator & 0x04) != 0) {  // xdelta3's application header
        std::uint64_t length = 0;
        std::string_view skipped;
        if (!in.Integer(length) || !in.Take(length, skipped)) {
            error = "an application header cut short";
            return false;
        }
    }
    target.clear();
    while (in.At < patch.size()) {
        std::uint8_t window = 0;
        // The loop condition has already shown that a byte is there, so the result needs no test.
        in.Byte(window);
        std::string_view segment;
        if ((window & 0x03) == 0x03) {
            error = "a window both VCD_SOURCE and VCD_TARGET";
            return false;
        }
        // With neither bit set the segment stays empty, and the window's copies can reach only
        // bytes made in the window itself.
        if ((window & 0x03) != 0) {
            std::uint64_t size = 0;
            std::uint64_t position = 0;
            if (!in.Integer(size) || !in.Integer(position)) {
                error = "a source segment cut short";
                return false;
            }
            const std::string_view from = (window & 0x01) != 0 ? source : std::string_view(target);
            // The position is tested first so that the subtraction cannot wrap, and size is
            // compared with what is left rather than added to position, which could overflow.
            if (position > from.size() || size > from.size() - position) {
                error = "a source segment past its file's end";
                return false;
            }
            segment = from.substr(position, size);
        }
        std::uint64_t deltaLength = 0;
        std::string_view delta;
        if (!in.Integer(deltaLength) || !in.Take(deltaLength, delta)) {
            error = "a window's delta cut short";
            return false;
        }
        const std::string segmentCopy(segment);  // the target may grow under a VCD_TARGET view
        Reader d{delta};
        std::uint64_t windowLength = 0;
        std::uint8_t deltaIndicator = 0;
        std::uint64_t lengths[3] = {};
        if (!d.Integer(windowLength) || !d.Byte(deltaIndicator) || !d.Integer(lengths[0]) ||
            !d.Integer(lengths[1]) || !d.Integer(lengths[2])) {
            error = "a window's lengths cut short";
            return false;
        }
        if (deltaIndicator != 0) {
            error = "compressed sections";
            return false;
        }
        if ((window & 0x04) != 0) {  // xdelta3's Adler-32 of the window
            std::string_view checksum;
            if (!d.Take(4, checksum)) {
                error = "a checksum cut short";
                return false;
            }
        }
        // The sections lie in the order data, instructions, addresses, the same order as their
        // lengths. Together they must use up the delta exactly.
        std::string_view sections[3];
        for (int s = 0; s < 3; ++s) {
            if (!d.Take(lengths[s], sections[s])) {
                error = "a section cut short";
                return false;
            }
        }
        if (d.At != delta.size()) {
            error = "bytes after a window's sections";
            return false;
        }
        Reader data{sections[0]};
        Reader instructions{sections[1]};
        Reader addresses{sections[2]};
        AddressCache cache;
        std::string made;
        // Carries out one half of an entry, moving the three section readers and the cache along,
        // and returns false when the patch asks for something impossible. Noop has to leave first,
        // since its Size of 0 would otherwise be taken as a size to read.
        const auto run = [&](const Half& half) {
            if (half.Type == Kind::Noop) {
                return true;
            }
            std::uint64_t size = half.Size;
            if (size == 0 && !instructions.Integer(size)) {
                return false;
            }
            if (made.size() + size > windowLength) {
                return false;
            }
            std::string_view bytes;
            switch (half.Type) {
                case Kind::Noop:
                    break;
                case Kind::Add:
                    if (!data.Take(size, bytes)) {
                        return false;
                    }
                    made.append(bytes);
                    return true;
                case Kind::Run:
                    if (!data.Take(1, bytes)) {
                        return false;
                    }
                    made.append(size, bytes[0]);
                    return true;
                case Kind::Copy: {
                    // Addresses count through the segment and then on into the bytes made so far,
                    // so here is the first one not yet filled. With a segment of 10 bytes and 3
                    // made, here is 13 and address 12 means made[2].
                    const std::uint64_t here = segmentCopy.size() + made.size();
                    std::uint64_t address = 0;
                    if (!cache.Decode(addresses, here, half.Mode, address) || address >= here) {
                        return false;
                    }
                    // Goes byte by byte so that a copy may overlap its own output: address 12 in
                    // that case, with size 5, repeats the last byte five times. Address and the
                    // end of made advance together, so a start before here stays readable
                    // throughout.
                    for (std::uint64_t i = 0; i < size; ++i, ++address) {
                        made.push_back(address < segmentCopy.size()
                                           ? segmentCopy[address]
                                           : made[address - segmentCopy.size()]);
                    }
                    return true;
                }
            }
            return false;
        };
        while (instructions.At < sections[1].size()) {
            std::uint8_t index = 0;
            instructions.Byte(index);
            // Order matters: First may read its size from the instructions and adds to made before
            // Second is looked at, and a failed First stops Second from running.
            if (!run(kTable[index].First) || !run(kTable[index].Second)) {
                error = "an instruction that cannot be carried out";
                return false;
            }
        }
        // The loop above has used up the instructions, so the other two sections are checked here.
        // Leftover data or addresses mean that the instructions do not match their sections, even
        // if the length is right.
        if (made.size() != windowLength || data.At != sections[0].size() ||
            addresses.At != sections[2].size()) {
            error = "a window that is not as long as it says";
            return false;
        }
        // The window joins the target only once it is complete, so a failure inside a window
        // leaves just the earlier windows there. Later windows may then use it as their source
        // segment.
        target += made;
        ++shape.Windows;
        shape.LargestWindow = std::max(shape.LargestWindow, windowLength);
    }
    return true;
}

}  // namespace patch_readers
