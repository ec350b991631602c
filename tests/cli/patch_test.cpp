// korvane-cli patch as a user runs it: where the bytes land in the ROM file, what is refused
// with the file left as it was, how the file is replaced, and IPS patches applied back by an
// applier written here from the format's description.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "gnu_tools.h"
#include "patch_readers.h"

namespace {

using namespace gnu_tools;
using namespace cli_process;

constexpr std::size_t kRomBytes = 32;

// A scratch folder with rom.bin: the 32 bytes 00, 01 ... 1F, from address 0x06000000.
class PatchRunner {
public:
    PatchRunner() : scratch_("patch") {
        std::string rom;
        for (std::size_t i = 0; i < kRomBytes; ++i) {
            rom.push_back(static_cast<char>(i));
        }
        WriteFile("rom.bin", rom);
    }

    fs::path Path(const std::string& name) const { return scratch_.Path() / name; }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    // "{cli}", "{dir}" and "{rom}" stand for the program, the folder and the ROM file.
    std::string WithPaths(const std::string& text) const {
        return WithPlaceholders(text, {{"{rom}", Path("rom.bin")}, {"{dir}", scratch_.Path()}});
    }

    CliRun Shell(const std::string& commandLine) const {
        return RunBashScript(WithPaths(commandLine), scratch_.Path());
    }

private:
    ScratchDir scratch_;
};

// What each case's command line prints after its own output: the ROM file's bytes.
constexpr const char* kShowRom = "; s=$?; od -An -tx1 -v {rom}; exit $s";
constexpr const char* kUntouched =
    " 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
    " 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f\n";
// The ROM file's first and last lines, untouched, around what a case changes.
#define FIRST_LINE " 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
#define LAST_LINE " 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f\n"
// Runs the program bound by file modes, as a user who is not root is, even when the tests run
// as root.
#define AS_USER                                    \
    "u() { if [ \"$(id -u)\" = 0 ]; then setpriv " \
    "--bounding-set=-dac_override,-dac_read_search,-fowner \"$@\"; else \"$@\"; fi; }; "

class PatchTable : public testing::TestWithParam<ShellCase> {};

TEST_P(PatchTable, WritesWhatItSaysOrNothing) {
    const ShellCase& c = GetParam();
    PatchRunner patch;
    const CliRun run = patch.Shell(std::string(c.commandLine) + kShowRom);
    EXPECT_EQ(run.out, patch.WithPaths(c.out));
    EXPECT_EQ(run.err, patch.WithPaths(c.err));
    EXPECT_EQ(run.status, c.status);
}

// clang-format off
const ShellCase kPatchCases[] = {
    // Each piece at offset address - base; the gap .org passed over keeps what the file holds.
    {"PiecesLandAtTheirOffsets",
     "printf '.at 0x06000004\\nmov #1,r0\\n.at 0x06000011\\n.byte 0xAA\\n.org 3\\n.word 0xBBCC\\n'"
     " > {dir}/h.s; {cli} patch {rom} --base 0x06000000 {dir}/h.s",
     "06000004:\t0405\tE001\tmov #1,r0\n"
     "06000011:\t11\tAA\t.byte 0xAA\n"
     "06000014:\t1415\tBBCC\t.word 0xBBCC\n"
     " 00 01 02 03 e0 01 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
     " 10 aa 12 13 bb cc 16 17 18 19 1a 1b 1c 1d 1e 1f\n", "", 0},
    {"OriginOption",
     "printf 'rts\\nnop\\n' > {dir}/o.s; {cli} patch {rom} --base 0x06000000 --origin 0x0600001C {dir}/o.s",
     "0600001C:\t1C1D\t000B\trts\n0600001E:\t1E1F\t0009\tnop\n"
     FIRST_LINE " 10 11 12 13 14 15 16 17 18 19 1a 1b 00 0b 00 09\n", "", 0},
    // Several sources make one routine; the pool of a piece stands at its end.
    {"SeveralSourcesAndAPool",
     "printf '.at 0x06000008\\nmov.l #0xCAFEF00D,r1\\n' > {dir}/a.s; printf '.at 0x06000002\\nrts\\nnop\\n' > {dir}/b.s; "
     "{cli} patch {rom} --base 0x06000000 {dir}/a.s {dir}/b.s",
     "06000008:\t0809\tD100\tmov.l #0xCAFEF00D,r1\n"
     "0600000A:\t0A0B 0C0D 0E0F\t0009 CAFE F00D\t(literal pool)\n"
     "06000002:\t0203\t000B\trts\n06000004:\t0405\t0009\tnop\n"
     " 00 01 00 0b 00 09 06 07 d1 00 00 09 ca fe f0 0d\n" LAST_LINE, "", 0},
    // Bytes without an address of their own are not put at the start of the file.
    {"NoOriginRefused",
     "printf 'rts\\nnop\\n' > {dir}/o.s; {cli} patch {rom} --base 0x06000000 {dir}/o.s",
     kUntouched, "{dir}/o.s:1: this line stands at no address: give --origin, or .at ADDRESS "
     "before it\n", 1},
    {"PastTheEndRefused",
     "printf 'nop\\n.at 0x0600001E\\n.word 1,2\\n' > {dir}/e.s; {cli} patch {rom} --base 0x06000000 --origin 0x06000000 {dir}/e.s",
     kUntouched, "{dir}/e.s:2: the piece at 0x0600001E..0x06000021 passes the end of "
     "'{rom}', 32 bytes (up to 0x0600001F); --grow extends the file\n", 1},
    {"GrowExtendsWithZeros",
     "printf '.at 0x06000022\\n.word 0xABCD\\n' > {dir}/e.s; {cli} patch {rom} --base 0x06000000 --grow {dir}/e.s",
     "06000022:\t----\tABCD\t.word 0xABCD\n" FIRST_LINE LAST_LINE " 00 00 ab cd\n", "", 0},
    {"BelowBaseRefused",
     "printf '.at 0x05FFFFFE\\n.word 1\\n' > {dir}/b.s; {cli} patch {rom} --base 0x06000000 {dir}/b.s",
     kUntouched, "{dir}/b.s:1: the piece at 0x05FFFFFE..0x05FFFFFF stands below --base "
     "0x06000000\n", 1},
    {"OverlappingPiecesRefused",
     "printf '.at 0x06000004\\n.long 1\\n.at 0x06000006\\n.word 2\\n' > {dir}/v.s; {cli} patch {rom} --base 0x06000000 {dir}/v.s",
     kUntouched, "{dir}/v.s:3: the piece at 0x06000006..0x06000007 overlaps the one at "
     "0x06000004..0x06000007 (.at on line 1)\n", 1},
    // What the file must hold first, as options and in the source.
    {"ExpectMatches",
     "printf '.expect 0x06000002, \"02 03\"\\n.at 0x06000002\\nnop\\n' > {dir}/x.s; "
     "{cli} patch {rom} --base 0x06000000 --expect 0x06000000=0001 --expect=0x06000003=03 {dir}/x.s",
     "06000002:\t0203\t0009\tnop\n 00 01 00 09 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n" LAST_LINE,
     "", 0},
    {"ExpectOptionMismatch",
     "printf '.at 0x06000002\\nnop\\n' > {dir}/x.s; "
     "{cli} patch {rom} --base 0x06000000 --expect 0x06000001=01 --expect 0x06000003=FF0405 {dir}/x.s",
     kUntouched, "korvane-cli: expected FF 0405 at 0x06000003, found 03 0405: the file is not "
     "the one the patch is meant for\n", 1},
    {"ExpectDirectiveMismatch",
     "printf '.at 0x06000002\\nnop\\n.expect 0x06000002, \"0009\"\\n' > {dir}/x.s; "
     "{cli} patch {rom} --base 0x06000000 {dir}/x.s",
     kUntouched, "{dir}/x.s:3: expected 0009 at 0x06000002, found 0203: the file is not the one "
     "the patch is meant for\n", 1},
    {"ExpectPastTheEnd",
     "printf '.at 0x06000002\\nnop\\n' > {dir}/x.s; "
     "{cli} patch {rom} --base 0x06000000 --grow --expect 0x0600001F=1F20 {dir}/x.s",
     kUntouched, "korvane-cli: expected 1F 20 at 0x0600001F, past the end of '{rom}' (32 "
     "bytes)\n", 1},
    {"DryRunWritesNothing",
     "printf '.at 0x06000002\\nnop\\n' > {dir}/x.s; {cli} patch {rom} --base 0x06000000 --dry-run {dir}/x.s",
     "06000002:\t0203\t0009\tnop\n" FIRST_LINE LAST_LINE, "", 0},
    // An error anywhere leaves the file as it was, and is named at its line.
    {"SourceErrorWritesNothing",
     "printf '.at 0x06000002\\nnop\\nbra nowhere\\n' > {dir}/x.s; {cli} patch {rom} --base 0x06000000 {dir}/x.s",
     kUntouched, "{dir}/x.s:3: undefined symbol 'nowhere'\n", 1},
    // The first original is kept: a second patch leaves the backup as it was.
    {"BackupKeepsTheFirstOriginal",
     "printf '.at 0x06000000\\n.byte 0xAA\\n' > {dir}/a.s; printf '.at 0x06000001\\n.byte 0xBB\\n' > {dir}/b.s; "
     "{cli} patch {rom} --base 0x06000000 --backup {dir}/a.s > /dev/null && "
     "{cli} patch {rom} --base 0x06000000 --backup {dir}/b.s > /dev/null && od -An -tx1 -v {rom}.orig",
     FIRST_LINE LAST_LINE " aa bb 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n" LAST_LINE, "", 0},
    {"BackupOverSomethingElseRefused",
     "mkdir {dir}/rom.bin.orig; printf '.at 0x06000000\\nnop\\n' > {dir}/a.s; "
     "{cli} patch {rom} --base 0x06000000 --backup {dir}/a.s > /dev/null",
     kUntouched, "korvane-cli: cannot keep a backup in '{rom}.orig': it is not a regular file\n", 2},
    // A link is written through and stays a link; the file keeps its mode.
    {"LinkWrittenThrough",
     "ln -s rom.bin {dir}/link.bin; chmod 640 {rom}; printf '.at 0x06000000\\n.byte 0xAA\\n' > {dir}/a.s; "
     "{cli} patch {dir}/link.bin --base 0x06000000 {dir}/a.s > /dev/null; test -L {dir}/link.bin && "
     "stat -c %a {rom}",
     "640\n aa 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n" LAST_LINE, "", 0},
    // Where no file may be made beside it, the file is written in place.
    {"ReadOnlyFolderWrittenInPlace",
     AS_USER "printf '.at 0x06000000\\n.byte 0xAA\\n' > {dir}/a.s; chmod a-w {dir}; "
     "u {cli} patch {rom} --base 0x06000000 {dir}/a.s > /dev/null; s=$?; chmod u+w {dir}; "
     "ls {dir}; (exit $s)",
     "a.s\nerr.txt\nout.txt\nrom.bin\nrun.sh\n aa 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
     LAST_LINE, "", 0},
    // A failed write is no success: no listing, status 2, the file as it was.
    {"ReadOnlyRomRefused",
     AS_USER "printf '.at 0x06000000\\n.byte 0xAA\\n' > {dir}/a.s; chmod 444 {rom}; "
     "u {cli} patch {rom} --base 0x06000000 {dir}/a.s",
     kUntouched, "korvane-cli: cannot write '{rom}': Permission denied\n", 2},
    {"NotARegularFile",
     "printf '.at 0\\nnop\\n' > {dir}/a.s; {cli} patch /dev/full --base 0 {dir}/a.s; "
     "mkfifo {dir}/fifo; timeout 20 {cli} patch {dir}/fifo --base 0 {dir}/a.s",
     kUntouched, "korvane-cli: cannot read '/dev/full': it is not a regular file\n"
     "korvane-cli: cannot read '{dir}/fifo': it is not a regular file\n", 2},
    {"MissingRom",
     "printf '.at 0\\nnop\\n' > {dir}/a.s; {cli} patch {dir}/none.bin --base 0 {dir}/a.s",
     kUntouched, "korvane-cli: cannot read '{dir}/none.bin': No such file or directory\n", 2},
    {"IpsOverTheRomRefused",
     "printf '.at 0\\nnop\\n' > {dir}/a.s; {cli} patch {rom} --base 0 --ips {rom} {dir}/a.s",
     kUntouched, "korvane-cli: --ips '{rom}' is the ROM file itself; see 'korvane-cli patch "
     "--help'\n", 2},
    {"NoBase",
     "{cli} patch {rom} {rom}",
     kUntouched, "korvane-cli: give --base, the address of the ROM file's first byte; see "
     "'korvane-cli patch --help'\n", 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Shell, PatchTable, testing::ValuesIn(kPatchCases),
                         [](const testing::TestParamInfo<ShellCase>& row) {
                             return std::string(row.param.name);
                         });

// ---- IPS

struct IpsRecord {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// Applies an IPS patch as the format describes it: "PATCH"; records of a 3-byte big-endian
// offset and a 2-byte big-endian size followed by that many bytes, or, for size 0, a 2-byte
// count and one byte repeated that many times; "EOF". A record past the end extends the file.
// False for a patch that breaks the format.
bool ApplyIps(const std::string& ips, std::string& file, std::vector<IpsRecord>& records) {
    if (ips.substr(0, 5) != "PATCH") {
        return false;
    }
    const auto number = [&ips](std::size_t at, int bytes) {
        std::size_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | static_cast<unsigned char>(ips[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    std::size_t at = 5;
    for (;;) {
        if (at + 3 > ips.size()) {
            return false;
        }
        if (ips.compare(at, 3, "EOF") == 0) {
            return at + 3 == ips.size();
        }
        if (at + 5 > ips.size()) {
            return false;
        }
        const std::size_t offset = number(at, 3);
        std::size_t size = number(at + 3, 2);
        at += 5;
        std::string data;
        if (size == 0) {
            if (at + 3 > ips.size()) {
                return false;
            }
            size = number(at, 2);
            data.assign(size, ips[at + 2]);
            at += 3;
        } else {
            if (at + size > ips.size()) {
                return false;
            }
            data = ips.substr(at, size);
            at += size;
        }
        if (file.size() < offset + size) {
            file.resize(offset + size, '\0');
        }
        file.replace(offset, size, data);
        records.push_back({offset, size});
    }
}

struct IpsCase {
    const char* name;
    std::size_t romBytes;
    const char* source;  // at base 0
    const char* options;
};

void PrintTo(const IpsCase& c, std::ostream* os) {
    *os << c.name;
}

class IpsTable : public testing::TestWithParam<IpsCase> {};

// The IPS patch applied to the original gives what patch writes into the file, byte for byte;
// no record starts at 0x454F46, which reads "EOF".
TEST_P(IpsTable, AppliedToTheOriginalGivesThePatchedFile) {
    const IpsCase& c = GetParam();
    PatchRunner patch;
    // Zeros, so that a run of changes is as long as the source makes it.
    const std::string original(c.romBytes, '\0');
    patch.WriteFile("rom.bin", original);
    patch.WriteFile("copy.bin", original);
    patch.WriteFile("h.s", c.source);
    const CliRun ips = patch.Shell(std::string("{cli} patch {rom} --base 0 ") + c.options +
                                   " --ips {dir}/out.ips {dir}/h.s > /dev/null");
    ASSERT_EQ(ips.status, 0) << ips.err;
    EXPECT_EQ(ReadAll(patch.Path("rom.bin")), original) << "--ips leaves the ROM as it is";
    const CliRun written = patch.Shell(std::string("{cli} patch {dir}/copy.bin --base 0 ") +
                                       c.options + " {dir}/h.s > /dev/null");
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string expected = ReadAll(patch.Path("copy.bin"));
    ASSERT_NE(expected, original);

    std::string applied = original;
    std::vector<IpsRecord> records;
    ASSERT_TRUE(ApplyIps(ReadAll(patch.Path("out.ips")), applied, records));
    EXPECT_TRUE(applied == expected) << "the patch applied differs from the patched file";
    for (const IpsRecord& record : records) {
        EXPECT_NE(record.offset, 0x454F46U);
    }
}

// clang-format off
const IpsCase kIpsCases[] = {
    {"Pieces", 256, ".at 0x10\nmov #1,r0\nrts\nnop\n.at 0x81\n.byte 1,2,3\n.at 0xFE\n.word 0xABCD\n", ""},
    // Past the end: the growth is in the patch.
    {"Grown", 256, ".at 0x120\n.long 0x12345678\n", "--grow"},
    // A change that starts at 0x454F46, and one of more than 65,535 bytes whose second record
    // would start there.
    {"ChangeAtTheTrailerOffset", 0x460000, ".at 0x454F46\n.byte 0xE1,0xE2\n", ""},
    {"LongChangeSplitAtTheTrailerOffset", 0x470000,
     ".at 0x454F46 - 0xFFFF\n.space 0x10000, 0x5A\n.space 0x10000, 0xA5\n", ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Ips, IpsTable, testing::ValuesIn(kIpsCases),
                         [](const testing::TestParamInfo<IpsCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(Ips, ChangeFromSixteenMebibytesOnRefused) {
    PatchRunner patch;
    const CliRun run = patch.Shell(
        "printf '.at 0x1000000\\n.byte 1\\n' > {dir}/h.s; "
        "{cli} patch {rom} --base 0 --grow --ips {dir}/out.ips {dir}/h.s; s=$?; "
        "test -e {dir}/out.ips && echo written; exit $s");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "korvane-cli: an IPS patch cannot hold the change at offset 0x01000000: its "
              "offsets end at 16 MiB (0xFFFFFF)\n");
    EXPECT_EQ(run.status, 1);
}

}  // namespace

namespace {

// ---- The Mega Drive header's checksum

// The sum, wrapping at 16 bits, of the big-endian words from 0x200 on.
std::uint16_t MegaDriveSum(const std::string& rom) {
    std::uint16_t sum = 0;
    for (std::size_t at = 0x200; at + 1 < rom.size(); at += 2) {
        sum = static_cast<std::uint16_t>(sum + (static_cast<unsigned char>(rom[at]) << 8 |
                                                static_cast<unsigned char>(rom[at + 1])));
    }
    return sum;
}

std::string WordHex(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", word);
    return text;
}

// After the patch the header holds the sum of the ROM as patched, written with it (in the file
// and in an IPS patch alike), and the listing gives the old sum and the new.
TEST(FixChecksum, SetsTheHeadersSumOfThePatchedRom) {
    PatchRunner patch;
    std::string rom(0x1000, '\0');
    for (std::size_t i = 0; i < rom.size(); ++i) {
        rom[i] = static_cast<char>((i * 13 + (i >> 7)) & 0xFF);
    }
    patch.WriteFile("rom.bin", rom);
    patch.WriteFile("copy.bin", rom);
    // One piece ends where the checksum starts and one starts where it ends: the runs join.
    patch.WriteFile("h.s",
                    ".at 0x18C\n.word 0xAAAA\n.at 0x190\n.word 0xBBBB\n.at 0x800\n"
                    ".long 0x12345678\n");
    const CliRun run = patch.Shell("{cli} patch {rom} --base 0 --fix-checksum megadrive {dir}/h.s");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string patched = ReadAll(patch.Path("rom.bin"));
    std::string expected = rom;
    expected.replace(0x18C, 2, "\xAA\xAA");
    expected.replace(0x190, 2, "\xBB\xBB");
    expected.replace(0x800, 4, "\x12\x34\x56\x78");
    const std::uint16_t sum = MegaDriveSum(expected);
    expected[0x18E] = static_cast<char>(sum >> 8);
    expected[0x18F] = static_cast<char>(sum & 0xFF);
    EXPECT_TRUE(patched == expected);
    const std::uint16_t old = static_cast<std::uint16_t>(
        static_cast<unsigned char>(rom[0x18E]) << 8 | static_cast<unsigned char>(rom[0x18F]));
    EXPECT_NE(run.out.find("0000018E:\t" + WordHex(old) + "\t" + WordHex(sum) +
                           "\t(the header's checksum of the words from 0x200 on)\n"),
              std::string::npos)
        << run.out;
    const CliRun ips = patch.Shell(
        "{cli} patch {dir}/copy.bin --base 0 --fix-checksum megadrive --ips {dir}/c.ips "
        "{dir}/h.s > /dev/null");
    ASSERT_EQ(ips.status, 0) << ips.err;
    std::string applied = rom;
    std::vector<IpsRecord> records;
    ASSERT_TRUE(ApplyIps(ReadAll(patch.Path("c.ips")), applied, records));
    EXPECT_TRUE(applied == expected);
}

// clang-format off
const ShellCase kChecksumCases[] = {
    {"TooShort",
     "printf '.at 0\\nnop\\n' > {dir}/a.s; {cli} patch {rom} --base 0 --fix-checksum megadrive {dir}/a.s",
     kUntouched, "korvane-cli: --fix-checksum megadrive: '{rom}' is 32 bytes, too short for a Mega "
     "Drive header (the sum starts at 0x200)\n", 1},
    {"WritesTheChecksumItself",
     "printf '.at 0x18E\\n.word 1\\n.at 0x3FE\\n.word 2\\n' > {dir}/a.s; {cli} patch {rom} --base 0 --grow --fix-checksum megadrive {dir}/a.s",
     kUntouched, "korvane-cli: --fix-checksum megadrive sets the bytes at offset 0x18E, which the "
     "patch writes itself\n", 1},
    {"OddSize",
     "printf '.at 0x200\\n.byte 1\\n' > {dir}/a.s; {cli} patch {rom} --base 0 --grow --fix-checksum megadrive {dir}/a.s",
     kUntouched, "korvane-cli: --fix-checksum megadrive: '{rom}' is 513 bytes, which is no whole "
     "number of 16-bit words\n", 1},
    {"UnknownKind",
     "printf '.at 0\\nnop\\n' > {dir}/a.s; {cli} patch {rom} --base 0 --fix-checksum snes {dir}/a.s",
     kUntouched, "korvane-cli: --fix-checksum takes megadrive (the checksum of a Mega Drive or 32X "
     "ROM's header), not 'snes'; see 'korvane-cli patch --help'\n", 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Checksum, PatchTable, testing::ValuesIn(kChecksumCases),
                         [](const testing::TestParamInfo<ShellCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace

namespace {

// ---- BPS and VCDIFF of a ROM

// --bps and --xdelta, given together, leave the ROM as it is; the BPS patch applied by the
// tests' reader and the VCDIFF one by xdelta3 give the ROM that patch writes, grown too.
TEST(PatchFiles, BpsAndXdeltaOfARomApplyBack) {
    PatchRunner patch;
    std::string original(0x3000, '\0');
    for (std::size_t i = 0; i < original.size(); ++i) {
        original[i] = static_cast<char>((i * 11 + (i >> 8)) & 0xFF);
    }
    patch.WriteFile("rom.bin", original);
    patch.WriteFile("copy.bin", original);
    patch.WriteFile("h.s",
                    ".at 0x10\nmov #1,r0\nrts\nnop\n.at 0x2FFE\n.word 0xABCD\n.at 0x4000\n"
                    ".long 0x12345678\n");
    const CliRun run = patch.Shell(
        "{cli} patch {rom} --base 0 --grow --bps {dir}/p.bps --xdelta {dir}/p.xdelta {dir}/h.s");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadAll(patch.Path("rom.bin")) == original) << "the ROM changed";
    ASSERT_EQ(patch.Shell("{cli} patch {dir}/copy.bin --base 0 --grow {dir}/h.s").status, 0);
    const std::string expected = ReadAll(patch.Path("copy.bin"));
    std::string applied;
    patch_readers::BpsActions actions;
    std::string error;
    ASSERT_TRUE(
        patch_readers::ApplyBps(ReadAll(patch.Path("p.bps")), original, applied, actions, error))
        << error;
    EXPECT_TRUE(applied == expected) << "BPS";
    if (FindOnPath("xdelta3")) {
        ASSERT_EQ(patch.Shell("xdelta3 -d -f -s {rom} {dir}/p.xdelta {dir}/x.bin").status, 0);
        EXPECT_TRUE(ReadAll(patch.Path("x.bin")) == expected) << "VCDIFF by xdelta3";
    }
    const CliRun same =
        patch.Shell("{cli} patch {rom} --base 0 --bps {dir}/p.bin --xdelta {dir}/p.bin {dir}/h.s");
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(same.err, patch.WithPaths("korvane-cli: --xdelta '{dir}/p.bin' is --bps's file "
                                        "too; see 'korvane-cli patch --help'\n"));
}

}  // namespace
