#include "disc_sector.h"

#include <array>
#include <cstring>

namespace {

constexpr unsigned char kSync[SyncBytes] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kHeader = 12;
constexpr std::size_t kModeByte = 15;
constexpr std::size_t kSubheader = 16;
constexpr std::size_t kSubmodeForm2 = 0x20;  // bit 5 of the subheader's submode byte
constexpr std::size_t kMode1Edc = 2064;
constexpr std::size_t kForm1Edc = 2072;
constexpr std::size_t kForm2Edc = 2348;
constexpr std::size_t kParityQ = 2248;
// The ECC's matrix: 24 rows of 43 words (86 bytes), then P's 2 rows; Q runs on diagonals of
// 43 words over the 26 rows (1118 words), then its 2 words for each.
constexpr std::size_t kRowBytes = 86;
constexpr std::size_t kDataRows = 24;
constexpr std::size_t kDiagonals = 26;
constexpr std::size_t kDiagonalWords = 43;
constexpr std::size_t kPWords = 1118;

constexpr std::uint32_t kEdcPolynomial = 0xD8018001;  // P(x), reflected

constexpr std::array<std::uint32_t, 256> MakeEdcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t edc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            edc = (edc & 1) != 0 ? (edc >> 1) ^ kEdcPolynomial : edc >> 1;
        }
        table[byte] = edc;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kEdcTable = MakeEdcTable();

// GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1: powers of the primitive element and their logs.
struct Field {
    std::array<std::uint8_t, 512> Exp{};
    std::array<std::uint8_t, 256> Log{};
};

constexpr Field MakeField() {
    Field field{};
    unsigned value = 1;
    for (std::size_t i = 0; i < 255; ++i) {
        field.Exp[i] = static_cast<std::uint8_t>(value);
        field.Exp[i + 255] = static_cast<std::uint8_t>(value);
        field.Log[value] = static_cast<std::uint8_t>(i);
        value <<= 1;
        if ((value & 0x100) != 0) {
            value ^= 0x11D;
        }
    }
    return field;
}

constexpr Field kField = MakeField();

std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    return a == 0 || b == 0 ? 0 : kField.Exp[kField.Log[a] + kField.Log[b]];
}

std::uint8_t Divide(std::uint8_t a, std::uint8_t b) {
    return a == 0 ? 0 : kField.Exp[kField.Log[a] + 255 - kField.Log[b]];
}

// The two parity symbols that end a vector of n symbols whose first n - 2 are data, so that
// both checks of the code hold: the symbols' sum is zero, and so is their sum weighted by
// a^(n-1-i) for symbol i. With A the data's sum and B its weighted sum, the parities p (weight
// a) and q (weight 1) satisfy p + q = A and a p + q = B.
void Parities(const std::uint8_t* data, std::size_t count, std::uint8_t& p, std::uint8_t& q) {
    std::uint8_t sum = 0;
    std::uint8_t weighted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum ^= data[i];
        weighted = static_cast<std::uint8_t>(Multiply(weighted, 2) ^ data[i]);
    }
    // The data's weights run from a^(count+1) down to a^2: two more multiplications by a.
    weighted = Multiply(Multiply(weighted, 2), 2);
    p = Divide(static_cast<std::uint8_t>(sum ^ weighted), 3);  // 3 is a + 1
    q = static_cast<std::uint8_t>(sum ^ p);
}

void SetEcc(unsigned char* sector) {
    unsigned char* words = sector + kHeader;
    std::uint8_t vector[kDiagonalWords];
    // P: each of the 86 byte columns, 24 rows down.
    for (std::size_t column = 0; column < kRowBytes; ++column) {
        for (std::size_t row = 0; row < kDataRows; ++row) {
            vector[row] = words[row * kRowBytes + column];
        }
        Parities(vector, kDataRows, words[kDataRows * kRowBytes + column],
                 words[(kDataRows + 1) * kRowBytes + column]);
    }
    // Q: each diagonal of 43 words, in each byte plane, P's rows included.
    for (std::size_t diagonal = 0; diagonal < kDiagonals; ++diagonal) {
        for (std::size_t plane = 0; plane < 2; ++plane) {
            for (std::size_t m = 0; m < kDiagonalWords; ++m) {
                const std::size_t word = (44 * m + 43 * diagonal) % kPWords;
                vector[m] = words[2 * word + plane];
            }
            Parities(vector, kDiagonalWords, sector[kParityQ + 2 * diagonal + plane],
                     sector[kParityQ + 2 * kDiagonals + 2 * diagonal + plane]);
        }
    }
}

void StoreEdc(unsigned char* at, std::uint32_t edc) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(edc >> (8 * i));
    }
}

int FromBcd(unsigned char byte) {
    const int high = byte >> 4;
    const int low = byte & 0xF;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

}  // namespace

bool HasSync(std::string_view sector) {
    return sector.size() >= SyncBytes && std::memcmp(sector.data(), kSync, SyncBytes) == 0;
}

SectorMode ModeOf(std::string_view sector) {
    if (sector.size() < RawSectorBytes || !HasSync(sector)) {
        return SectorMode::Other;
    }
    switch (sector[kModeByte]) {
        case 1:
            return SectorMode::Mode1;
        case 2:
            if (std::memcmp(sector.data() + kSubheader, sector.data() + kSubheader + 4, 4) != 0) {
                return SectorMode::Other;
            }
            return (static_cast<unsigned char>(sector[kSubheader + 2]) & kSubmodeForm2) != 0
                       ? SectorMode::Mode2Form2
                       : SectorMode::Mode2Form1;
        default:
            return SectorMode::Other;
    }
}

std::size_t DataOffsetOf(SectorMode mode) {
    switch (mode) {
        case SectorMode::Mode1:
            return 16;
        case SectorMode::Mode2Form1:
        case SectorMode::Mode2Form2:
            return 24;
        case SectorMode::Other:
            break;
    }
    return 0;
}

std::size_t DataBytesOf(SectorMode mode) {
    switch (mode) {
        case SectorMode::Mode1:
        case SectorMode::Mode2Form1:
            return SectorDataBytes;
        case SectorMode::Mode2Form2:
            return Form2DataBytes;
        case SectorMode::Other:
            break;
    }
    return 0;
}

std::optional<std::uint32_t> HeaderLba(std::string_view sector) {
    if (sector.size() < kModeByte) {
        return std::nullopt;
    }
    const int minute = FromBcd(static_cast<unsigned char>(sector[kHeader]));
    const int second = FromBcd(static_cast<unsigned char>(sector[kHeader + 1]));
    const int frame = FromBcd(static_cast<unsigned char>(sector[kHeader + 2]));
    if (minute < 0 || second < 0 || second > 59 || frame < 0 || frame > 74) {
        return std::nullopt;
    }
    const auto frames = static_cast<std::uint32_t>((minute * 60 + second) * 75 + frame);
    if (frames < LeadInFrames) {
        return std::nullopt;
    }
    return frames - LeadInFrames;
}

std::uint32_t SectorEdc(std::string_view bytes) {
    std::uint32_t edc = 0;
    for (const char c : bytes) {
        edc = (edc >> 8) ^ kEdcTable[(edc ^ static_cast<unsigned char>(c)) & 0xFF];
    }
    return edc;
}

void SetErrorCodes(char* sector, SectorMode mode) {
    auto* bytes = reinterpret_cast<unsigned char*>(sector);
    switch (mode) {
        case SectorMode::Mode1:
            StoreEdc(bytes + kMode1Edc, SectorEdc(std::string_view(sector, kMode1Edc)));
            SetEcc(bytes);
            return;
        case SectorMode::Mode2Form1: {
            StoreEdc(bytes + kForm1Edc,
                     SectorEdc(std::string_view(sector + kSubheader, kForm1Edc - kSubheader)));
            // The ECC takes the header as zeros, so that a sector can be moved without it.
            unsigned char header[4];
            std::memcpy(header, bytes + kHeader, 4);
            std::memset(bytes + kHeader, 0, 4);
            SetEcc(bytes);
            std::memcpy(bytes + kHeader, header, 4);
            return;
        }
        case SectorMode::Mode2Form2:
            StoreEdc(bytes + kForm2Edc,
                     SectorEdc(std::string_view(sector + kSubheader, kForm2Edc - kSubheader)));
            return;
        case SectorMode::Other:
            return;
    }
}
