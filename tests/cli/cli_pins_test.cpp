// korvane-cli's behaviours that users rely on, each through the real program: input that ends
// without a line break or crosses the reader's blocks, a terminal answered line by line, outputs
// that cannot be written, the edges of a binary file, the number forms the help promises, find's
// loads in delay slots and its register and immediate patterns at their edges, patch at the
// ends of the file and of IPS offsets and with a backup there already, and the listing beside
// objdump's at the ends of the address space.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "gnu_tools.h"

namespace {

using namespace gnu_tools;
using namespace cli_process;

// Runs bash command lines in a scratch folder, where "{cli}" is the program, "{code}" the test
// file and "{dir}" the folder; standard input is /dev/null unless the line says otherwise.
class Shell {
public:
    Shell() : scratch_("cli-pins") { std::ofstream(Code(), std::ios::binary) << kCode; }

    fs::path Dir() const { return scratch_.Path(); }
    fs::path Code() const { return Dir() / "code.bin"; }

    std::string WithPaths(const std::string& text) const {
        return WithPlaceholders(text, {{"{code}", Code()}, {"{dir}", Dir()}});
    }

    CliRun operator()(const std::string& commandLine) const {
        return RunBashScript(WithPaths(commandLine), Dir());
    }

private:
    ScratchDir scratch_;
};

class CliPins : public testing::TestWithParam<ShellCase> {};

TEST_P(CliPins, PrintsAndExitsAsExpected) {
    const ShellCase& c = GetParam();
    const Shell shell;
    const CliRun run = shell(c.commandLine);
    EXPECT_EQ(run.out, shell.WithPaths(c.out));
    EXPECT_EQ(run.err, shell.WithPaths(c.err));
    EXPECT_EQ(run.status, c.status);
}

// clang-format off
const ShellCase kCases[] = {
    // The last line counts though no line break ends it: from a pipe, a file, the arguments.
    {"LastLineFromPipe", "printf 'nop\\nrts' | {cli} encode", "0009\n000B\n", "", 0},
    {"LastLineFromFile", "printf 'nop\\nrts' > {dir}/in.s; {cli} encode < {dir}/in.s",
     "0009\n000B\n", "", 0},
    {"LastLineFromDash", "printf 'rts' | {cli} encode nop -", "0009\n000B\n", "", 0},
    {"LastLineOfArguments", "{cli} encode nop rts", "0009\n000B\n", "", 0},
    {"LastWordFromPipe", "printf '0009\\n000b' | {cli} decode | cut -f2", "0009\n000B\n", "", 0},
    {"LastWordFromFile", "printf '0009\\n000b' > {dir}/in.txt; {cli} decode < {dir}/in.txt | cut -f2",
     "0009\n000B\n", "", 0},
    // Blank lines before a refused one are counted in its line number.
    {"LineNumberAfterLeadingBlanks", "printf '\\nnop\\nmvo\\n' | {cli} encode",
     "0009\n----\n", "korvane-cli: line 3: unknown instruction 'mvo'\n", 1},
    {"LineNumberAfterLeadingBlanksDecode", "printf '\\n\\n0009\\nzz\\n' | {cli} decode | cut -f2",
     "0009\n----\n", "korvane-cli: line 4: 'zz' is not a 16-bit hex word\n", 0},
    // Lines of blanks and tabs alone are blank lines.
    {"BlanksAndTabsEncode", "printf ' \\t\\nnop\\n\\t \\t\\n  \\nrts\\n' | {cli} encode",
     "0009\n000B\n", "", 0},
    {"BlanksAndTabsDecode", "printf ' \\t\\n0009\\n\\t \\t\\n  \\n000b\\n' | {cli} decode | cut -f2",
     "0009\n000B\n", "", 0},
    {"BlanksAndTabsArguments", "{cli} encode ' ' nop $'\\t' rts", "0009\n000B\n", "", 0},
    // An output that cannot be written ends the run with status 2, for a pipe closed early as
    // for a full device; bash reports the program's status after the pipe.
    {"ClosedPipeEncode",
     "trap '' PIPE; yes nop 2>/dev/null | timeout 20 {cli} encode | exec true; echo ${PIPESTATUS[1]}",
     "2\n", "korvane-cli: cannot write standard output: Broken pipe\n", 0},
    {"ClosedPipeDecode",
     "trap '' PIPE; timeout 20 {cli} decode --binary /dev/zero --length 0xFFFFFFF0 | exec true; "
     "echo ${PIPESTATUS[0]}",
     "2\n", "korvane-cli: cannot write standard output: Broken pipe\n", 0},
    {"FullDeviceDecode", "{cli} decode 0009 > /dev/full; echo $?",
     "2\n", "korvane-cli: cannot write standard output: No space left on device\n", 0},
    // A length that ends exactly at the end of the file lists the last word.
    {"LengthToTheEnd", "{cli} decode --binary {code} --offset 2 --length 4 | cut -f2",
     "0009\nFFFF\n", "", 0},
    {"WholeLengthFromStart", "{cli} decode --binary {code} --length 6 | cut -f2",
     "8D80\n0009\nFFFF\n", "", 0},
    {"LengthToTheEndOfAPipe", "cat {code} | {cli} decode --binary - --offset 4 --length 2 | cut -f2",
     "FFFF\n", "", 0},
    {"LengthOnePastTheEnd", "{cli} decode --binary {code} --offset 4 --length 4",
     "", "korvane-cli: --length 4 runs past the end of '{code}': 2 bytes follow offset 4\n", 2},
    // The number forms the help promises, in either case, wherever a number is read.
    {"ImmediateForms", "{cli} encode 'mov #7Fh,r1' 'MOV #7FH,R1' 'mov #0x7f,r1' 'mov #0X7F,r1' "
     "'mov #$7f,r1' 'mov #127,r1'",
     "E17F\nE17F\nE17F\nE17F\nE17F\nE17F\n", "", 0},
    {"TargetForms", "{cli} encode --pc 0x06004000 'bra 6004010h' 'BRA 6004012H' 'bra 0X6004014' "
     "'bra $6004016'",
     "A006\nA006\nA006\nA006\n", "", 0},
    {"CodeWordForms", "{cli} decode 8D80h 8d80H 0X8D80 0x8d80 '$8D80' 0x9 | cut -f2",
     "8D80\n8D80\n8D80\n8D80\n8D80\n0009\n", "", 0},
    {"AddressForms", "for pc in 6004000h 6004000H 0X6004000 '$6004000' 100679680; do "
     "{cli} encode --listing --pc \"$pc\" nop; done",
     "06004000:\t0009\tnop\n06004000:\t0009\tnop\n06004000:\t0009\tnop\n06004000:\t0009\tnop\n"
     "06004000:\t0009\tnop\n", "", 0},
    {"BinaryOptionForms", "{cli} decode --binary {code} --offset 2H --length 0X2 --base 6004000h",
     "06004002:\t0009\tnop\n", "", 0},
    // A blank inside a word or a number splits it: refused, never joined.
    {"BlankInsideWordOrNumber", "{cli} encode 'mov r 1,r2' 'add #1 0,r3' 'm ov r1,r2' 'mov #0x 7f,r1'",
     "----\n----\n----\n----\n",
     "korvane-cli: line 1: a comma is missing between 'r' and '1', or a blank splits a word or number\n"
     "korvane-cli: line 2: a comma is missing between '#1' and '0', or a blank splits a word or number\n"
     "korvane-cli: line 3: unknown instruction 'm'\n"
     "korvane-cli: line 4: a comma is missing between '#0x' and '7f', or a blank splits a word or number\n",
     1},
    // A flag takes no value.
    {"FlagGivenAValue", "{cli} encode --listing=no nop",
     "", "korvane-cli: option '--listing' takes no value; see 'korvane-cli encode --help'\n", 2},
    {"FlagGivenAnEmptyValue", "{cli} encode --listing= nop",
     "", "korvane-cli: option '--listing' takes no value; see 'korvane-cli encode --help'\n", 2},
    // A line of blanks of any kind, a form feed or a vertical tab among them, is a blank line.
    {"FormFeedLineDecode", "printf '\\f\\n8D80\\n\\v\\n \\f\\t\\n0009\\n' | {cli} decode",
     "06004000:\t8D80\tbt.s 0x6003f04\n06004002:\t0009\tnop\t! in the delay slot of bt.s\n", "", 0},
    // find --loads: a load in the delay slot of bra or bsr counts from the target + 2. The image:
    // bra 0x06004010 with mov.l @(8,pc),r1 in its slot, bsr 0x06004010 with mov.w @(6,pc),r2,
    // then data where the mov.l would read if counted from itself (0x0600400C), where the loads
    // would read if counted from the target + 4 (0x0600401C, 0x0600401A), and 0x12345678 at
    // 0x06004018, where they read.
    {"FindLoadsInTheSlotOfBraAndBsr",
     "printf '\\xa0\\x06\\xd1\\x02\\xb0\\x04\\x92\\x03\\x00\\x09\\x00\\x09\\xaa\\xaa\\xaa\\xaa"
     "\\x00\\x09\\x00\\x09\\xcc\\xcc\\xdd\\xdd\\x12\\x34\\x56\\x78\\xbb\\xbb\\xbb\\xbb' > {dir}/slot.bin; "
     "for v in 0x12345678 0x1234 0xBBBBBBBB 0x5678 0xAAAAAAAA; do "
     "{cli} find --binary {dir}/slot.bin --base 0x06004000 --loads $v | cut -f1-2; "
     "echo \"$v: ${PIPESTATUS[0]}\"; done",
     "at 0x06004002, offset 0x2:\n06004002:\tD102\n0x12345678: 0\n"
     "at 0x06004006, offset 0x6:\n06004006:\t9203\n0x1234: 0\n"
     "0xBBBBBBBB: 1\n0x5678: 1\n0xAAAAAAAA: 1\n",
     "korvane-cli: no match in '{dir}/slot.bin'\nkorvane-cli: no match in '{dir}/slot.bin'\n"
     "korvane-cli: no match in '{dir}/slot.bin'\n", 0},
    // find: "r?" stands for a form's fixed r0 too; mov's lowest immediate is a pattern, one
    // below it none. The image: cmp/eq #5,r0; mov.b @(16,gbr),r0; mov #-128,r3; nop.
    {"FindAnyRegisterAsTheFixedR0OfCmpEq",
     "printf '\\x88\\x05\\xc4\\x10\\xe3\\x80\\x00\\x09' > {dir}/r0.bin; "
     "{cli} find --binary {dir}/r0.bin --base 0x06004000 'cmp/eq #*,r?'",
     "at 0x06004000, offset 0x0:\n06004000:\t8805\tcmp/eq #5,r0\n", "", 0},
    {"FindAnyRegisterAsTheFixedR0OfGbrLoad",
     "printf '\\x88\\x05\\xc4\\x10\\xe3\\x80\\x00\\x09' > {dir}/r0.bin; "
     "{cli} find --binary {dir}/r0.bin --base 0x06004000 'mov.b @(*,gbr),r?'",
     "at 0x06004002, offset 0x2:\n06004002:\tC410\tmov.b @(16,gbr),r0\n", "", 0},
    {"FindLowestImmediate",
     "printf '\\x88\\x05\\xc4\\x10\\xe3\\x80\\x00\\x09' > {dir}/r0.bin; "
     "{cli} find --binary {dir}/r0.bin --base 0x06004000 'mov #-128,r?'",
     "at 0x06004004, offset 0x4:\n06004004:\tE380\tmov #-128,r3\n", "", 0},
    {"FindBelowTheLowestImmediate",
     "printf '\\x88\\x05\\xc4\\x10\\xe3\\x80\\x00\\x09' > {dir}/r0.bin; "
     "{cli} find --binary {dir}/r0.bin --base 0x06004000 'mov #-129,r?'",
     "", "korvane-cli: no form of mov takes the operands of 'mov #-129,r?'; see 'korvane-cli find "
     "--help'\n", 2},
    // patch --ips: a change that ends at 0xFFFFFF, the last offset IPS names, is written.
    {"IpsChangeEndingAtTheLastOffset",
     "truncate -s 16M {dir}/rom.bin; printf '.at 0xFFFFFE\\n.word 0x1234\\n' > {dir}/h.s; "
     "{cli} patch {dir}/rom.bin --base 0 --ips {dir}/out.ips {dir}/h.s && od -An -tx1 -v {dir}/out.ips",
     "00FFFFFE:\t0000\t1234\t.word 0x1234\n"
     " 50 41 54 43 48 ff ff fe 00 02 12 34 45 4f 46\n", "", 0},
    {"IpsChangeOfTheLastOffset",
     "truncate -s 16M {dir}/rom.bin; printf '.at 0xFFFFFF\\n.byte 0x12\\n' > {dir}/h.s; "
     "{cli} patch {dir}/rom.bin --base 0 --ips {dir}/out.ips {dir}/h.s > /dev/null && "
     "od -An -tx1 -v {dir}/out.ips",
     " 50 41 54 43 48 ff ff ff 00 01 12 45 4f 46\n", "", 0},
    // patch: bytes expected up to the file's last byte are checked and taken, from .expect and
    // from --expect.
    {"ExpectEndingAtTheLastByte",
     "printf '\\x11\\x22\\x33\\x44' > {dir}/rom.bin; "
     "printf '.expect 0x06000002, \"3344\"\\n.at 0x06000000\\n.byte 0xAA\\n' > {dir}/x.s; "
     "{cli} patch {dir}/rom.bin --base 0x06000000 {dir}/x.s && od -An -tx1 {dir}/rom.bin",
     "06000000:\t11\tAA\t.byte 0xAA\n aa 22 33 44\n", "", 0},
    {"ExpectOptionEndingAtTheLastByte",
     "printf '\\x11\\x22\\x33\\x44' > {dir}/rom.bin; printf '.at 0x06000000\\n.byte 0xAA\\n' > {dir}/x.s; "
     "{cli} patch {dir}/rom.bin --base 0x06000000 --expect 0x06000003=44 {dir}/x.s && "
     "od -An -tx1 {dir}/rom.bin",
     "06000000:\t11\tAA\t.byte 0xAA\n aa 22 33 44\n", "", 0},
    {"ExpectOnePastTheLastByte",
     "printf '\\x11\\x22\\x33\\x44' > {dir}/rom.bin; "
     "printf '.expect 0x06000003, \"4455\"\\n.at 0x06000000\\n.byte 0xAA\\n' > {dir}/x.s; "
     "{cli} patch {dir}/rom.bin --base 0x06000000 {dir}/x.s; s=$?; od -An -tx1 {dir}/rom.bin; exit $s",
     " 11 22 33 44\n",
     "{dir}/x.s:1: expected 44 55 at 0x06000003, past the end of '{dir}/rom.bin' (4 bytes)\n", 1},
    // patch --backup keeps a ROM.orig that is there already, an empty one too, as it is, patch
    // after patch; the ROM is patched each time.
    {"BackupKeepsAnEmptyOriginal",
     "printf '\\x11\\x22\\x33\\x44' > {dir}/rom.bin; : > {dir}/rom.bin.orig; "
     "printf '.at 0x06000000\\n.byte 0xAA\\n' > {dir}/a.s; printf '.at 0x06000001\\n.byte 0xBB\\n' > {dir}/b.s; "
     "{cli} patch {dir}/rom.bin --base 0x06000000 --backup {dir}/a.s > /dev/null && wc -c < {dir}/rom.bin.orig && "
     "{cli} patch {dir}/rom.bin --base 0x06000000 --backup {dir}/b.s > /dev/null && wc -c < {dir}/rom.bin.orig && "
     "od -An -tx1 {dir}/rom.bin",
     "0\n0\n aa bb 33 44\n", "", 0},
    {"BackupKeepsAnotherOriginal",
     "printf '\\x11\\x22\\x33\\x44' > {dir}/rom.bin; printf 'first' > {dir}/rom.bin.orig; "
     "printf '.at 0x06000000\\n.byte 0xAA\\n' > {dir}/a.s; printf '.at 0x06000001\\n.byte 0xBB\\n' > {dir}/b.s; "
     "{cli} patch {dir}/rom.bin --base 0x06000000 --backup {dir}/a.s > /dev/null && "
     "{cli} patch {dir}/rom.bin --base 0x06000000 --backup {dir}/b.s > /dev/null && "
     "cat {dir}/rom.bin.orig && od -An -tx1 {dir}/rom.bin",
     "first aa bb 33 44\n", "", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Shell, CliPins, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ShellCase>& row) {
                             return std::string(row.param.name);
                         });

// Lines laid across the end of the reader's first 64 KiB block, each after blank lines that fill
// the block: a line cut by it, a line break as its last byte and as the first byte after it, a
// CR LF split by it, a CR alone as its last byte. Each line comes out whole and the refused line
// after it keeps its number; from a file and from a pipe, for encode and for decode.
TEST(CliPinsReader, LinesAcrossTheBlockEndComeOutWhole) {
    constexpr std::size_t kBlock = 64 * 1024;
    struct Layout {
        const char* name;
        std::size_t breakAt;  // where the line's break starts
        const char* lineBreak;
    };
    const Layout layouts[] = {
        {"a line cut by the block's end", kBlock + 4, "\n"},
        {"LF as the block's last byte", kBlock - 1, "\n"},
        {"LF as the first byte after the block", kBlock, "\n"},
        {"CR LF split by the block's end", kBlock - 1, "\r\n"},
        {"CR as the block's last byte", kBlock - 1, "\r"},
    };
    struct Command {
        const char* name;
        const char* line;
        const char* refused;
        const char* out;
        const char* message;
    };
    const Command commands[] = {
        {"encode", "mov #1,r1", "mvo", "E101\n----\n", "unknown instruction 'mvo'"},
        {"decode", "e101", "zz", "E101\n----\n", "'zz' is not a 16-bit hex word"},
    };
    const Shell shell;
    for (const Layout& layout : layouts) {
        for (const Command& command : commands) {
            std::string input;
            std::size_t lines = 0;
            const std::string text = command.line;
            while (layout.breakAt - input.size() - text.size() > 64) {
                input += std::string(63, ' ') + "\n";
                ++lines;
            }
            input.append(layout.breakAt - input.size() - text.size(), ' ');
            input += text + layout.lineBreak + command.refused + "\n";
            lines += 2;
            ASSERT_EQ(input.find(text), layout.breakAt - text.size());
            std::ofstream(shell.Dir() / "in.txt", std::ios::binary) << input;
            const std::string err =
                "korvane-cli: line " + std::to_string(lines) + ": " + command.message + "\n";
            for (const std::string& commandLine :
                 {"{cli} " + std::string(command.name) + " < {dir}/in.txt | cut -f2",
                  "cat {dir}/in.txt | {cli} " + std::string(command.name) + " | cut -f2"}) {
                const CliRun run = shell(commandLine);
                EXPECT_EQ(run.out, command.out) << layout.name << ": " << commandLine;
                EXPECT_EQ(run.err, err) << layout.name << ": " << commandLine;
            }
        }
    }
}

// Reads from the terminal until `expected` has come, for at most ten seconds.
bool AwaitOutput(int terminal, std::string& seen, const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.find(expected) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[256];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// Typed at a terminal, each line is answered before the next one is typed.
TEST(CliPinsReader, TerminalLinesAreAnsweredOneByOne) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string program = Program();
        execl(program.c_str(), program.c_str(), "encode", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    const auto type = [terminal](const std::string& line) {
        return write(terminal, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };
    EXPECT_TRUE(type("nop\n"));
    EXPECT_TRUE(AwaitOutput(terminal, seen, "0009\r\n")) << seen;
    EXPECT_TRUE(type("mvo\n"));
    EXPECT_TRUE(AwaitOutput(terminal, seen, "line 2: unknown instruction 'mvo'")) << seen;
    EXPECT_TRUE(type("rts\n"));
    EXPECT_TRUE(AwaitOutput(terminal, seen, "000B\r\n")) << seen;
    EXPECT_TRUE(type("\x04"));  // end of input
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program did not end at the end of input";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Small images listed beside objdump's listing of them at the bottom and the top of the
// address space: every line's address and text are the same, targets below 0x10 and near
// 0xFFFFFFFF included, and so is the value each PC-relative load reads where the image holds
// it (objdump's "! 12345678", korvane-cli's "! 0x12345678"), outside delay slots, where objdump
// counts from the load's own address as if no branch stood before it.
TEST(CliPinsObjdump, SmallImagesAtTheEndsOfTheAddressSpace) {
    const auto objdump = FindOnPath("sh-elf-objdump");
    if (!objdump) {
        GTEST_SKIP() << "sh-elf-objdump not found on PATH; install binutils-sh-elf";
    }
    // PC-relative loads, MOVA and branches with the smallest and largest displacements, then
    // words of every kind.
    std::vector<std::uint16_t> words{0xD000, 0xD001, 0x9000, 0x9001, 0xC700, 0xC701, 0xA000,
                                     0xAFFF, 0x8B00, 0x89FF, 0x8D7F, 0x8F80, 0xB001, 0xD0FF,
                                     0x90FF, 0xC7FF, 0xA7FF, 0xA800, 0x0009, 0x000B};
    std::uint32_t seed = 2024;
    while (words.size() < 256) {
        seed = seed * 1103515245U + 12345U;
        words.push_back(static_cast<std::uint16_t>(seed >> 16));
    }
    const ScratchDir scratch("cli-pins-objdump");
    const fs::path image = scratch.Path() / "image.bin";
    ASSERT_TRUE(WriteBigEndian(image, words));
    for (const std::uint32_t base : {0x00000000U, 0x00000004U, 0xFFFFFE00U}) {
        const std::string vma = std::to_string(base);
        const fs::path theirs = scratch.Path() / "objdump.txt";
        const fs::path ours = scratch.Path() / "korvane.txt";
        ASSERT_EQ(gnu_tools::Run(Quoted(*objdump) + " -D -b binary -m sh2 -EB --adjust-vma=" + vma +
                                 " " + Quoted(image) + " > " + Quoted(theirs)),
                  0);
        ASSERT_EQ(gnu_tools::Run(ShellQuoted(Program()) + " decode --binary " + Quoted(image) +
                                 " --base " + vma + " > " + Quoted(ours)),
                  0)
            << base;
        const ListingComparison comparison = CompareWithObjdump(ours, theirs);
        EXPECT_EQ(comparison.lines, words.size()) << base;
        EXPECT_EQ(comparison.mismatches, 0) << "base " << base << ":\n" << comparison.failures;
        EXPECT_GT(comparison.remarks, 0U) << base;
    }
}
}  // namespace
