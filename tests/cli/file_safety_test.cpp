// The files korvane-cli changes for the user (a ROM image, its backup, an output, an IPS
// patch) as an unlucky or careless user meets them: a kill before or after each system call
// that changes a file, two patches at once, another program's edit during a patch, a full disk,
// hard links, an output that is one of the inputs. Whatever happens, a file is the old one or
// the new one, whole (once the next patch of it has run, where it was written in place), and
// no patch or edit is lost while the program says it succeeded.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cli_process.h"
#include "gnu_tools.h"
#include "syscall_tracer.h"

namespace {

using namespace gnu_tools;
using namespace cli_process;
namespace tracer = syscall_tracer;

constexpr std::size_t kImageBytes = 1 << 20;

// A file of size bytes that differ from their neighbours, so that a byte out of place shows.
std::string PatternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + seed + (i >> 8)) & 0xFF);
    }
    return bytes;
}

// A folder of the user's with rom.bin in it, and a state folder of its own for the undo
// journals ($XDG_STATE_HOME), so that the tests neither see nor leave the user's.
class Workspace {
public:
    explicit Workspace(std::size_t imageBytes = kImageBytes)
        : folder_("file-safety"), state_("file-safety-state") {
        if (imageBytes == 0) {
            return;
        }
        Write("rom.bin", PatternBytes(imageBytes, 0));
        // A hook at the start that branches to a routine at the end: a file with one of the
        // two patched and not the other is torn.
        const std::string end = std::to_string(imageBytes - 12);
        Write("hook.s",
              ".at 0x10\n.long 0xA1A2A3A4\n.at " + end + "\nmov.l #0xB1B2B3B4,r1\nrts\nnop\n");
        Write("other.s", ".at 0x40\n.long 0xC1C2C3C4\n.at " + end + " - 16\n.long 0xD1D2D3D4\n");
        // A hook, and its routine past the end of the file.
        Write("grow.s", ".at 0x10\n.long 0xA1A2A3A4\n.at " + std::to_string(imageBytes + 0x100) +
                            "\n.long 0xE1E2E3E4\n");
    }

    fs::path Path(const std::string& name) const { return folder_.Path() / name; }
    const fs::path& Folder() const { return folder_.Path(); }
    const fs::path& State() const { return state_.Path(); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Read(const std::string& name) const { return ReadAll(Path(name)); }

    // "{cli}", "{dir}" and "{state}" stand for the program and the two folders; the state
    // folder is the journals' folder of every command.
    std::string Command(const std::string& text) const {
        return WithPlaceholders("export XDG_STATE_HOME={state}; " + text,
                                {{"{dir}", folder_.Path()}, {"{state}", state_.Path()}});
    }
    CliRun Shell(const std::string& text) const {
        return RunBashScript(Command(text), folder_.Path());
    }

    // The files in a folder, sorted, hidden ones too, but for the run's own.
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "out.txt" && name != "err.txt" && name != "run.sh") {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Journals() const {
        return fs::exists(State() / "korvane") ? Names(State() / "korvane")
                                               : std::vector<std::string>{};
    }

private:
    ScratchDir folder_;
    ScratchDir state_;
};

// What the patched file holds, made by an uninterrupted run on a copy.
std::string PatchedCopy(const Workspace& work, const std::string& options,
                        const std::string& source = "hook.s") {
    work.Write("copy.bin", work.Read("rom.bin"));
    const CliRun run =
        work.Shell("{cli} patch {dir}/copy.bin --base 0 " + options + " {dir}/" + source);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string patched = work.Read("copy.bin");
    fs::remove(work.Path("copy.bin"));
    fs::remove(work.Path("copy.bin.orig"));
    return patched;
}

// Makes every file in the folders look untouched for two minutes, as leftovers of a run long
// gone do.
void AgeEverything(const Workspace& work) {
    work.Shell("find {dir} {state} -mindepth 1 -exec touch -h -d '-2 minutes' {} +");
}

// ---- Killed at each call that changes a file

struct KillCase {
    const char* name;
    const char* options;  // of the patch
    const char* source;
    bool inPlace;  // whether the image may be torn until the next patch puts it back
    bool backup;   // whether rom.bin.orig must hold the original, whole, when it exists
    bool ips;      // whether the output is out.ips and the image stays as it was
    // Whether the image stands in a folder where nothing may be made beside it.
    bool readOnlyFolder;
};

// Runs the command bound by file modes, as a user who is not root is, even when the tests run
// as root.
std::string AsUser(const std::string& command) {
    return "if [ \"$(id -u)\" = 0 ]; then setpriv "
           "--bounding-set=-dac_override,-dac_read_search,-fowner " +
           command + "; else " + command + "; fi";
}

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledAtEachCall : public testing::TestWithParam<KillCase> {};

TEST_P(KilledAtEachCall, LeavesTheOldFileOrTheNewOneWholeAndNoLeftover) {
    if (!tracer::Available()) {
        GTEST_SKIP() << "system calls cannot be traced here";
    }
    const KillCase& c = GetParam();
    Workspace work;
    const std::string original = work.Read("rom.bin");
    const std::string options = c.ips ? std::string(c.options) + " --ips {dir}/out.ips" : c.options;
    const std::string source = std::string(" {dir}/") + c.source;
    const std::string patched = c.ips ? original : PatchedCopy(work, c.options, c.source);
    std::string ipsBytes;
    if (c.ips) {
        ASSERT_EQ(work.Shell("{cli} patch {dir}/rom.bin --base 0 " + options + source).status, 0);
        ipsBytes = work.Read("out.ips");
        fs::remove(work.Path("out.ips"));
    }
    ASSERT_NE(patched, c.ips ? std::string() : original);
    const std::string patch = "{cli} patch {dir}/rom.bin --base 0 " + options + source;
    const std::string command = work.Command(c.readOnlyFolder ? AsUser(patch) : patch);
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE("killed at call " + std::to_string(killAt));
        work.Write("rom.bin", original);
        fs::remove(work.Path("rom.bin.orig"));
        fs::remove(work.Path("out.ips"));
        if (c.readOnlyFolder) {
            fs::permissions(work.Folder(), fs::perms::owner_write, fs::perm_options::remove);
        }
        const tracer::TracedRun run =
            tracer::Run(command, work.Folder().string(), [&](const tracer::TracedCall& call) {
                return call.count == killAt ? tracer::Action::Kill : tracer::Action::Go;
            });
        fs::permissions(work.Folder(), fs::perms::owner_write, fs::perm_options::add);
        if (!c.inPlace) {
            const std::string now = work.Read("rom.bin");
            ASSERT_TRUE(now == original || now == patched) << "torn at once";
        }
        // The next patch of the file, even a dry run, puts back what one cut short left.
        const CliRun recover =
            work.Shell("{cli} patch {dir}/rom.bin --base 0 --dry-run " + options + source);
        ASSERT_EQ(recover.status, 0) << recover.err;
        const std::string now = work.Read("rom.bin");
        ASSERT_TRUE(now == original || now == patched) << "torn";
        if (!run.killed) {
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(now == patched);
        }
        if (c.backup && fs::exists(work.Path("rom.bin.orig"))) {
            ASSERT_TRUE(work.Read("rom.bin.orig") == original) << "torn backup";
        }
        if (c.ips) {
            ASSERT_TRUE(now == original);
            if (fs::exists(work.Path("out.ips"))) {
                ASSERT_TRUE(work.Read("out.ips") == ipsBytes) << "torn IPS patch";
            }
        }
        // Once tidied, only the files the user knows stay: the image, its backup, the patch.
        AgeEverything(work);
        ASSERT_EQ(
            work.Shell("{cli} patch {dir}/rom.bin --base 0 --dry-run " + options + source).status,
            0);
        std::vector<std::string> expected{"grow.s", "hook.s", "other.s", "rom.bin"};
        if (fs::exists(work.Path("rom.bin.orig"))) {
            expected.push_back("rom.bin.orig");
        }
        if (fs::exists(work.Path("out.ips"))) {
            expected.push_back("out.ips");
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(work.Names(work.Folder()), expected);
        ASSERT_EQ(work.Journals(), std::vector<std::string>{});
        if (!run.killed) {
            EXPECT_GT(killAt, 2) << "the patch changed files without a call the tracer counts";
            break;
        }
    }
}

// clang-format off
const KillCase kKillCases[] = {
    {"Replaced", "", "hook.s", false, false, false, false},
    {"InPlace", "--in-place", "hook.s", true, false, false, false},
    {"ReadOnlyFolder", "", "hook.s", true, false, false, true},
    {"Backup", "--backup", "hook.s", false, true, false, false},
    {"GrownReplaced", "--grow", "grow.s", false, false, false, false},
    {"GrownInPlace", "--grow --in-place", "grow.s", true, false, false, false},
    {"GrownIps", "--grow", "grow.s", false, false, true, false},
    {"Ips", "", "hook.s", false, false, true, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Patch, KilledAtEachCall, testing::ValuesIn(kKillCases),
                         [](const testing::TestParamInfo<KillCase>& row) {
                             return std::string(row.param.name);
                         });

// ---- A patch cut short while written in place

// Kills a patch in place between its two writes into the image (the journal is on the disk by
// then): the hook written, its routine not.
void CutShortInPlace(const Workspace& work) {
    bool journalled = false;
    int writes = 0;
    tracer::Run(work.Command("{cli} patch {dir}/rom.bin --base 0 --in-place {dir}/hook.s"),
                work.Folder().string(), [&](const tracer::TracedCall& call) {
                    if (call.kind == tracer::CallKind::Rename) {
                        journalled = true;
                        return tracer::Action::Go;
                    }
                    return journalled && call.kind == tracer::CallKind::Write && ++writes == 2
                               ? tracer::Action::Kill
                               : tracer::Action::Go;
                });
}

// What decode and find say of a file whose patch was cut short, and how the next patch (or
// --recover) puts it back; a journal the file no longer matches is never applied.
TEST(CutShortPatch, IsToldAndPutBack) {
    if (!tracer::Available()) {
        GTEST_SKIP() << "system calls cannot be traced here";
    }
    Workspace work;
    const std::string original = work.Read("rom.bin");
    CutShortInPlace(work);
    const std::string torn = work.Read("rom.bin");
    ASSERT_TRUE(torn != original) << "the patch was not cut short after its first write";
    ASSERT_EQ(work.Journals().size(), 1U);
    const std::string rom = work.Path("rom.bin").string();
    const std::string told = "korvane-cli: cannot read '" + rom +
                             "': a patch of it was cut short, and its bytes may be torn: "
                             "korvane-cli patch '" +
                             rom + "' --recover puts its old bytes back\n";
    const CliRun decode = work.Shell("{cli} decode --binary {dir}/rom.bin --length 4");
    EXPECT_EQ(decode.err, told);
    EXPECT_EQ(decode.status, 2);
    const CliRun find = work.Shell("{cli} find --binary {dir}/rom.bin nop");
    EXPECT_EQ(find.err, told);
    EXPECT_EQ(find.status, 2);
    EXPECT_TRUE(work.Read("rom.bin") == torn) << "a reader changed the file";

    const CliRun recover = work.Shell("{cli} patch {dir}/rom.bin --recover");
    EXPECT_EQ(recover.out, "");
    EXPECT_EQ(recover.err,
              "korvane-cli: a patch of '" + rom + "' was cut short: its old bytes are put back\n");
    EXPECT_EQ(recover.status, 0);
    EXPECT_TRUE(work.Read("rom.bin") == original);
    EXPECT_EQ(work.Journals(), std::vector<std::string>{});
    const CliRun again = work.Shell("{cli} patch {dir}/rom.bin --recover");
    EXPECT_EQ(again.out, "no patch of '" + rom + "' was cut short\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(work.Shell("{cli} decode --binary {dir}/rom.bin --length 4").status, 0);
}

TEST(CutShortPatch, JournalTheFileNoLongerMatchesIsNotApplied) {
    if (!tracer::Available()) {
        GTEST_SKIP() << "system calls cannot be traced here";
    }
    Workspace work;
    CutShortInPlace(work);
    ASSERT_EQ(work.Journals().size(), 1U);
    // Someone else's bytes where the hook goes: neither the old ones nor the patch's.
    work.Shell("printf '\\377\\377' | dd of={dir}/rom.bin bs=1 seek=17 conv=notrunc 2>/dev/null");
    const std::string edited = work.Read("rom.bin");
    const CliRun run = work.Shell("{cli} patch {dir}/rom.bin --base 0 {dir}/other.s");
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("a patch of it was cut short, and its old bytes cannot be put back "
                           "(the file has changed since); they are kept in"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(work.Read("rom.bin") == edited);
    EXPECT_EQ(work.Journals().size(), 1U) << "the journal is the only copy of the old bytes";
}

// Where the journal cannot be kept, nothing is written in place.
TEST(CutShortPatch, NoJournalNoWriteInPlace) {
    Workspace work;
    const std::string original = work.Read("rom.bin");
    const CliRun run = work.Shell(
        ": > {dir}/state-file; XDG_STATE_HOME={dir}/state-file "
        "{cli} patch {dir}/rom.bin --base 0 --in-place {dir}/hook.s");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvane-cli: cannot write '" + work.Path("rom.bin").string() +
                           "': its undo journal cannot be written: Not a directory\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(work.Read("rom.bin") == original);
}

// ---- What the user does with files, and what stands where

// The workspace's image is rom.bin, 1 MiB; hook.s writes A1A2A3A4 at 0x10 (and a routine at the
// end), other.s writes C1C2C3C4 at 0x40. "{at16}" in out stands for the four bytes at 0x10.
class FileTable : public testing::TestWithParam<ShellCase> {};

TEST_P(FileTable, DoesWhatItSaysOrNothing) {
    const ShellCase& c = GetParam();
    Workspace work;
    const CliRun run = work.Shell(c.commandLine);
    const std::string replace = WithPlaceholders("{dir}", {{"{dir}", work.Folder()}});
    std::string out = c.out;
    std::string err = c.err;
    for (std::string* text : {&out, &err}) {
        for (auto at = text->find("{dir}"); at != std::string::npos; at = text->find("{dir}")) {
            text->replace(at, 5, replace);
        }
    }
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, c.status);
}

// The bytes at 0x10 and at 0x40 of a file, in hex.
#define AT16(file) "od -An -tx1 -j16 -N4 " file " | tr -d ' '; "
#define AT64(file) "od -An -tx1 -j64 -N4 " file " | tr -d ' '; "
#define PATCH(rom, source) "{cli} patch " rom " --base 0 {dir}/" source " > /dev/null"

// clang-format off
const ShellCase kFileCases[] = {
    // Every name of a file with hard links sees the patch: it is written in place.
    {"HardLinkedImageIsPatchedUnderEveryName",
     "ln {dir}/rom.bin {dir}/same.bin; " PATCH("{dir}/rom.bin", "hook.s") "; " AT16("{dir}/same.bin")
     "stat -c %h {dir}/same.bin; ls {state}/korvane",
     "a1a2a3a4\n2\n", "", 0},
    {"HardLinkedOutputIsWrittenUnderEveryName",
     "printf 'old' > {dir}/out.bin; ln {dir}/out.bin {dir}/same.bin; "
     "printf 'nop\\n' > {dir}/n.s; {cli} asm --format binary -o {dir}/out.bin {dir}/n.s; "
     "od -An -tx1 {dir}/same.bin",
     " 00 09\n", "", 0},
    {"HardLinkedIpsIsWrittenUnderEveryName",
     "printf 'old' > {dir}/p.ips; ln {dir}/p.ips {dir}/same.ips; "
     "{cli} patch {dir}/rom.bin --base 0 --ips {dir}/p.ips {dir}/other.s > /dev/null; "
     "head -c 5 {dir}/same.ips; echo",
     "PATCH\n", "", 0},
    // A private image's backup is as private; a new output gets what any new file gets.
    {"BackupKeepsTheImageMode",
     "umask 022; chmod 600 {dir}/rom.bin; " "{cli} patch {dir}/rom.bin --base 0 --backup {dir}/hook.s > /dev/null; "
     "stat -c %a {dir}/rom.bin {dir}/rom.bin.orig",
     "600\n600\n", "", 0},
    {"NewOutputsGetTheUsersMode",
     "umask 027; printf 'nop\\n' > {dir}/n.s; {cli} asm --format binary -o {dir}/n.bin {dir}/n.s; "
     "{cli} patch {dir}/rom.bin --base 0 --ips {dir}/p.ips {dir}/hook.s > /dev/null; "
     "stat -c %a {dir}/n.bin {dir}/p.ips",
     "640\n640\n", "", 0},
    // An output that is one of the inputs is refused before anything is written.
    {"AsmOutputOverItsSourceRefused",
     "printf 'nop\\n' > {dir}/n.s; ln -s n.s {dir}/link.s; "
     "{cli} asm --format binary -o {dir}/n.s {dir}/n.s; echo $?; "
     "{cli} asm --format binary -o {dir}/link.s {dir}/n.s; echo $?; cat {dir}/n.s",
     "2\n2\nnop\n",
     "korvane-cli: -o '{dir}/n.s' is one of the sources; see 'korvane-cli asm --help'\n"
     "korvane-cli: -o '{dir}/link.s' is one of the sources; see 'korvane-cli asm --help'\n", 0},
    {"IpsOverItsSourceRefused",
     "cp {dir}/hook.s {dir}/keep.s; {cli} patch {dir}/rom.bin --base 0 --ips {dir}/hook.s {dir}/hook.s; "
     "echo $?; cmp {dir}/hook.s {dir}/keep.s && echo same",
     "2\nsame\n",
     "korvane-cli: --ips '{dir}/hook.s' is one of the sources; see 'korvane-cli patch --help'\n", 0},
    // A folder that is not there is not made: a typo in a path makes no folders.
    {"MissingFolderIsNotMade",
     "printf 'nop\\n' > {dir}/n.s; {cli} asm --format binary -o {dir}/no/n.bin {dir}/n.s; echo $?; "
     "{cli} patch {dir}/rom.bin --base 0 --ips {dir}/no/p.ips {dir}/hook.s; echo $?; "
     "test -e {dir}/no || echo none",
     "2\n2\nnone\n",
     "korvane-cli: cannot write '{dir}/no/n.bin': No such file or directory\n"
     "korvane-cli: cannot write '{dir}/no/p.ips': No such file or directory\n", 0},
    // The null device takes what is written and keeps nothing, as for every Unix tool.
    {"NullDeviceTakesTheOutput",
     "printf 'nop\\n' > {dir}/n.s; {cli} asm --format binary -o /dev/null {dir}/n.s && "
     "{cli} patch {dir}/rom.bin --base 0 --ips /dev/null {dir}/hook.s > /dev/null && "
     "test -c /dev/null && echo kept",
     "kept\n", "", 0},
    // A shorter output over a longer file in a folder where nothing may be made: written in
    // place, and cut to its new length.
    {"ShorterOutputInAReadOnlyFolderIsCut",
     "printf 'nop\\n' > {dir}/n.s; head -c 100 {dir}/rom.bin > {dir}/n.bin; chmod a-w {dir}; "
     "if [ \"$(id -u)\" = 0 ]; then setpriv --bounding-set=-dac_override,-dac_read_search,-fowner "
     "{cli} asm --format binary -o {dir}/n.bin {dir}/n.s; else {cli} asm --format binary -o "
     "{dir}/n.bin {dir}/n.s; fi; s=$?; chmod u+w {dir}; od -An -tx1 {dir}/n.bin; exit $s",
     " 00 09\n", "", 0},
    // What an output cut short left beside it is tidied by the next write of the output; a
    // name that only resembles ours (a process number with a leading 0) is never removed.
    {"OutputLeftoversAreTidied",
     "printf 'nop\\n' > {dir}/n.s; : > {dir}/n.bin.korvane-saving.999999.Ab3xYz; "
     ": > {dir}/n.bin.korvane-saving.0999999.Ab3xYz; touch -d '-2 minutes' {dir}/*korvane-saving*; "
     "{cli} asm --format binary -o {dir}/n.bin {dir}/n.s; ls {dir} | grep n.bin",
     "n.bin\nn.bin.korvane-saving.0999999.Ab3xYz\n", "", 0},
    // A backup cut short and made again later: what the first left is tidied by the runs
    // that come later, whether they keep a backup or not.
    {"BackupLeftoversAreTidied",
     "cp {dir}/rom.bin {dir}/rom.bin.orig.korvane-saving.999999.Ab3xYz; "
     "cp {dir}/rom.bin {dir}/rom.bin.orig.korvane-saving.0999999.Ab3xYz; "
     "{cli} patch {dir}/rom.bin --base 0 --backup {dir}/hook.s > /dev/null; "
     "ls {dir} | grep -c korvane-saving; touch -d '-2 minutes' {dir}/*korvane-saving*; "
     "{cli} patch {dir}/rom.bin --base 0 --backup {dir}/other.s > /dev/null; ls {dir}",
     "2\nerr.txt\ngrow.s\nhook.s\nother.s\nout.txt\nrom.bin\nrom.bin.orig\n"
     "rom.bin.orig.korvane-saving.0999999.Ab3xYz\nrun.sh\n", "", 0},
    {"BackupLeftoversAreTidiedWithoutBackup",
     "cp {dir}/rom.bin {dir}/rom.bin.orig.korvane-saving.999999.Ab3xYz; "
     "touch -d '-2 minutes' {dir}/*korvane-saving*; "
     "{cli} patch {dir}/rom.bin --base 0 {dir}/hook.s > /dev/null; ls {dir}",
     "err.txt\ngrow.s\nhook.s\nother.s\nout.txt\nrom.bin\nrun.sh\n", "", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, FileTable, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<ShellCase>& row) {
                             return std::string(row.param.name);
                         });

// ---- Another run, another program

// Runs the patch with the program paused just before its first rename, while meanwhile runs:
// where it replaces the file, the new one is about to take the old one's place; where it
// writes in place, the journal is about to take its name, and the image's bytes come next.
struct PausedRun {
    CliRun run;
    bool paused = false;
};

PausedRun RunPausedAtTheSwitch(const Workspace& work, const std::string& command,
                               const std::function<void()>& meanwhile) {
    PausedRun paused;
    const tracer::TracedRun traced = tracer::Run(
        work.Command(command), work.Folder().string(), [&](const tracer::TracedCall& call) {
            if (call.kind == tracer::CallKind::Rename && !paused.paused) {
                paused.paused = true;
                meanwhile();
            }
            return tracer::Action::Go;
        });
    paused.run.out = work.Read("out.txt");
    paused.run.err = work.Read("err.txt");
    paused.run.status = traced.status;
    return paused;
}

// A second patch started while the first is about to switch files: it waits for the first and
// sees its bytes, so that both land (or, where one's .expect no longer holds, it is refused).
TEST(TwoPatchesAtOnce, BothLandInTurn) {
    if (!tracer::Available()) {
        GTEST_SKIP() << "system calls cannot be traced here";
    }
    for (const char* options : {"", "--in-place"}) {
        SCOPED_TRACE(options);
        Workspace work;
        pid_t second = -1;
        const std::string other = work.Command("exec {cli} patch {dir}/rom.bin --base 0 " +
                                               std::string(options) + " {dir}/other.s > /dev/null");
        const PausedRun first = RunPausedAtTheSwitch(
            work, "{cli} patch {dir}/rom.bin --base 0 " + std::string(options) + " {dir}/hook.s",
            [&] {
                second = fork();
                if (second == 0) {
                    execl("/bin/bash", "bash", "-c", other.c_str(), static_cast<char*>(nullptr));
                    _exit(127);
                }
                usleep(300000);
            });
        int status = 0;
        waitpid(second, &status, 0);
        ASSERT_TRUE(first.paused);
        EXPECT_EQ(first.run.status, 0) << first.run.err;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string now = work.Read("rom.bin");
        EXPECT_EQ(now.substr(0x10, 4), "\xA1\xA2\xA3\xA4") << "the first patch is lost";
        EXPECT_EQ(now.substr(0x40, 4), "\xC1\xC2\xC3\xC4") << "the second patch is lost";
    }
}

// Pairs of patches started together, without a pause: never do both say they were written with
// one of them missing.
TEST(TwoPatchesAtOnce, NeverLoseOneWhileBothSucceed) {
    Workspace work;
    const CliRun run = work.Shell(
        "for i in $(seq 100); do cp {dir}/rom.bin {dir}/r.bin; "
        "{cli} patch {dir}/r.bin --base 0 {dir}/hook.s > /dev/null 2>&1 & a=$!; "
        "{cli} patch {dir}/r.bin --base 0 {dir}/other.s > /dev/null 2>&1 & b=$!; "
        "wait $a; sa=$?; wait $b; sb=$?; "
        "h=$(od -An -tx1 -j16 -N4 {dir}/r.bin | tr -d ' '); "
        "o=$(od -An -tx1 -j64 -N4 {dir}/r.bin | tr -d ' '); "
        "if [ $sa = 0 ] && [ $h != a1a2a3a4 ] || [ $sb = 0 ] && [ $o != c1c2c3c4 ]; then "
        "echo \"lost in pair $i: $sa $sb $h $o\"; fi; done");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
}

// Another program that writes into the image while a patch is under way: its bytes stay, or
// the patch is refused; never is the edit lost while the patch says it was written.
TEST(EditDuringAPatch, IsKeptOrThePatchRefused) {
    if (!tracer::Available()) {
        GTEST_SKIP() << "system calls cannot be traced here";
    }
    for (const char* options : {"", "--in-place"}) {
        SCOPED_TRACE(options);
        Workspace work;
        const std::string original = work.Read("rom.bin");
        const PausedRun patch = RunPausedAtTheSwitch(
            work, "{cli} patch {dir}/rom.bin --base 0 " + std::string(options) + " {dir}/hook.s",
            [&] {
                // An editor's four bytes, written in place at 0x100.
                std::fstream file(work.Path("rom.bin"),
                                  std::ios::binary | std::ios::in | std::ios::out);
                file.seekp(0x100);
                file.write("\xEE\xEE\xEE\xEE", 4);
            });
        ASSERT_TRUE(patch.paused);
        const std::string now = work.Read("rom.bin");
        EXPECT_EQ(now.substr(0x100, 4), "\xEE\xEE\xEE\xEE") << "the edit is lost";
        if (patch.run.status == 0) {
            EXPECT_EQ(now.substr(0x10, 4), "\xA1\xA2\xA3\xA4");
        } else {
            EXPECT_EQ(patch.run.status, 2);
            EXPECT_EQ(now.substr(0x10, 4), original.substr(0x10, 4));
            EXPECT_NE(patch.run.err.find("it changed while it was written"), std::string::npos)
                << patch.run.err;
        }
    }
}

// ---- A full disk

// An image on a small file system with no room for its growth, nor for a copy of it: the patch
// is refused and the image is as it was, its size too, whichever way it is written.
TEST(FullDisk, LeavesTheImageAsItWas) {
    Workspace work;
    if (work.Shell("unshare -rm true").status != 0) {
        GTEST_SKIP() << "no mount namespace for a small file system here";
    }
    // 1 MiB of image and 200 KiB of growth on a file system of 1100 KiB.
    work.Write("g.s", ".at 0x10\n.long 0xA1A2A3A4\n.at 0x132000\n.long 0xE1E2E3E4\n");
    const CliRun run = work.Shell(
        "mkdir {dir}/small; unshare -rm bash -c '"
        "mount -t tmpfs -o size=1100k tmpfs {dir}/small || exit 99; "
        "cp {dir}/rom.bin {dir}/small/rom.bin; "
        "{cli} patch {dir}/small/rom.bin --base 0 --grow {dir}/g.s; echo $?; "
        "cmp {dir}/rom.bin {dir}/small/rom.bin && echo same; ls {dir}/small; "
        "chmod a-w {dir}/small; " +
        AsUser("{cli} patch {dir}/small/rom.bin --base 0 --grow {dir}/g.s") +
        "; echo $?; cmp {dir}/rom.bin {dir}/small/rom.bin && echo same; ls {dir}/small'");
    EXPECT_EQ(run.out, "2\nsame\nrom.bin\n2\nsame\nrom.bin\n");
    EXPECT_EQ(run.err, "korvane-cli: cannot write '" + (work.Folder() / "small/rom.bin").string() +
                           "': No space left on device\n"
                           "korvane-cli: cannot write '" +
                           (work.Folder() / "small/rom.bin").string() +
                           "': No space left on device\n");
    EXPECT_EQ(work.Journals(), std::vector<std::string>{});
}

// ---- Killed at random moments

struct RandomKillCase {
    const char* name;
    std::size_t imageBytes;
    bool readOnlyFolder;  // written in place, so that a kill may tear it until the next patch
    int rounds;
};

void PrintTo(const RandomKillCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledAtRandomMoments : public testing::TestWithParam<RandomKillCase> {};

// Patches one after another, each of a value of its own at the start and at the end of the
// image, killed at a random moment: after the next patch's dry run, the image holds one value
// at both ends (the original's, or one patch's) and the original bytes between them.
TEST_P(KilledAtRandomMoments, LeaveTheOldFileOrTheNewOneWhole) {
    const RandomKillCase& c = GetParam();
    Workspace work(0);
    const std::string original(c.imageBytes, '\x11');
    work.Write("rom.bin", original);
    const std::string last = std::to_string(c.imageBytes - 4);
    for (const char* name : {"a", "b"}) {
        const std::string value = *name == 'a' ? "0xAAAAAAAA" : "0xBBBBBBBB";
        work.Write(std::string(name) + ".s",
                   ".at 0\n.long " + value + "\n.at " + last + "\n.long " + value + "\n");
    }
    const std::string patchA = "{cli} patch {dir}/rom.bin --base 0 {dir}/a.s";
    const std::string patchB = "{cli} patch {dir}/rom.bin --base 0 {dir}/b.s";
    const std::string loop =
        work.Command("while :; do " + (c.readOnlyFolder ? AsUser(patchA) : patchA) + "; " +
                     (c.readOnlyFolder ? AsUser(patchB) : patchB) + "; done > /dev/null 2>&1");
    std::mt19937 random(12345);
    // Long enough for a whole patch of the image, so that kills fall at every step of one.
    std::uniform_int_distribution<int> pause(0, c.imageBytes > (64 << 20)  ? 1200000
                                                : c.imageBytes > (8 << 20) ? 400000
                                                                           : 60000);
    // KORVANE_KILL_ROUNDS=N runs N rounds of every case instead, for a longer trial by hand.
    const char* asked = std::getenv("KORVANE_KILL_ROUNDS");
    const int rounds = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : c.rounds;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (c.readOnlyFolder) {
            fs::permissions(work.Folder(), fs::perms::owner_write, fs::perm_options::remove);
        }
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
        fs::permissions(work.Folder(), fs::perms::owner_write, fs::perm_options::add);
        const CliRun next = work.Shell(patchA + " --dry-run");
        ASSERT_EQ(next.status, 0) << next.err;
        const std::string now = work.Read("rom.bin");
        ASSERT_EQ(now.size(), c.imageBytes);
        const std::string head = now.substr(0, 4);
        ASSERT_TRUE(head == "\x11\x11\x11\x11" || head == "\xAA\xAA\xAA\xAA" ||
                    head == "\xBB\xBB\xBB\xBB");
        ASSERT_EQ(now.substr(c.imageBytes - 4), head) << "torn";
        ASSERT_EQ(now.substr(4, c.imageBytes - 8).find_first_not_of('\x11'), std::string::npos);
    }
}

// clang-format off
const RandomKillCase kRandomKillCases[] = {
    {"Replaced1MiB", 1 << 20, false, 60},
    {"Replaced4MiB", 4 << 20, false, 30},
    {"InPlace1MiB", 1 << 20, true, 60},
    {"Replaced64MiB", 64 << 20, false, 15},
    {"InPlace64MiB", 64 << 20, true, 15},
    {"Replaced256MiB", 256 << 20, false, 4},
    {"InPlace256MiB", 256 << 20, true, 4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Patch, KilledAtRandomMoments, testing::ValuesIn(kRandomKillCases),
                         [](const testing::TestParamInfo<RandomKillCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
