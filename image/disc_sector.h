#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Raw CD-ROM sectors (ECMA-130): 2352 bytes, a sync pattern of 12 bytes, a header of 4 (the
// sector's address as minute, second and frame in BCD, counted from 150 frames before LBA 0,
// then the mode), and by mode:
// - MODE1: 2048 bytes of data at 16; the EDC (4 bytes) at 2064 over bytes 0..2063; 8 zero
//   bytes; the ECC's P parity (172 bytes) at 2076 and Q parity (104 bytes) at 2248;
// - MODE2 form 1 (CD-ROM XA): a subheader of 8 bytes (4, twice) at 16; 2048 bytes of data at
//   24; the EDC at 2072 over bytes 16..2071; P and Q as in MODE1, computed with the 4 header
//   bytes taken as zero;
// - MODE2 form 2: the subheader, 2324 bytes of data at 24, and an EDC at 2348 (no ECC).
// The EDC is a 32-bit CRC of P(x) = (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), least
// significant bit first, from zero, stored least significant byte first. The ECC is a
// Reed-Solomon product code over GF(2^8) (x^8 + x^4 + x^3 + x^2 + 1) on the 1032 16-bit words
// from byte 12, each byte plane on its own: P is a (26,24) code on each of 86 columns, Q a
// (45,43) code on each of 52 diagonals, P included.

inline constexpr std::size_t RawSectorBytes = 2352;
inline constexpr std::size_t SectorDataBytes = 2048;
inline constexpr std::size_t Form2DataBytes = 2324;
inline constexpr std::size_t SyncBytes = 12;
// The frames before LBA 0 that the address in a header counts too.
inline constexpr std::uint32_t LeadInFrames = 150;

enum class SectorMode : std::uint8_t {
    Mode1,
    Mode2Form1,
    Mode2Form2,
    Other,  // no sync pattern, mode 0, or a mode 2 sector whose subheader's copies differ
};

// Whether a raw sector starts with the sync pattern 00 FF x 10 00.
bool HasSync(std::string_view sector);

// What a raw sector holds, by its sync, mode byte and subheader.
SectorMode ModeOf(std::string_view sector);

// Where a sector of the mode holds its data, and how many bytes (none for Other).
std::size_t DataOffsetOf(SectorMode mode);
std::size_t DataBytesOf(SectorMode mode);

// The LBA a header's address names (minute, second, frame in BCD), where it reads as one.
std::optional<std::uint32_t> HeaderLba(std::string_view sector);

// The EDC of bytes.
std::uint32_t SectorEdc(std::string_view bytes);

// Computes a MODE1 or MODE2 form 1 sector's EDC and ECC again from its header, subheader and
// data; for a MODE2 form 2 sector its EDC (it has no ECC). A sector of mode Other is left as it
// is. sector holds RawSectorBytes.
void SetErrorCodes(char* sector, SectorMode mode);
