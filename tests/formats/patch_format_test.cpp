// The patch formats Korvane writes (IPS, BPS, VCDIFF), each applied back to the original by the
// readers written here from the formats' descriptions, and the VCDIFF patches by Debian's
// xdelta3 too: whatever the change, every format gives the changed file byte for byte, and
// takes little room where the change is small or one value repeated.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bps_patch.h"
#include "gnu_tools.h"
#include "ips_patch.h"
#include "patch_readers.h"
#include "vcdiff_patch.h"

namespace {

using namespace patch_readers;
using gnu_tools::fs::path;

// Bytes that differ from their neighbours, so that a byte out of place shows.
std::string Varied(std::size_t size, unsigned seed = 0) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + seed + (i >> 8) + (i >> 16)) & 0xFF);
    }
    return bytes;
}

struct Write {
    std::uint64_t Offset;
    std::string Bytes;
};

struct ChangeCase {
    const char* name;
    std::string original;
    std::vector<Write> writes;  // in order, apart
    std::uint64_t newSize;      // 0: the original's size
    // The most bytes each patch may take (0: no bound).
    std::size_t ipsBound = 0;
    std::size_t bpsBound = 0;
    std::size_t vcdiffBound = 0;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

// The change's runs, each with the bytes it replaces, and the changed file.
struct Made {
    std::vector<std::string> before;
    std::vector<ChangedRun> runs;
    FileChange change;
    std::string expected;
};

Made MakeChange(const ChangeCase& c) {
    Made made;
    const std::uint64_t newSize = c.newSize != 0 ? c.newSize : c.original.size();
    made.expected = c.original;
    made.expected.resize(newSize, '\0');
    made.before.reserve(c.writes.size());
    for (const Write& write : c.writes) {
        made.before.push_back(write.Offset < c.original.size()
                                  ? c.original.substr(write.Offset, write.Bytes.size())
                                  : std::string());
        made.expected.replace(write.Offset, write.Bytes.size(), write.Bytes);
    }
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
        made.runs.push_back({c.writes[i].Offset, c.writes[i].Bytes, made.before[i]});
    }
    made.change = FileChange{made.runs, c.original.size(), newSize};
    return made;
}

OriginalBytes ReaderOf(const std::string& original) {
    return [&original](std::uint64_t offset, std::size_t count, std::string& bytes) {
        bytes = offset < original.size() ? original.substr(offset, count) : std::string();
        return true;
    };
}

class PatchFormats : public testing::TestWithParam<ChangeCase> {};

TEST_P(PatchFormats, IpsAppliedGivesTheChangedFile) {
    const ChangeCase& c = GetParam();
    const Made made = MakeChange(c);
    const IpsPatch ips = MakeIpsPatch(made.change, [&c](std::uint64_t offset, char& byte) {
        byte = c.original.at(offset);
        return true;
    });
    if (made.change.NewSize > IpsOffsetLimit) {
        EXPECT_TRUE(ips.Unplaced.has_value());
        return;
    }
    ASSERT_FALSE(ips.Unplaced.has_value());
    std::string applied = c.original;
    std::vector<IpsRecord> records;
    std::string error;
    ASSERT_TRUE(ApplyIps(ips.Bytes, applied, records, error)) << error;
    EXPECT_TRUE(applied == made.expected) << "the IPS patch applied differs";
    for (const IpsRecord& record : records) {
        EXPECT_NE(record.Offset, 0x454F46U) << "a record that reads EOF";
    }
    if (c.ipsBound != 0) {
        EXPECT_LE(ips.Bytes.size(), c.ipsBound);
    }
}

TEST_P(PatchFormats, BpsAppliedGivesTheChangedFile) {
    const ChangeCase& c = GetParam();
    const Made made = MakeChange(c);
    const BpsPatch bps = MakeBpsPatch(made.change, ReaderOf(c.original));
    ASSERT_EQ(bps.ReadError, 0);
    std::string applied;
    BpsActions actions;
    std::string error;
    ASSERT_TRUE(ApplyBps(bps.Bytes, c.original, applied, actions, error)) << error;
    EXPECT_TRUE(applied == made.expected) << "the BPS patch applied differs";
    if (c.bpsBound != 0) {
        EXPECT_LE(bps.Bytes.size(), c.bpsBound);
    }
}

TEST_P(PatchFormats, VcdiffAppliedGivesTheChangedFile) {
    const ChangeCase& c = GetParam();
    const Made made = MakeChange(c);
    const std::string vcdiff = MakeVcdiffPatch(made.change);
    std::string applied;
    VcdiffShape shape;
    std::string error;
    ASSERT_TRUE(ApplyVcdiff(vcdiff, c.original, applied, shape, error)) << error;
    EXPECT_TRUE(applied == made.expected) << "the VCDIFF patch applied differs";
    EXPECT_LE(shape.LargestWindow, VcdiffWindowBytes);
    if (c.vcdiffBound != 0) {
        EXPECT_LE(vcdiff.size(), c.vcdiffBound);
    }
}

// Debian's xdelta3 applies the VCDIFF patch as the scene does: xdelta3 -d -s ORIGINAL PATCH.
TEST_P(PatchFormats, Xdelta3AppliesTheVcdiffPatch) {
    const auto xdelta3 = gnu_tools::FindOnPath("xdelta3");
    if (!xdelta3) {
        GTEST_SKIP() << "xdelta3 is not installed (Debian package xdelta3)";
    }
    const ChangeCase& c = GetParam();
    const Made made = MakeChange(c);
    gnu_tools::ScratchDir scratch("vcdiff");
    const path original = scratch.Path() / "original.bin";
    const path patch = scratch.Path() / "patch.vcdiff";
    const path out = scratch.Path() / "out.bin";
    std::ofstream(original, std::ios::binary) << c.original;
    std::ofstream(patch, std::ios::binary) << MakeVcdiffPatch(made.change);
    ASSERT_EQ(
        gnu_tools::Run(gnu_tools::Quoted(*xdelta3) + " -d -f -s " + gnu_tools::Quoted(original) +
                       " " + gnu_tools::Quoted(patch) + " " + gnu_tools::Quoted(out)),
        0);
    std::ifstream in(out, std::ios::binary);
    const std::string applied((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(applied == made.expected) << "xdelta3's result differs";
}

constexpr std::uint64_t kTrailer = 0x454F46;
constexpr std::uint64_t kMiB = 1 << 20;

// clang-format off
const ChangeCase kChangeCases[] = {
    {"Pieces", Varied(256), {{0x10, "\xE0\x01\x00\x0B"}, {0x81, "\x01\x02\x03"}, {0xFE, "\xAB\xCD"}}, 0},
    // Bytes a run writes as they were make no record of their own.
    {"UnchangedBytesInARun", Varied(256), {{0x20, Varied(256).substr(0x20, 8) + "\x55" + Varied(256).substr(0x29, 8)}}, 0,
     5 + 5 + 1 + 3},
    {"Grown", Varied(256), {{0x120, "\x12\x34\x56\x78"}}, 0x124},
    // A hook far past the end: the zeros up to it are runs, not bytes.
    {"GrownFarWithZeros", Varied(256), {{3'490'000, "\x12\x34\x56\x78"}}, 3'490'004, 1024, 64, 64},
    {"RunOfOneValue", std::string(4096, '\x01'), {{0x100, std::string(0x300, '\x5A')}}, 0, 5 + 8 + 3, 64, 64},
    {"RunsBetweenLiterals", Varied(4096),
     {{0x100, "\x01\x02" + std::string(40, '\x00') + "\x03\x04" + std::string(9, '\x77') + "\x05"}}, 0},
    {"FromNothing", "", {{0x10, "\xAA\xBB"}}, 0x20},
    {"NoChange", Varied(64), {}, 0},
    {"LastByte", Varied(64), {{63, "\x99"}}, 0},
    // No record may start at 0x454F46, whose offset bytes read "EOF": neither a literal one nor
    // a run, nor the second record of a change longer than a record holds.
    {"ChangeAtTheTrailerOffset", std::string(0x460000, '\0'), {{kTrailer, "\xE1\xE2"}}, 0},
    {"RunAtTheTrailerOffset", std::string(0x460000, '\0'), {{kTrailer, std::string(100, '\x66')}}, 0},
    {"LongRunAcrossTheTrailerOffset", std::string(0x470000, '\0'),
     {{kTrailer - 0xFFFF, std::string(0x10000, '\x5A') + std::string(0x10000, '\xA5')}}, 0},
    {"LongLiteralAcrossTheTrailerOffset", std::string(0x470000, '\0'),
     {{kTrailer - 0xFFFF, Varied(0x20000, 1)}}, 0},
    // Past one window of VCDIFF, and a change across the boundary of two.
    {"AcrossAWindowBoundary", Varied(9 * kMiB), {{8 * kMiB - 2, "\x11\x22\x33\x44"}}, 0},
    {"PastSixteenMebibytes", Varied(17 * kMiB), {{16 * kMiB + 4, "\x11\x22"}}, 0, 0, 64, 256},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Changes, PatchFormats, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& row) {
                             return std::string(row.param.name);
                         });

// The readers refuse what breaks a format, so that a writer's mistake cannot pass unseen.
TEST(PatchReaders, BpsRefusesAnotherSourceOrAnyChangedByte) {
    const std::string original = Varied(512);
    const std::vector<ChangedRun> runs{
        {100, "\x01\x02\x03", std::string_view(original).substr(100, 3)}};
    const BpsPatch bps =
        MakeBpsPatch(FileChange{runs, original.size(), original.size()}, ReaderOf(original));
    std::string applied;
    BpsActions actions;
    std::string error;
    ASSERT_TRUE(ApplyBps(bps.Bytes, original, applied, actions, error)) << error;
    EXPECT_FALSE(ApplyBps(bps.Bytes, Varied(512, 1), applied, actions, error));
    for (std::size_t at = 4; at < bps.Bytes.size(); ++at) {
        std::string broken = bps.Bytes;
        broken[at] = static_cast<char>(broken[at] ^ 0x01);
        EXPECT_FALSE(ApplyBps(broken, original, applied, actions, error)) << "byte " << at;
    }
}

// The VCDIFF reader reads what xdelta3 itself makes (uncompressed, without its checksum), with
// the code table's other instructions and caches, as well as Korvane's patches.
TEST(PatchReaders, VcdiffReaderReadsXdelta3sOwnPatches) {
    const auto xdelta3 = gnu_tools::FindOnPath("xdelta3");
    if (!xdelta3) {
        GTEST_SKIP() << "xdelta3 is not installed (Debian package xdelta3)";
    }
    gnu_tools::ScratchDir scratch("vcdiff-reader");
    const std::string original = Varied(300000);
    std::string changed = original;
    changed.replace(1000, 5, "hello");
    changed.insert(50000, Varied(3000, 9));
    changed.erase(200000, 777);
    changed += std::string(5000, '\x42');
    const path a = scratch.Path() / "a.bin";
    const path b = scratch.Path() / "b.bin";
    const path patch = scratch.Path() / "ab.vcdiff";
    std::ofstream(a, std::ios::binary) << original;
    std::ofstream(b, std::ios::binary) << changed;
    ASSERT_EQ(gnu_tools::Run(gnu_tools::Quoted(*xdelta3) + " -e -f -n -S none -A -s " +
                             gnu_tools::Quoted(a) + " " + gnu_tools::Quoted(b) + " " +
                             gnu_tools::Quoted(patch)),
              0);
    std::ifstream in(patch, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string applied;
    VcdiffShape shape;
    std::string error;
    ASSERT_TRUE(ApplyVcdiff(bytes, original, applied, shape, error)) << error;
    EXPECT_TRUE(applied == changed);
}

}  // namespace
