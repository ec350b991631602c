/*
 * Wraps 2048-byte ISO sectors into raw 2352-byte ones, and checks the EDC and the P and Q parity
 * of such sectors. WrapIso has SetErrorCodes fill in the codes, while the two checks do their own
 * arithmetic here, so a mistake in the generator is not repeated in them. No state is kept between
 * calls.
 */
#include "sector_check.h"

#include <cstdint>

#include "disc_sector.h"

namespace sector_check {

namespace {

// x times y in GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1, shift and add.
std::uint8_t Times(std::uint8_t x, std::uint8_t y) {
    std::uint8_t product = 0;
    while (y != 0) {
        if ((y & 1) != 0) {
            product ^= x;
        }
        // A bit shifted out of x comes back as 0x1D: 0x80 times 2 is 0x1D.
        x = static_cast<std::uint8_t>((x & 0x80) != 0 ? (x << 1) ^ 0x1D : x << 1);
        y >>= 1;
    }
    return product;
}

// The symbols must XOR to zero both plain and weighted by powers of 2, the last having weight 1.
// One changed symbol always leaves s0 nonzero.
bool SyndromesZero(const std::uint8_t* symbols, std::size_t n) {
    std::uint8_t s0 = 0;
    std::uint8_t s1 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        s0 ^= symbols[i];
        s1 = static_cast<std::uint8_t>(Times(s1, 2) ^ symbols[i]);  // Horner: a^(n-1-i)
    }
    return s0 == 0 && s1 == 0;
}

}  // namespace

bool EdcHolds(std::string_view sector, Layout layout) {
    // The covered bytes and the EDC after them.
    const std::string_view covered =
        layout == Layout::Mode1 ? sector.substr(0, 2068) : sector.substr(16, 2060);
    std::uint32_t crc = 0;
    for (const char c : covered) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xD8018001U : crc >> 1;
        }
    }
    // Running the stored EDC through the CRC after the bytes it covers brings a matching sector to
    // zero.
    return crc == 0;
}

int BadEccVectors(std::string_view sector, Layout layout) {
    std::string bytes(sector);
    if (layout == Layout::Mode2Form1) {
        bytes.replace(12, 4, 4, '\0');
    }
    // The 1170 words from byte 12 on: 1032 of header and data, 86 of P, 52 of Q.
    const auto byte = [&bytes](std::size_t word, std::size_t plane) {
        // Word 1169 of plane 1 is byte 2351, so the sector must be a full 2352 bytes.
        return static_cast<std::uint8_t>(bytes[12 + 2 * word + plane]);
    };
    int bad = 0;
    std::uint8_t vector[45];
    for (std::size_t plane = 0; plane < 2; ++plane) {
        for (std::size_t column = 0; column < 43; ++column) {
            for (std::size_t row = 0; row < 26; ++row) {
                vector[row] = byte(43 * row + column, plane);
            }
            bad += SyndromesZero(vector, 26) ? 0 : 1;
        }
        for (std::size_t diagonal = 0; diagonal < 26; ++diagonal) {
            for (std::size_t m = 0; m < 43; ++m) {
                // Q runs over data and P alike, 44 words a step, wrapping at 1118: diagonal 0 goes
                // from word 1100 to 1144 - 1118 = 26.
                vector[m] = byte((44 * m + 43 * diagonal) % 1118, plane);
            }
            vector[43] = byte(1118 + diagonal, plane);
            vector[44] = byte(1144 + diagonal, plane);
            bad += SyndromesZero(vector, 45) ? 0 : 1;
        }
    }
    return bad;
}

std::string WrapIso(std::string_view iso, Layout layout, unsigned startLba) {
    std::string raw;
    const std::size_t sectors = (iso.size() + 2047) / 2048;
    raw.reserve(sectors * 2352);
    const auto bcd = [](unsigned value) {
        return static_cast<char>((value / 10) << 4 | value % 10);
    };
    for (std::size_t i = 0; i < sectors; ++i) {
        std::string sector(2352, '\0');
        sector.replace(1, 10, 10, '\xFF');
        // LBA 0 stands at 00:02:00; LBA 300016 is frame 300166, or 66:42:16.
        const unsigned frames = startLba + static_cast<unsigned>(i) + 150;
        sector[12] = bcd(frames / 75 / 60);
        sector[13] = bcd(frames / 75 % 60);
        sector[14] = bcd(frames % 75);
        std::string data(iso.substr(i * 2048, 2048));
        // Without the padding, a short last piece would shrink the sector in the replace below.
        data.resize(2048, '\0');
        if (layout == Layout::Mode1) {
            sector[15] = 1;
            sector.replace(16, 2048, data);
            // Comes last, as the EDC covers the sync, header and data.
            SetErrorCodes(sector.data(), SectorMode::Mode1);
        } else {
            sector[15] = 2;
            const std::string subheader("\x00\x00\x08\x00\x00\x00\x08\x00", 8);
            sector.replace(16, 8, subheader);
            sector.replace(24, 2048, data);
            SetErrorCodes(sector.data(), SectorMode::Mode2Form1);
        }
        raw += sector;
    }
    return raw;
}

}  // namespace sector_check
