/*
 * Updates a CRC-32 over data that may arrive in pieces. The tables are built at compile time; Add
 * takes eight bytes a round through them, then the remainder singly, and keeps the result in
 * state_ for the next call. Where the data is split therefore does not change the result.
 */
#include "crc32.h"

#include <array>

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320;
constexpr std::size_t kSlices = 8;

// Slicing by 8: Tables[k][b] is the CRC of the byte b followed by k zero bytes, so that eight
// bytes are taken at a time.
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
        }
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < kSlices; ++k) {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[k - 1][byte];
            // Feeds one more zero byte into the previous table's CRC, the same step as the
            // bytewise loop in Add.
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

void Crc32::Add(std::string_view bytes) {
    std::uint32_t crc = state_;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left >= kSlices) {
        // The running CRC mixes into the first four bytes only. Assembling them by shifts keeps
        // the result independent of the host's byte order and alignment.
        const std::uint32_t low = crc ^ (std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                                         std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24);
        // Each byte uses the table for the number of bytes after it in the block: at[0] has seven,
        // at[7] none.
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
              kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][at[4]] ^
              kTables[2][at[5]] ^ kTables[1][at[6]] ^ kTables[0][at[7]];
        at += kSlices;
        left -= kSlices;
    }
    for (; left > 0; --left, ++at) {
        crc = (crc >> 8) ^ kTables[0][(crc ^ *at) & 0xFF];
    }
    state_ = crc;
}
