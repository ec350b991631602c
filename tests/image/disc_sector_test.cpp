// Raw sectors' error codes as ECMA-130 defines them: every sector Korvane codes passes the
// standard's own checks (the EDC's residue, the P and Q syndromes), written apart from the
// generator in sector_check.cpp; a sector with any one byte changed fails them.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "disc_sector.h"
#include "sector_check.h"

namespace {

using sector_check::Layout;

// The EDC's CRC on the check text of CRC catalogues: CRC-32/CD-ROM-EDC, 0x6EC2EDC4.
TEST(SectorEdc, KnownCheckValue) {
    EXPECT_EQ(SectorEdc("123456789"), 0x6EC2EDC4U);
    EXPECT_EQ(SectorEdc(""), 0U);
}

struct SectorCase {
    const char* name;
    Layout layout;
    unsigned lba;
    int fill;  // -1: random bytes, else the one value of every data byte
};

void PrintTo(const SectorCase& c, std::ostream* os) {
    *os << c.name;
}

std::string MakeSector(const SectorCase& c) {
    std::string data(2048, static_cast<char>(c.fill));
    if (c.fill < 0) {
        std::mt19937 random(c.lba + 7);
        for (char& byte : data) {
            byte = static_cast<char>(random() & 0xFF);
        }
    }
    std::string iso(16 * 2048, '\0');
    iso += data;
    return sector_check::WrapIso(iso, c.layout, c.lba).substr(16 * 2352, 2352);
}

class ErrorCodes : public testing::TestWithParam<SectorCase> {};

TEST_P(ErrorCodes, PassTheStandardsChecks) {
    const SectorCase& c = GetParam();
    const std::string sector = MakeSector(c);
    EXPECT_EQ(ModeOf(sector),
              c.layout == Layout::Mode1 ? SectorMode::Mode1 : SectorMode::Mode2Form1);
    EXPECT_EQ(HeaderLba(sector), c.lba + 16);
    EXPECT_TRUE(sector_check::EdcHolds(sector, c.layout));
    EXPECT_EQ(sector_check::BadEccVectors(sector, c.layout), 0);
}

// Each data byte changed alone (to each of two other values): the EDC and the ECC both fail.
TEST_P(ErrorCodes, AnyDataByteChangedFailsBoth) {
    const SectorCase& c = GetParam();
    const std::string sector = MakeSector(c);
    const std::size_t data = c.layout == Layout::Mode1 ? 16 : 24;
    for (std::size_t at = data; at < data + 2048; ++at) {
        for (const int flip : {0x01, 0x80}) {
            std::string changed = sector;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            ASSERT_FALSE(sector_check::EdcHolds(changed, c.layout)) << "byte " << at;
            ASSERT_GT(sector_check::BadEccVectors(changed, c.layout), 0) << "byte " << at;
        }
    }
}

// Coding a sector again after a change gives a sector that passes the checks once more, and
// leaves the sync, the header and the subheader as they were.
TEST_P(ErrorCodes, CodedAgainAfterAChange) {
    const SectorCase& c = GetParam();
    std::string sector = MakeSector(c);
    const std::string before = sector;
    const std::size_t data = c.layout == Layout::Mode1 ? 16 : 24;
    sector.replace(data + 1000, 4, std::string("\xB3\xF6\x00\x09", 4));
    SetErrorCodes(sector.data(), ModeOf(sector));
    EXPECT_TRUE(sector_check::EdcHolds(sector, c.layout));
    EXPECT_EQ(sector_check::BadEccVectors(sector, c.layout), 0);
    EXPECT_EQ(sector.substr(0, data), before.substr(0, data));
    if (c.layout == Layout::Mode1) {
        EXPECT_EQ(sector.substr(2068, 8), before.substr(2068, 8)) << "the 8 bytes after the EDC";
    }
}

// clang-format off
const SectorCase kSectorCases[] = {
    {"Mode1Zeros", Layout::Mode1, 0, 0},
    {"Mode1Ones", Layout::Mode1, 0, 0xFF},
    {"Mode1Random", Layout::Mode1, 1234, -1},
    {"Mode1Late", Layout::Mode1, 300000, -1},
    {"Mode2Form1Zeros", Layout::Mode2Form1, 0, 0},
    {"Mode2Form1Random", Layout::Mode2Form1, 4321, -1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Sectors, ErrorCodes, testing::ValuesIn(kSectorCases),
                         [](const testing::TestParamInfo<SectorCase>& row) {
                             return std::string(row.param.name);
                         });

// MODE2 form 1's ECC takes the header as zero: the header's bytes may differ, the ECC holds.
TEST(ErrorCodes, Mode2Form1EccLeavesTheHeaderOut) {
    const std::string sector = MakeSector({"", Layout::Mode2Form1, 10, -1});
    std::string moved = sector;
    moved[12] = 0x55;
    moved[15] = 0x02;
    EXPECT_EQ(sector_check::BadEccVectors(moved, Layout::Mode2Form1), 0);
    std::string mode1 = MakeSector({"", Layout::Mode1, 10, -1});
    mode1[12] = 0x55;
    EXPECT_GT(sector_check::BadEccVectors(mode1, Layout::Mode1), 0) << "MODE1's ECC covers it";
}

TEST(SectorModes, ToldByTheirSyncModeAndSubheader) {
    std::string sector = MakeSector({"", Layout::Mode2Form1, 0, 0});
    EXPECT_EQ(ModeOf(sector), SectorMode::Mode2Form1);
    sector[18] = 0x20;
    sector[22] = 0x20;
    EXPECT_EQ(ModeOf(sector), SectorMode::Mode2Form2);
    sector[22] = 0x00;
    EXPECT_EQ(ModeOf(sector), SectorMode::Other) << "the subheader's two copies differ";
    sector = MakeSector({"", Layout::Mode1, 0, 0});
    sector[0] = 0x01;
    EXPECT_EQ(ModeOf(sector), SectorMode::Other) << "no sync";
    sector = MakeSector({"", Layout::Mode1, 0, 0});
    sector[15] = 0;
    EXPECT_EQ(ModeOf(sector), SectorMode::Other) << "mode 0";
    sector = MakeSector({"", Layout::Mode1, 0, 0});
    sector[14] = 0x75;  // frame 75
    EXPECT_EQ(HeaderLba(sector), std::nullopt);
    sector[12] = 0x00;
    sector[13] = 0x01;
    sector[14] = 0x00;  // 00:01:00, before LBA 0
    EXPECT_EQ(HeaderLba(sector), std::nullopt);
}

}  // namespace
