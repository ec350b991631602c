// korvane-cli on disc images, as Saturn translators keep them: an ISO 9660 file system made by
// xorriso, wrapped here into MODE1 and MODE2 form 1 raw sectors (sector_check's writer), with CUE
// sheets of one file for all tracks and of one file a track (an audio track after the data).
// find and decode read a file of the file system through its sectors; patch writes its bytes
// into their sectors with the error codes made again, which the standard's own checks hold,
// and leaves every other byte as it was; the patch files of the change apply back.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli_process.h"
#include "gnu_tools.h"
#include "patch_readers.h"
#include "sector_check.h"

namespace {

using namespace gnu_tools;
using namespace cli_process;
using sector_check::Layout;

constexpr std::size_t kRaw = 2352;
constexpr std::size_t kFileBytes = 10000;
// Where the tests plant a call and its slot: across the file's first sector boundary.
constexpr std::size_t kPlanted = 2046;
const std::string kCall("\xB3\xF6\x00\x09", 4);

std::string Varied(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + seed + (i >> 8)) & 0xFF);
    }
    return bytes;
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string Msf(std::uint64_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(frames / 75 / 60),
                  static_cast<unsigned>(frames / 75 % 60), static_cast<unsigned>(frames % 75));
    return text;
}

// The images, made once for each test: root/ (0.BIN with the call planted, GAME/MAIN.BIN),
// disc.iso, the raw tracks and the CUE sheets.
class Discs {
public:
    Discs() : scratch_("disc") {
        fs::create_directories(Path("root/GAME"));
        file_ = Varied(kFileBytes, 3);
        file_.replace(kPlanted, 4, kCall);
        Write("root/0.BIN", file_);
        Write("root/GAME/MAIN.BIN", Varied(5000, 9));
        const auto xorriso = FindOnPath("xorriso");
        if (!xorriso) {
            return;
        }
        if (Run(Quoted(*xorriso) + " -as mkisofs -quiet -o " + Quoted(Path("disc.iso")) + " " +
                Quoted(Path("root")) + " 2>/dev/null") != 0) {
            return;
        }
        iso_ = Read("disc.iso");
        // Where 0.BIN stands: its sectors follow one another from its first.
        lba_ = iso_.find(file_.substr(0, 64)) / 2048;
        const std::string mode1 = sector_check::WrapIso(iso_, Layout::Mode1);
        Write("Track 01.bin", mode1);
        Write("mode2.bin", sector_check::WrapIso(iso_, Layout::Mode2Form1));
        const std::string audio = Varied(150 * kRaw, 5);
        Write("Track 02.bin", audio);
        Write("one.bin", mode1 + audio);
        const std::size_t dataSectors = mode1.size() / kRaw;
        Write("multi.cue",
              "FILE \"Track 01.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
              "FILE \"Track 02.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n"
              "    INDEX 01 00:02:00\r\n");
        Write("one.cue",
              "REM one file for all tracks\nFILE \"one.bin\" BINARY\n  TRACK 01 "
              "MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 " +
                  Msf(dataSectors) + "\n    INDEX 01 " + Msf(dataSectors + 150) + "\n");
        Write("mode2.cue",
              "FILE \"mode2.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 "
              "00:00:00\n");
        Write("audio.cue",
              "FILE \"Track 02.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 "
              "00:00:00\n");
        Write("lost.cue",
              "FILE \"gone.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 "
              "00:00:00\n");
        ready_ = true;
    }

    bool Ready() const { return ready_; }
    fs::path Path(const std::string& name) const { return scratch_.Path() / name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Read(const std::string& name) const { return ReadAll(Path(name)); }
    const std::string& File() const { return file_; }
    std::size_t Lba() const { return lba_; }

    // "{cli}" and "{dir}" stand for the program and the folder.
    std::string WithPaths(const std::string& text) const {
        return WithPlaceholders(text, {{"{dir}", scratch_.Path()}});
    }
    CliRun Shell(const std::string& commandLine) const {
        return RunBashScript(WithPaths(commandLine), scratch_.Path());
    }

private:
    ScratchDir scratch_;
    std::string file_;
    std::string iso_;
    std::size_t lba_ = 0;
    bool ready_ = false;
};

#define NEED_DISCS(discs)                                              \
    if (!(discs).Ready()) {                                            \
        GTEST_SKIP() << "xorriso is missing (Debian package xorriso)"; \
    }

enum class Kind { Cooked, Mode1, Mode2 };

struct ImageCase {
    const char* name;
    const char* image;   // what the command names
    const char* holder;  // the file that holds the data track
    Kind kind;
    bool severalFiles;  // whether find names the holder
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

// Where the file's byte at offset stands in its holder.
std::uint64_t ImageOffset(const ImageCase& c, std::size_t lba, std::uint64_t offset) {
    if (c.kind == Kind::Cooked) {
        return lba * 2048 + offset;
    }
    return (lba + offset / 2048) * kRaw + (c.kind == Kind::Mode1 ? 16 : 24) + offset % 2048;
}

// The file read back from the holder's sectors, as a reader of the standard would.
std::string FileFromHolder(const ImageCase& c, const std::string& holder, std::size_t lba) {
    std::string file;
    for (std::uint64_t at = 0; at < kFileBytes; at += 2048) {
        file +=
            holder.substr(ImageOffset(c, lba, at), std::min<std::uint64_t>(2048, kFileBytes - at));
    }
    return file;
}

class DiscImages : public testing::TestWithParam<ImageCase> {};

// A call planted across a sector boundary is found in the file's own bytes, with where it
// stands in the image, though a byte search of a raw image cannot find it: the sector's EDC,
// ECC, sync and header stand between its halves.
TEST_P(DiscImages, FindSeesTheFileAcrossSectors) {
    Discs discs;
    NEED_DISCS(discs);
    const ImageCase& c = GetParam();
    const CliRun run = discs.Shell(std::string("{cli} find --binary '{dir}/") + c.image +
                                   "' --file 0.bin --base 0x06004000 'b3 f6 00 09'");
    const std::uint64_t at = ImageOffset(c, discs.Lba(), kPlanted);
    const std::string where =
        c.severalFiles ? " of '" + discs.Path(c.holder).string() + "'" : std::string();
    EXPECT_EQ(run.out, "at 0x060047FE, offset 0x7fe, image offset " + Hex(at) + where +
                           " (sector " + std::to_string(discs.Lba()) +
                           "):\n060047FE:\tB3F6\tbsr 0x6004fee\n06004800:\t0009\tnop\t! in the "
                           "delay slot of bsr\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    if (c.kind != Kind::Cooked) {
        EXPECT_EQ(discs.Read(c.holder).find(kCall), std::string::npos)
            << "the raw image holds the call whole";
        // The data areas joined hold it too.
        const CliRun joined =
            discs.Shell(std::string("{cli} find --binary '{dir}/") + c.image + "' 'b3 f6 00 09'");
        EXPECT_EQ(joined.status, 0) << joined.err;
        EXPECT_NE(joined.out.find("image offset " + Hex(at)), std::string::npos) << joined.out;
    }
}

// decode --file lists the file as decode lists the file itself.
TEST_P(DiscImages, DecodeListsTheFileAsTheFlatFile) {
    Discs discs;
    NEED_DISCS(discs);
    const ImageCase& c = GetParam();
    const CliRun inImage = discs.Shell(std::string("{cli} decode --binary '{dir}/") + c.image +
                                       "' --file /0.BIN --base 0x06004000 --offset 0x700");
    const CliRun flat =
        discs.Shell("{cli} decode --binary {dir}/root/0.BIN --base 0x06004000 --offset 0x700");
    ASSERT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(inImage.err, "");
    EXPECT_EQ(inImage.status, 0);
    EXPECT_TRUE(inImage.out == flat.out) << "the listings differ";
}

// The patch lands in the file's sectors: the file read back through the image is the file
// patched flat; every raw sector passes the standard's checks; no byte changes outside the
// data areas and error codes of the sectors the patch touches.
TEST_P(DiscImages, PatchWritesTheSectorsItTouchesAndTheirCodes) {
    Discs discs;
    NEED_DISCS(discs);
    const ImageCase& c = GetParam();
    discs.Write("hook.s",
                ".expect 0x060047FE, \"B3F6 0009\"\n.at 0x060047FC\n.long 0x12345678\n"
                ".long 0x9ABCDEF0\n.at 0x06006000\nrts\nnop\n");
    const std::string before = discs.Read(c.holder);
    const CliRun run = discs.Shell(std::string("{cli} patch '{dir}/") + c.image +
                                   "' --file 0.bin --base 0x06004000 {dir}/hook.s");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string lba = std::to_string(discs.Lba());
    const std::string next = std::to_string(discs.Lba() + 1);
    const std::string third = std::to_string(discs.Lba() + 4);
    // The words before are the file's own (the call planted at 0x7FE), each row in one sector.
    EXPECT_EQ(run.out, "060047FC:\toffset 0x7fc, sector " + lba +
                           "\tEEF5 B3F6\t1234 5678\t.long 0x12345678\n"
                           "06004800:\toffset 0x800, sector " +
                           next +
                           "\t0009 1920\t9ABC DEF0\t.long 0x9ABCDEF0\n"
                           "06006000:\toffset 0x2000, sector " +
                           third +
                           "\t232A\t000B\trts\n"
                           "06006002:\toffset 0x2002, sector " +
                           third + "\t3138\t0009\tnop\n");
    // The flat file patched the same way, and read back through the image.
    discs.Write("flat.bin", discs.File());
    ASSERT_EQ(discs.Shell("{cli} patch {dir}/flat.bin --base 0x06004000 {dir}/hook.s").status, 0);
    const std::string after = discs.Read(c.holder);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(FileFromHolder(c, after, discs.Lba()) == discs.Read("flat.bin"));
    if (c.kind == Kind::Cooked) {
        return;
    }
    const Layout layout = c.kind == Kind::Mode1 ? Layout::Mode1 : Layout::Mode2Form1;
    const std::size_t dataOffset = c.kind == Kind::Mode1 ? 16 : 24;
    const std::size_t sectors =
        discs.Read(c.image == std::string("one.cue") ? "Track 01.bin" : c.holder).size() / kRaw;
    for (std::size_t s = 0; s < sectors; ++s) {
        const std::string sector = after.substr(s * kRaw, kRaw);
        ASSERT_TRUE(sector_check::EdcHolds(sector, layout)) << "sector " << s;
        ASSERT_EQ(sector_check::BadEccVectors(sector, layout), 0) << "sector " << s;
        const bool touched = s == discs.Lba() || s == discs.Lba() + 1 || s == discs.Lba() + 4;
        const std::size_t kept = touched ? dataOffset : kRaw;
        EXPECT_EQ(sector.substr(0, kept), before.substr(s * kRaw, kept)) << "sector " << s;
    }
    EXPECT_TRUE(after.substr(sectors * kRaw) == before.substr(sectors * kRaw))
        << "the audio after the data changed";
}

// --dry-run lists and writes nothing; --backup keeps the file that changes beside itself; a
// second patch is refused by the .expect of the bytes the file holds.
TEST_P(DiscImages, DryRunBackupAndExpect) {
    Discs discs;
    NEED_DISCS(discs);
    const ImageCase& c = GetParam();
    discs.Write("hook.s", ".expect 0x060047FE, \"B3F6 0009\"\n.at 0x060047FE\n.word 0xB000\n");
    const std::string before = discs.Read(c.holder);
    const std::string patch = std::string("{cli} patch '{dir}/") + c.image +
                              "' --file 0.BIN --base 0x06004000 {dir}/hook.s";
    const CliRun dry = discs.Shell(patch + " --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("060047FE:\toffset 0x7fe, sector"), std::string::npos) << dry.out;
    EXPECT_TRUE(discs.Read(c.holder) == before);
    ASSERT_EQ(discs.Shell(patch + " --backup").status, 0);
    EXPECT_TRUE(discs.Read(std::string(c.holder) + ".orig") == before);
    EXPECT_FALSE(discs.Read(c.holder) == before);
    const CliRun again = discs.Shell(patch);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("expected B3F6 0009 at 0x060047FE, found B000 0009"),
              std::string::npos)
        << again.err;
}

// The change to the image as IPS, BPS and VCDIFF patches: the image stays as it is, and each
// patch applied to it gives the image patch writes.
TEST_P(DiscImages, PatchFilesOfTheImageApplyBack) {
    Discs discs;
    NEED_DISCS(discs);
    const ImageCase& c = GetParam();
    discs.Write("hook.s", ".at 0x060047FC\n.long 0x12345678\n.long 0x9ABCDEF0\n");
    const std::string before = discs.Read(c.holder);
    const CliRun run = discs.Shell(std::string("{cli} patch '{dir}/") + c.image +
                                   "' --file 0.bin --base 0x06004000 --ips {dir}/p.ips --bps "
                                   "{dir}/p.bps --xdelta {dir}/p.xdelta {dir}/hook.s");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(discs.Read(c.holder) == before) << "the image changed";
    ASSERT_EQ(discs
                  .Shell(std::string("{cli} patch '{dir}/") + c.image +
                         "' --file 0.bin --base 0x06004000 {dir}/hook.s")
                  .status,
              0);
    const std::string expected = discs.Read(c.holder);
    std::string applied = before;
    std::vector<patch_readers::IpsRecord> records;
    std::string error;
    ASSERT_TRUE(patch_readers::ApplyIps(discs.Read("p.ips"), applied, records, error)) << error;
    EXPECT_TRUE(applied == expected) << "IPS";
    patch_readers::BpsActions actions;
    ASSERT_TRUE(patch_readers::ApplyBps(discs.Read("p.bps"), before, applied, actions, error))
        << error;
    EXPECT_TRUE(applied == expected) << "BPS";
    if (const auto xdelta3 = FindOnPath("xdelta3")) {
        discs.Write("before.bin", before);
        ASSERT_EQ(discs
                      .Shell(Quoted(*xdelta3) +
                             " -d -f -s {dir}/before.bin {dir}/p.xdelta {dir}/xdelta.bin")
                      .status,
                  0);
        EXPECT_TRUE(discs.Read("xdelta.bin") == expected) << "VCDIFF by xdelta3";
    }
}

// clang-format off
const ImageCase kImageCases[] = {
    {"Iso", "disc.iso", "disc.iso", Kind::Cooked, false},
    {"RawMode1", "Track 01.bin", "Track 01.bin", Kind::Mode1, false},
    {"RawMode2Form1", "mode2.bin", "mode2.bin", Kind::Mode2, false},
    {"CueOneFileAudioAfter", "one.cue", "one.bin", Kind::Mode1, false},
    {"CueFilePerTrack", "multi.cue", "Track 01.bin", Kind::Mode1, true},
    {"CueMode2", "mode2.cue", "mode2.bin", Kind::Mode2, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Images, DiscImages, testing::ValuesIn(kImageCases),
                         [](const testing::TestParamInfo<ImageCase>& row) {
                             return std::string(row.param.name);
                         });

// bchunk, which turns a CUE sheet's raw data track into an ISO image, and xorriso, which
// reads the file out of it, read the file patched in the image as the file patched flat.
TEST(DiscPeers, BchunkAndXorrisoReadThePatchedFile) {
    Discs discs;
    NEED_DISCS(discs);
    const auto bchunk = FindOnPath("bchunk");
    if (!bchunk) {
        GTEST_SKIP() << "bchunk is missing (Debian package bchunk)";
    }
    discs.Write("hook.s", ".at 0x060047FC\n.long 0x12345678\n.long 0x9ABCDEF0\n");
    ASSERT_EQ(discs
                  .Shell("{cli} patch {dir}/one.cue --file 0.bin --base 0x06004000 "
                         "{dir}/hook.s > /dev/null")
                  .status,
              0);
    const CliRun peers = discs.Shell(
        Quoted(*bchunk) +
        " {dir}/one.bin {dir}/one.cue {dir}/out > /dev/null && xorriso "
        "-osirrox on -indev {dir}/out01.iso -extract /0.BIN {dir}/read.bin 2>/dev/null");
    ASSERT_EQ(peers.status, 0) << peers.err;
    discs.Write("flat.bin", discs.File());
    ASSERT_EQ(discs.Shell("{cli} patch {dir}/flat.bin --base 0x06004000 {dir}/hook.s").status, 0);
    EXPECT_TRUE(discs.Read("read.bin") == discs.Read("flat.bin"));
}

struct RefusalCase {
    const char* name;
    const char* commandLine;
    const char* err;  // a part of the message
    int status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class DiscRefusals : public testing::TestWithParam<RefusalCase> {};

// What cannot be read or written is refused with the reason, and nothing changes.
TEST_P(DiscRefusals, SayWhyAndChangeNothing) {
    Discs discs;
    NEED_DISCS(discs);
    const RefusalCase& c = GetParam();
    discs.Write("hook.s", ".at 0x06004000\nnop\n");
    discs.Write("past.s", ".at 0x06004000 + 10000 - 2\n.word 1, 2\n");
    const std::string mode1 = discs.Read("Track 01.bin");
    std::string broken = mode1;
    broken[(discs.Lba() + 1) * kRaw + 15] = 2;  // the second sector of 0.BIN: mode 2
    discs.Write("broken.bin", broken);
    const CliRun run = discs.Shell(c.commandLine);
    EXPECT_NE(run.err.find(discs.WithPaths(c.err)), std::string::npos) << run.err;
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(discs.Read("Track 01.bin") == mode1);
    EXPECT_TRUE(discs.Read("broken.bin") == broken);
}

// clang-format off
const RefusalCase kRefusalCases[] = {
    {"FileNotThere", "{cli} find --binary {dir}/multi.cue --file game/none.bin nop",
     "'none.bin' is not in the directory '/GAME'", 2},
    {"DirectoryNamed", "{cli} decode --binary {dir}/disc.iso --file game",
     "'/GAME' is a directory", 2},
    {"AudioOnly", "{cli} find --binary {dir}/audio.cue --file 0.bin nop",
     "the image holds no data track: track 1 is audio", 2},
    {"FlatFileHasNoFiles", "{cli} find --binary {dir}/root/0.BIN --file 0.bin nop",
     "is none: neither a CUE sheet", 2},
    {"CueNamesAMissingFile", "{cli} find --binary {dir}/lost.cue --file 0.bin nop",
     "gone.bin", 2},
    {"NoFileSystem", "head -c 100000 /dev/zero > {dir}/z.bin; printf 'FILE \"z.bin\" BINARY\\nTRACK 01 MODE1/2048\\nINDEX 01 00:00:00\\n' > {dir}/z.cue; "
     "{cli} find --binary {dir}/z.cue --file 0.bin nop", "no ISO 9660 file system", 2},
    {"BrokenSectorFind", "{cli} find --binary {dir}/broken.bin --file 0.bin nop",
     "is not a MODE1 sector of that address", 2},
    {"BrokenSectorPatch", "printf '.at 0x06004800\\nnop\\n' > {dir}/b.s; {cli} patch {dir}/broken.bin --file 0.bin --base 0x06004000 {dir}/b.s",
     "is not the MODE1/2352 sector of that address", 2},
    {"PastTheFilesEnd", "{cli} patch {dir}/multi.cue --file 0.bin --base 0x06004000 {dir}/past.s",
     "passes the end of '/0.BIN', 10000 bytes (up to 0x0600670F); a file inside a disc image cannot grow", 1},
    {"GrowRefused", "{cli} patch {dir}/multi.cue --file 0.bin --base 0x06004000 --grow {dir}/past.s",
     "a file inside a disc image cannot grow", 2},
    {"RawImageNeedsFile", "{cli} patch '{dir}/Track 01.bin' --base 0x06004000 {dir}/hook.s",
     "is a disc image: give --file NAME", 2},
    {"PatchFileOverTheImage", "{cli} patch {dir}/multi.cue --file 0.bin --base 0x06004000 --xdelta '{dir}/Track 01.bin' {dir}/hook.s",
     "is the image file itself", 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Refusals, DiscRefusals, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace

namespace {

// Patches of a 700 MiB raw image (its tail sparse) killed at random moments, replaced and in
// place: afterwards (once the next patch has put back one cut short in place) the image is the
// old one or one of the two patched, whole, its patched sectors passing the standard's checks,
// and never grown or shrunk.
class HugeImageKills : public testing::TestWithParam<const char*> {};

TEST_P(HugeImageKills, LeaveTheOldImageOrANewOneWhole) {
    Discs discs;
    NEED_DISCS(discs);
    const std::string options = GetParam();
    constexpr std::uint64_t kImageBytes = std::uint64_t{700} << 20;
    const std::string head = discs.Read("Track 01.bin");
    // The two patches: each writes two sectors of 0.BIN, far apart in the file.
    for (const char* name : {"a", "b"}) {
        const std::string value = *name == 'a' ? "0xAAAAAAAA" : "0xBBBBBBBB";
        discs.Write(std::string(name) + ".s",
                    ".at 0x06004100\n.long " + value + "\n.at 0x06006100\n.long " + value + "\n");
    }
    const std::string patch =
        "{cli} patch {dir}/huge.bin --file 0.BIN --base 0x06004000 " + options + " {dir}/";
    const auto states = [&] {
        std::vector<std::string> made;
        for (const char* name : {"", "a", "b"}) {
            discs.Write("huge.bin", head);
            fs::resize_file(discs.Path("huge.bin"), kImageBytes);
            if (*name != '\0') {
                EXPECT_EQ(discs.Shell(patch + name + ".s > /dev/null").status, 0);
            }
            std::ifstream in(discs.Path("huge.bin"), std::ios::binary);
            std::string bytes(head.size(), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            made.push_back(bytes);
        }
        return made;
    }();
    ASSERT_NE(states[1], states[0]);
    ASSERT_NE(states[2], states[1]);
    discs.Write("huge.bin", head);
    fs::resize_file(discs.Path("huge.bin"), kImageBytes);
    const std::string loop =
        discs.WithPaths("export XDG_STATE_HOME={dir}/state; while :; do " + patch + "a.s; " +
                        patch + "b.s; done > /dev/null 2>&1");
    std::mt19937 random(700);
    std::uniform_int_distribution<int> pause(0, 1500000);  // microseconds
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setpgid(0, 0);
            execl("/bin/bash", "bash", "-c", loop.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(child, child);
        usleep(static_cast<useconds_t>(pause(random)));
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
        // The next patch of the image, a dry run, puts back a patch cut short in place.
        const CliRun recover =
            discs.Shell("export XDG_STATE_HOME={dir}/state; " + patch + "a.s --dry-run");
        ASSERT_EQ(recover.status, 0) << recover.err;
        ASSERT_EQ(fs::file_size(discs.Path("huge.bin")), kImageBytes) << "round " << round;
        std::ifstream in(discs.Path("huge.bin"), std::ios::binary);
        std::string now(head.size(), '\0');
        in.read(now.data(), static_cast<std::streamsize>(now.size()));
        ASSERT_TRUE(now == states[0] || now == states[1] || now == states[2])
            << "torn in round " << round;
        for (std::size_t s = 0; s < now.size() / kRaw; ++s) {
            ASSERT_TRUE(sector_check::EdcHolds(now.substr(s * kRaw, kRaw), Layout::Mode1))
                << "sector " << s << ", round " << round;
        }
    }
    // Leftovers of the runs killed go with the next runs: none stays but the image's own files.
    fs::remove_all(discs.Path("state"));
    fs::remove(discs.Path("huge.bin"));
}

INSTANTIATE_TEST_SUITE_P(Writers, HugeImageKills, testing::Values("", "--in-place"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             return std::string(*row.param == '\0' ? "Replaced" : "InPlace");
                         });

}  // namespace
