// korvane-cli as a user runs it: each case gives the arguments and standard input, and
// expects standard output, standard error and the exit status exactly.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_process.h"
#include "gnu_tools.h"

namespace {

using namespace gnu_tools;
using namespace cli_process;

// Runs the program under test with a scratch folder of its own. Both ways of running it,
// operator() for a list of arguments and Shell() for a bash line, work in that one folder, so
// files made by one run are still there for the next run of the same runner. A test that needs a
// fresh folder makes a new runner.
class CliRunner {
public:
    // Both files exist before the first run. Each stream is a temporary that is closed, and so
    // flushed, at the end of its own statement; a named stream still open during a run could leave
    // the program reading a short file.
    CliRunner() : scratch_("cli") {
        // kCode holds a zero byte, so it is written as a std::string with its size: all six bytes
        // go out, 8D 80 00 09 FF FF. As a C string it would end after 8D 80.
        std::ofstream(Code(), std::ios::binary) << kCode;
        // The first three bytes, 8D 80 00, make one whole word and a lone byte at offset 2. That
        // is the offset the odd-tail cases expect in their message.
        std::ofstream(OddFile(), std::ios::binary) << kCode.substr(0, 3);
    }

    // The cases name these files as "{code}" and "{odd}", since the scratch folder's path is known
    // only at run time.
    fs::path Code() const { return scratch_.Path() / "code.bin"; }
    fs::path OddFile() const { return scratch_.Path() / "odd.bin"; }

    // "{code}", "{odd}", "{dir}" and "{cli}" in a text stand for the paths of the test files,
    // the scratch folder and the program.
    std::string WithPaths(const std::string& text) const {
        // Used on commands and on expected texts alike, so a message that quotes a path is
        // compared with the same path the program was given. "{cli}" is not in this list because
        // WithPlaceholders fills it in itself.
        return WithPlaceholders(
            text, {{"{code}", Code()}, {"{odd}", OddFile()}, {"{dir}", scratch_.Path()}});
    }

    // A bash command line, its placeholders filled in, with standard input from /dev/null
    // unless it says otherwise.
    CliRun Shell(const std::string& commandLine) {
        // The placeholders are replaced in the script's text before bash reads it, so a path is
        // parsed like anything else typed on the line. operator() differs: there each argument is
        // quoted after the replacement, and the shell changes nothing in it.
        return RunBashScript(WithPaths(commandLine), scratch_.Path());
    }

    // Runs the program with exactly these arguments. The input goes through a file, and the
    // default empty input gives an empty file, so a command that reads standard input meets its
    // end at once and does not wait for a terminal.
    CliRun operator()(const std::vector<std::string>& arguments, const std::string& input = "") {
        const fs::path in = scratch_.Path() / "in.txt";
        // Opening the file for output truncates it, so nothing of an earlier run's input is left
        // behind a shorter new one. Binary mode and the string's own size keep CR, NUL and a
        // missing last line end as the test wrote them.
        std::ofstream(in, std::ios::binary) << input;
        std::string command = ShellQuoted(Program());
        for (const std::string& argument : arguments) {
            // Placeholders first, quotes second: the quotes then enclose the finished path.
            // Quoting also keeps an argument with blanks, tabs or '$' in one piece, as in "mov
            // #1,r0" or "$0009", and keeps an empty argument as an argument.
            command += " " + ShellQuoted(WithPaths(argument));
        }
        return RunRedirected(command + " < " + Quoted(in), scratch_.Path());
    }

private:
    // Built before the constructor's body runs, which already needs its path for the two test
    // files.
    ScratchDir scratch_;
};

// One run by arguments and what it must give. The texts are C strings, so a NUL would end them
// early; cases with a NUL in the input are therefore written as shell cases, where printf makes
// the byte.
struct CliCase {
    const char* name;
    // The arguments after the program's name, one string for each. An empty list is a case too:
    // NoCommand runs the program with nothing after its name.
    std::vector<std::string> arguments;
    // What standard input holds. Cases that give all their lines as arguments leave it empty.
    const char* input;
    // Compared as it stands, with no placeholder filled in, so a path in braces must not be used
    // here.
    const char* out;
    // May hold "{code}", "{odd}" or "{dir}", which the test replaces before it compares.
    const char* err;
    // In these tables 0 means that everything was taken, 1 that a line, word or lone byte was
    // refused while the rest was still listed, and 2 that the options or the file stopped the run.
    int status;
};

// googletest finds this by argument-dependent lookup, so it has to stand in the namespace of
// CliCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

// The body below is shared by the suites Runs and HexDumps. Their prefixes keep the full test
// names apart, which matters because both tables have a case called OddAddress.
class CliTable : public testing::TestWithParam<CliCase> {};

// The expected targets can be worked out by hand. In DecodeWords, 8D80 stands at 0x06004012 and
// its low byte 0x80 is -128 words, or -0x100 bytes, counted from the address + 4: 0x06004016 -
// 0x100 = 0x06003F16. From address 0 the same word gives 4 - 0x100, which wraps to 0xFFFFFF04.
TEST_P(CliTable, PrintsAndExitsAsExpected) {
    const CliCase& c = GetParam();
    // A runner for each case, so no case sees files or input left by another.
    CliRunner cli;
    const CliRun run = cli(c.arguments, c.input);
    // EXPECT and not ASSERT in all three checks: when the output differs, the message and the exit
    // status are still reported, and they often tell why.
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, cli.WithPaths(c.err));
    EXPECT_EQ(run.status, c.status);
}

// clang-format off
const CliCase kCases[] = {
    {"EncodeArguments", {"encode", "mov #1,r0", "RTS", "nop"}, "",
     "E001\n000B\n0009\n", "", 0},
    {"EncodeListingFromPc", {"encode", "--listing", "--pc", "0x06004000", "BRA 0x06005002", "nop"}, "",
     "06004000:\tA7FF\tbra 0x6005002\n06004002:\t0009\tnop\n", "", 0},
    {"EncodeStdinRefusedLineKeepsItsPlace", {"encode", "--pc=0x06004012"},
     "nop\n\nmvo r1,r2\r\nbt.s 0x6004000\n",
     "0009\n----\n8DF3\n", "korvane-cli: line 3: unknown instruction 'mvo'\n", 1},
    {"EncodeDashReadsStdinInPlace", {"encode", "nop", "-", "rts"}, "sett\nadd #300,r1\n",
     "0009\n0018\n----\n000B\n", "korvane-cli: line 3: #300 does not fit in 8 bits (-128..255)\n", 1},
    {"EncodeDecimalPc", {"encode", "--pc", "100679680", "bra 0x06004000"}, "",
     "AFFE\n", "", 0},
    {"DecodeWords", {"decode", "--pc", "0x06004012", "8D80", "$0009", "ffffh"}, "",
     "06004012:\t8D80\tbt.s 0x6003f16\n06004014:\t0009\tnop\t! in the delay slot of bt.s\n06004016:\tFFFF\t.word 0xffff\n", "", 0},
    {"DecodeStdinSkipsBlankLines", {"decode"}, "8d80\n\n0x0009\n",
     "06004000:\t8D80\tbt.s 0x6003f04\n06004002:\t0009\tnop\t! in the delay slot of bt.s\n", "", 0},
    {"DecodeRefusedWord", {"decode", "zz", "0009"}, "",
     "----\n06004002:\t0009\tnop\n", "korvane-cli: line 1: 'zz' is not a 16-bit hex word\n", 1},
    {"DecodeBinary", {"decode", "--binary", "{code}", "--base", "0x06004012"}, "",
     "06004012:\t8D80\tbt.s 0x6003f16\n06004014:\t0009\tnop\t! in the delay slot of bt.s\n06004016:\tFFFF\t.word 0xffff\n", "", 0},
    {"DecodeBinaryOffsetLength", {"decode", "--binary", "{code}", "--offset", "2", "--length=2"}, "",
     "00000002:\t0009\tnop\n", "", 0},
    {"DecodeBinaryOddTail", {"decode", "--binary", "{odd}"}, "",
     "00000000:\t8D80\tbt.s 0xffffff04\n",
     "korvane-cli: '{odd}' ends in a single byte at offset 2, which is no word\n", 1},
    {"MissingFile", {"decode", "--binary", "/nonexistent/rom.bin"}, "",
     "", "korvane-cli: cannot read '/nonexistent/rom.bin': No such file or directory\n", 2},
    {"OddOffset", {"decode", "--binary", "{code}", "--offset", "3"}, "",
     "", "korvane-cli: --offset '3' is odd: the file is read in 16-bit words\n", 2},
    {"OffsetPastEnd", {"decode", "--binary", "{code}", "--offset", "8"}, "",
     "", "korvane-cli: --offset 8 is past the end of '{code}' (6 bytes)\n", 2},
    {"LengthPastEnd", {"decode", "--binary", "{code}", "--offset", "2", "--length", "6"}, "",
     "", "korvane-cli: --length 6 runs past the end of '{code}': 4 bytes follow offset 2\n", 2},
    {"BadAddress", {"encode", "--pc", "0x6zz", "nop"}, "",
     "", "korvane-cli: bad address --pc: '0x6zz' is no number; give decimal or hex (0x1F, $1F, 1Fh)\n", 2},
    {"AddressPast32Bits", {"decode", "--pc", "0x100000000", "0009"}, "",
     "", "korvane-cli: bad address --pc: '0x100000000' does not fit in 32 bits\n", 2},
    {"OddAddress", {"decode", "--pc", "0x06004001", "0009"}, "",
     "", "korvane-cli: bad address --pc '0x06004001': instructions stand at even addresses\n", 2},
    {"UnknownOption", {"encode", "--origin", "0", "nop"}, "",
     "", "korvane-cli: unknown option '--origin'; see 'korvane-cli encode --help'\n", 2},
    {"OptionWithoutValue", {"decode", "--pc"}, "",
     "", "korvane-cli: option '--pc' needs a value; see 'korvane-cli decode --help'\n", 2},
    {"UnknownCommand", {"assemble", "nop"}, "",
     "", "korvane-cli: unknown command 'assemble'; see 'korvane-cli --help'\n", 2},
    {"NoCommand", {}, "",
     "", "korvane-cli: no command given; see 'korvane-cli --help'\n", 2},
    {"FileOptionWithoutBinary", {"decode", "--offset", "2", "0009"}, "",
     "", "korvane-cli: --offset needs --binary FILE; see 'korvane-cli decode --help'\n", 2},
    {"WordsBesideBinary", {"decode", "--binary", "{code}", "0009"}, "",
     "", "korvane-cli: decode --binary takes no words, but got '0009'; see 'korvane-cli decode --help'\n", 2},
    {"Version", {"--version"}, "",
     "korvane-cli " KORVANE_VERSION "\n"
     "Copyright (c) 2026-2027 The Korvane developers\n"
     "License MIT: <https://opensource.org/license/mit>\n"
     "This is free software: you are free to change and redistribute it.\n"
     "There is NO WARRANTY, to the extent permitted by law.\n", "", 0},
    {"VersionAfterACommand", {"encode", "--version"}, "",
     "korvane-cli " KORVANE_VERSION "\n"
     "Copyright (c) 2026-2027 The Korvane developers\n"
     "License MIT: <https://opensource.org/license/mit>\n"
     "This is free software: you are free to change and redistribute it.\n"
     "There is NO WARRANTY, to the extent permitted by law.\n", "", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Runs, CliTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CliCase>& row) {
                             // googletest takes only letters, digits and underscores in such a
                             // name and wants it unique within the suite. A case name with a blank
                             // or a hyphen, or one used twice in a table, stops the test program
                             // at its start.
                             return std::string(row.param.name);
                         });

// Lines of several words and hex dumps read by decode, the address taken from the line where it
// gives one.
// clang-format off
const CliCase kHexDumpCases[] = {
    {"SeveralWordsALine", {"decode", "000B 0x0009  $0009"}, "",
     "06004000:\t000B\trts\n06004002:\t0009\tnop\t! in the delay slot of rts\n06004004:\t0009\tnop\n", "", 0},
    {"DumpLineGivesTheAddress", {"decode"}, "06004100: 000b 0009\n0009\n",
     "06004100:\t000B\trts\n06004102:\t0009\tnop\t! in the delay slot of rts\n06004104:\t0009\tnop\n", "", 0},
    {"XxdTextColumnIsNoCode", {"decode"},
     "00000000: 6162 6364  abcd\n00000004: 0009                                     .\n",
     "00000000:\t6162\tmov.l @r6,r1\n00000002:\t6364\tmov.b @r6+,r3\n00000004:\t0009\tnop\n", "", 0},
    {"XxdBytes", {"decode"}, "06004000: 00 0b 00 09  ....\n",
     "06004000:\t000B\trts\n06004002:\t0009\tnop\t! in the delay slot of rts\n", "", 0},
    {"XxdLongwords", {"decode"}, "06004000: 000b0009  ....\n",
     "06004000:\t000B\trts\n06004002:\t0009\tnop\t! in the delay slot of rts\n", "", 0},
    {"KorvaneListingLine", {"decode"}, "06004000:\tD101\tmov.l 0x6004008,r1\t! 0x12345678\n",
     "06004000:\tD101\tmov.l 0x6004008,r1\n", "", 0},
    {"ObjdumpListingLine", {"decode"}, " 6004000:\td1 01       \tmov.l\t0x6004008,r1\t! 12345678\n",
     "06004000:\tD101\tmov.l 0x6004008,r1\n", "", 0},
    {"LogRow", {"decode"}, "000B\tRTS\n", "06004000:\t000B\trts\n", "", 0},
    // asm's listing: a line of a label or a directive lists no code, a line of data several words.
    {"AsmListingLines", {"decode"},
     "06004000:\t\tloop:\n06004000:\tE000\tmov\t#0,r0\n06004002:\t\n"
     "06004002:\t000B 0009\t(literal pool)\n",
     "06004000:\tE000\tmov #0,r0\n06004002:\t000B\trts\n"
     "06004004:\t0009\tnop\t! in the delay slot of rts\n", "", 0},
    {"WordsAfterAnAddressElsewhereAreNoSlot", {"decode", "000B", "06005000: 0009"}, "",
     "06004000:\t000B\trts\n06005000:\t0009\tnop\n", "", 0},
    {"BadWordRefusesTheLine", {"decode", "0009 zz 0009", "0009"}, "",
     "----\n06004002:\t0009\tnop\n", "korvane-cli: line 1: 'zz' is not a 16-bit hex word\n", 1},
    {"OddAddress", {"decode", "06004001: 0009"}, "",
     "----\n", "korvane-cli: line 1: the address '06004001' is odd: every word stands at an even address\n", 1},
    {"OddAddressOfListingLine", {"decode"}, "06004001:\t0009\tnop\n",
     "----\n", "korvane-cli: line 1: the address '06004001' is odd: every word stands at an even address\n", 1},
    {"DigitsLeftOver", {"decode", "06004000: 0009 0b"}, "",
     "----\n", "korvane-cli: line 1: the hex digits after the address do not make whole 16-bit words: 2 left over\n", 1},
    {"BadGroup", {"decode", "06004000: 0009 0g09"}, "",
     "----\n", "korvane-cli: line 1: '0g09' is no group of hex digits\n", 1},
    {"NoCodeAfterAddress", {"decode", "06004000:"}, "",
     "----\n", "korvane-cli: line 1: no code after the address\n", 1},
    {"SourceOfTheTestFile", {"decode", "--source", "--binary", "{code}", "--base", "0x06004000"}, "",
     "! 6 bytes from 0x06004000: sh-elf-as --isa=sh2 --big, then sh-elf-ld -Ttext=0x06004000\n"
     "\t.text\n\t.word\t0x8d80\t! bt.s 0x6003f04\n\tnop\n\t.word 0xffff\n", "", 0},
    {"SourceNeedsAnAlignedStart", {"decode", "--source", "--binary", "{code}", "--base", "0x06004002"}, "",
     "", "korvane-cli: --source needs the first byte at an address aligned to 4 (--base + --offset): "
     "GNU as lays out a section from such an address, and counts PC-relative longwords from it\n", 2},
    {"SourceNeedsBinary", {"decode", "--source", "0009"}, "",
     "", "korvane-cli: --source needs --binary FILE; see 'korvane-cli decode --help'\n", 2},
    {"DumpLinePastTheLastAddress", {"decode", "FFFFFFFE: 0009 0009", "0: 0009"}, "",
     "FFFFFFFE:\t0009\tnop\n----\n00000000:\t0009\tnop\n",
     "korvane-cli: line 1: past the end of the address space: the word before stood at 0xFFFFFFFE\n", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(HexDumps, CliTable, testing::ValuesIn(kHexDumpCases),
                         [](const testing::TestParamInfo<CliCase>& row) {
                             // Within this table the names have to differ; a name also used in
                             // kCases is no clash, since it is listed under HexDumps and not under
                             // Runs.
                             return std::string(row.param.name);
                         });

// Runs as a user's shell makes them: redirections, pipes, devices, FIFOs. "{cli}" is the
// program; its standard input is /dev/null unless the line says otherwise.
class CliShellTable : public testing::TestWithParam<ShellCase> {};

// The status compared is that of the whole script, as bash gives it: for a pipeline, that of its
// last command. OneLinePerWord thus expects 0 although a word is refused, because cut ends the
// pipeline. Cases that go on after the program and still want its status keep it with s=$? and
// leave with exit $s.
TEST_P(CliShellTable, PrintsAndExitsAsExpected) {
    const ShellCase& c = GetParam();
    CliRunner cli;
    // The cases share names such as {dir}/a.s and {dir}/out.bin in their scripts; the runner made
    // for each case keeps them from meeting.
    const CliRun run = cli.Shell(c.commandLine);
    // Unlike in CliTable, the expected output is filled in as well: AsmErrorsPastTheCapCounted
    // prints its messages with tail, so the path of {dir}/b.s turns up on standard output.
    EXPECT_EQ(run.out, cli.WithPaths(c.out));
    EXPECT_EQ(run.err, cli.WithPaths(c.err));
    EXPECT_EQ(run.status, c.status);
}

// clang-format off
const ShellCase kShellCases[] = {
    // A failed read or write is never a success.
    {"ReadStdinDirectory", "{cli} encode - < /tmp",
     "", "korvane-cli: cannot read standard input: Is a directory\n", 2},
    {"ReadStdinDirectoryDecode", "{cli} decode < /tmp",
     "", "korvane-cli: cannot read standard input: Is a directory\n", 2},
    {"ReadBinaryDirectory", "{cli} decode --binary /tmp",
     "", "korvane-cli: cannot read '/tmp': Is a directory\n", 2},
    {"ReadBinaryStdinDirectory", "{cli} decode --binary - < /tmp",
     "", "korvane-cli: cannot read standard input: Is a directory\n", 2},
    {"WriteFull", "{cli} encode nop > /dev/full",
     "", "korvane-cli: cannot write standard output: No space left on device\n", 2},
    // After a failed write nothing more is read: an endless input ends at once.
    {"WriteFullStopsEncode", "yes nop | timeout 20 {cli} encode > /dev/full",
     "", "korvane-cli: cannot write standard output: No space left on device\n", 2},
    {"WriteFullStopsDecode", "timeout 20 {cli} decode --binary /dev/zero --length 0xFFFFFFF0 > /dev/full",
     "", "korvane-cli: cannot write standard output: No space left on device\n", 2},
    // One output line per line that is not blank or a remark; ---- for a refused one.
    {"OneLinePerInstructionLine", "{cli} encode nop bogus '' '! c' rts",
     "0009\n----\n000B\n", "korvane-cli: line 2: unknown instruction 'bogus'\n", 1},
    {"OneLinePerWord", "printf '0009\\nzz\\n\\n000b\\n' | {cli} decode | cut -f2",
     "0009\n----\n000B\n", "korvane-cli: line 2: 'zz' is not a 16-bit hex word\n", 0},
    // Labels take no room; after a directive that takes room no address is known.
    {"LabelsAndDirectives",
     "printf 'nop\\nloop:\\n.global _start\\nbt 0x6004000\\n.align 4\\nnop\\n\\nrts\\n' | {cli} encode",
     "0009\n----\n----\n89FD\n----\n----\n----\n",
     "korvane-cli: line 2: 'loop:' is a label, which encode does not read: it takes no room, "
     "and a line that jumps to it gives its address in place of its name\n"
     "korvane-cli: line 3: '.global' is a directive, which encode does not read (it takes no room)\n"
     "korvane-cli: line 5: '.align' is a directive, which encode does not read; the lines after "
     "it are refused too, since where they stand is not known\n", 1},
    {"LabelBeforeInstruction", "{cli} encode --listing 'loop: nop' 'bra 0x6004000'",
     "----\n06004002:\tAFFD\tbra 0x6004000\n",
     "korvane-cli: line 1: 'loop:' is a label, which encode does not read: give the instruction "
     "alone, and the label's address where a line names it\n", 1},
    // A byte-order mark is no part of the first line.
    {"ByteOrderMarkEncode", "printf '\\xef\\xbb\\xbfnop\\n' | {cli} encode", "0009\n", "", 0},
    {"ByteOrderMarkDecode", "printf '\\xef\\xbb\\xbf0009' | {cli} decode",
     "06004000:\t0009\tnop\n", "", 0},
    // Numbers in options: the grammar of lines, and a leading 0 never guessed.
    {"PcLeadingZero", "{cli} encode --pc 06004000 nop",
     "", "korvane-cli: bad address --pc: '06004000' is ambiguous: octal 1574912 as GNU as reads "
     "it, or decimal 6004000; write it without the leading 0, or in hex after 0x\n", 2},
    {"PcDollarHex", "{cli} encode --listing --pc '$6004000' nop",
     "06004000:\t0009\tnop\n", "", 0},
    {"BaseSuffixHex", "{cli} decode --binary {code} --length 2 --base 6004000h",
     "06004000:\t8D80\tbt.s 0x6003f04\n", "", 0},
    {"OffsetLeadingZero", "{cli} decode --binary {code} --offset 010",
     "", "korvane-cli: bad number --offset: '010' is ambiguous: octal 8 as GNU as reads it, or "
     "decimal 10; write it without the leading 0, or in hex after 0x\n", 2},
    // Files that are no regular files.
    {"BinaryDevice", "{cli} decode --binary /dev/zero --length 4",
     "00000000:\t0000\t.word 0x0000\n00000002:\t0000\t.word 0x0000\n", "", 0},
    {"BinaryDeviceNeedsLength", "{cli} decode --binary /dev/zero",
     "", "korvane-cli: give --length: '/dev/zero' is a device, whose end cannot be known; see "
     "'korvane-cli decode --help'\n", 2},
    {"BinaryFifo", "mkfifo {dir}/fifo; cat {code} > {dir}/fifo & {cli} decode --binary {dir}/fifo --offset 2",
     "00000002:\t0009\tnop\n00000004:\tFFFF\t.word 0xffff\n", "", 0},
    {"BinaryProcessSubstitution", "{cli} decode --binary <(cat {code}) --length 2",
     "00000000:\t8D80\tbt.s 0xffffff04\n", "", 0},
    {"BinaryStdin", "{cli} decode --binary - --offset 2 < {code}",
     "00000002:\t0009\tnop\n00000004:\tFFFF\t.word 0xffff\n", "", 0},
    {"BinaryPipeOffsetPastEnd", "cat {code} | {cli} decode --binary - --offset 8",
     "", "korvane-cli: --offset 8 is past the end of standard input (6 bytes)\n", 2},
    {"BinaryPipeLengthPastEnd", "cat {code} | {cli} decode --binary - --length 8",
     "00000000:\t8D80\tbt.s 0xffffff04\n00000002:\t0009\tnop\t! in the delay slot of bt.s\n00000004:\tFFFF\t.word 0xffff\n",
     "korvane-cli: --length 8 runs past the end of standard input: 6 bytes follow offset 0\n", 2},
    {"BinaryPipeOddTail", "cat {odd} | {cli} decode --binary -",
     "00000000:\t8D80\tbt.s 0xffffff04\n",
     "korvane-cli: standard input ends in a single byte at offset 2, which is no word\n", 1},
    // Help and version.
    {"HelpOnUnknownCommand", "{cli} help bogus",
     "", "korvane-cli: no help on 'bogus': the commands are encode, decode, find, asm and patch; "
     "see 'korvane-cli --help'\n", 2},
    {"HelpBeforeCommand", "{cli} --help encode | head -n 2",
     "NAME\n    korvane-cli encode - assemble SH-2 instructions, one line each\n", "", 0},
    // Messages and results in the order they were made, under 2>&1.
    {"OrderUnderOneStream", "{cli} encode nop bogus rts 2>&1 | cat",
     "0009\nkorvane-cli: line 2: unknown instruction 'bogus'\n----\n000B\n", "", 0},
    // Numbers of 2^64 and more never wrap.
    {"LengthPast64Bits", "{cli} decode --binary {code} --length 18446744073709551616",
     "", "korvane-cli: bad number --length: '18446744073709551616' does not fit in 64 bits\n", 2},
    {"OffsetPast64Bits", "{cli} decode --binary {code} --offset 0x10000000000000004",
     "", "korvane-cli: bad number --offset: '0x10000000000000004' does not fit in 64 bits\n", 2},
    // What a message quotes is cut and shown visibly.
    {"QuoteCut", "{cli} encode \"$(printf 'x%.0s' {1..1000})\"",
     "----\n", "korvane-cli: line 1: unknown instruction "
     "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...xxxxxxxxxxxxxxxx'\n", 1},
    {"QuoteEscapes", "{cli} encode $'\\x1b[2J' $'\\xff\\xfe' $'caf\\xc3\\xa9'",
     "----\n----\n----\n",
     "korvane-cli: line 1: unknown instruction '\\x1b[2J'\n"
     "korvane-cli: line 2: unknown instruction '\\xff\\xfe'\n"
     "korvane-cli: line 3: unknown instruction 'caf\xc3\xa9'\n", 1},
    {"QuoteEscapesDecode", "{cli} decode $'\\x1b]0;x\\x07'",
     "----\n", "korvane-cli: line 1: '\\x1b]0;x\\x07' is not a 16-bit hex word\n", 1},
    // NUL is refused, named, in both directions.
    {"NulEncode", "printf 'rts\\0\\n' | {cli} encode",
     "----\n", "korvane-cli: line 1: a NUL byte (\\x00) at column 4: no line of text holds one\n", 1},
    {"NulDecode", "printf '0009\\0\\n' | {cli} decode",
     "----\n", "korvane-cli: line 1: a NUL byte (\\x00) at column 5: no line of text holds one\n", 1},
    // A line longer than 1 MiB is refused with its number, whatever ends it, and costs no more
    // memory than that: an endless one (a device of zeros) is refused as soon as it is one.
    {"EncodeLineTooLong",
     "{ printf 'nop\\n'; head -c 1048577 /dev/zero | tr '\\0' x; printf '\\nrts\\n'; } | {cli} encode",
     "0009\n----\n000B\n", "korvane-cli: line 2: a line longer than 1048576 bytes: no line of "
     "code or of a listing is so long\n", 1},
    {"EncodeLineAtTheLongest",
     "{ printf 'nop\\n'; head -c 1048570 /dev/zero | tr '\\0' ' '; printf 'rts\\n'; } | {cli} encode",
     "0009\n000B\n", "", 0},
    {"DecodeLongLineEndedByCr",
     "{ printf '0009\\n'; head -c 2000000 /dev/zero | tr '\\0' 0; printf '\\r\\n000b\\r000b'; } | "
     "{cli} decode | cut -f2",
     "0009\n----\n000B\n000B\n", "korvane-cli: line 2: a line longer than 1048576 bytes: no "
     "line of code or of a listing is so long\n", 0},
    {"DecodeLineOfZeros", "head -c 50000000 /dev/zero | {cli} decode",
     "----\n", "korvane-cli: line 1: a line longer than 1048576 bytes: no line of code or of a "
     "listing is so long\n", 1},
    // objdump's spelling, a TAB between the mnemonic and the operands, three-letter mnemonics
    // (a TAB after four characters) among them, is read as the instruction it is; a row of the
    // log (four hex digits and a TAB) as its code.
    {"EncodeTabAfterMnemonic",
     "printf '\\tmov\\t#1,r0\\n\\tadd\\tr1,r2\\nnop\\tx\\n0009\\tNOP\\n' | {cli} encode",
     "E001\n321C\n----\n0009\n", "korvane-cli: line 3: 'x' is neither a register nor a number\n", 1},
    // CR, LF and CR LF all end a line.
    {"CarriageReturns", "printf 'nop\\rrts\\r\\nmvo\\rsett' | {cli} encode",
     "0009\n000B\n----\n0018\n", "korvane-cli: line 3: unknown instruction 'mvo'\n", 1},
    // Addresses never wrap past 0xFFFFFFFF.
    {"EncodePastLastAddress", "{cli} encode --pc 0xFFFFFFFE nop nop nop",
     "0009\n----\n----\n", "korvane-cli: line 2: past the end of the address space: the line "
     "before stood at 0xFFFFFFFE\n", 1},
    {"DecodePastLastAddress", "{cli} decode --pc 0xFFFFFFFE 0009 0009",
     "FFFFFFFE:\t0009\tnop\n----\n", "korvane-cli: line 2: past the end of the address space: "
     "the word before stood at 0xFFFFFFFE\n", 1},
    {"BinaryPastLastAddress", "{cli} decode --binary {code} --base 0xFFFFFFFE",
     "", "korvane-cli: the listing would pass the last address, 0xFFFFFFFF: --base 0xFFFFFFFE, "
     "--offset 0, --length 6\n", 2},
    {"BinaryStreamPastLastAddress", "cat {code} | {cli} decode --binary - --base 0xFFFFFFFC",
     "FFFFFFFC:\t8D80\tbt.s 0xffffff00\nFFFFFFFE:\t0009\tnop\t! in the delay slot of bt.s\n",
     "korvane-cli: standard input runs past the last address, 0xFFFFFFFF; what follows offset 4 "
     "is not listed\n", 1},
    // Messages name what is wrong, in the user's own spelling.
    {"UnknownMnemonicBeforeOperands", "{cli} encode 'hello world'",
     "----\n", "korvane-cli: line 1: unknown instruction 'hello'\n", 1},
    {"OperandAsTyped", "{cli} encode 'mov.l .Lstack_top,r15' 'MOV R1,R16'",
     "----\n----\n", "korvane-cli: line 1: '.Lstack_top' is neither a register nor a number\n"
     "korvane-cli: line 2: 'R16' is not a register (r0..r15)\n", 1},
    {"CurrentAddressDot", "{cli} encode 'bra .'",
     "----\n", "korvane-cli: line 1: '.' (the line's own address) is not read: write the "
     "address itself\n", 1},
    {"FullStopOnlyAfterNeg", "{cli} encode 'mov r1,r2.' 'NEG R1, R2.'",
     "----\n621B\n", "korvane-cli: line 1: 'r2.' is neither a register nor a number\n", 1},
    {"SemicolonIsNoRemark", "{cli} encode 'nop ; x' 'mov r1,r2 ; x'",
     "----\n----\n", "korvane-cli: line 1: ';' parts two statements, as GNU as reads it: give one "
     "instruction per line, and '!' before a remark\n"
     "korvane-cli: line 2: ';' parts two statements, as GNU as reads it: give one "
     "instruction per line, and '!' before a remark\n", 1},
    {"MissingComma", "{cli} encode 'add r1 r2'",
     "----\n", "korvane-cli: line 1: a comma is missing between 'r1' and 'r2', or a blank splits "
     "a word or number\n", 1},
    // asm: a routine from a file or standard input.
    {"AsmListing", "printf 'loop: bra loop\\n nop ; .byte 1\\n' | {cli} asm",
     "06004000:\tAFFE\tloop: bra loop\n06004002:\t0009 01\tnop ; .byte 1\n", "", 0},
    // A word a code, the address's top nibble cleared; a lone byte at an odd address or at the
    // end a byte code; nothing for the gap .org passed over.
    {"AsmActionReplay",
     "printf 'mov #1,r0\\n.byte 0x12\\n.org 7\\n.byte 9\\n.word 0xABCD\\n.byte 7\\n' > {dir}/r.s; "
     "{cli} asm --origin 0x26004000 --format ar {dir}/r.s",
     "16004000 E001\n36004002 0012\n36004007 0009\n16004008 ABCD\n3600400A 0007\n", "", 0},
    {"AsmHex", "printf 'mov.l #0x12345678,r1\\nrts\\nnop\\n' | {cli} asm --format hex",
     "D101\n000B\n0009\n0009\n1234\n5678\n", "", 0},
    {"AsmErrorsNameFileAndLineAndWriteNothing",
     "printf 'nop\\nbra x\\nmov #300,r0\\n' > {dir}/a.s; echo old > {dir}/out.bin; "
     "{cli} asm -o {dir}/out.bin {dir}/a.s; s=$?; cat {dir}/out.bin; "
     "{cli} asm -o {dir}/new.bin {dir}/a.s 2>/dev/null; test -e {dir}/new.bin || echo none; "
     "exit $s",
     "old\nnone\n", "{dir}/a.s:2: undefined symbol 'x'\n"
     "{dir}/a.s:3: #300 does not fit in 8 bits (-128..255)\n", 1},
    {"AsmWritesTheFile",
     "printf 'rts\\nnop\\n' | {cli} asm --format binary -o {dir}/out.bin - && "
     "od -An -tx1 {dir}/out.bin",
     " 00 0b 00 09\n", "", 0},
    // Errors past the first 100 are counted, not kept: a source of bad lines costs no more
    // memory for its messages than that, and the count says how many more there were.
    {"AsmErrorsPastTheCapCounted",
     "yes bogus | head -n 250 > {dir}/b.s; {cli} asm {dir}/b.s 2> {dir}/e; s=$?; "
     "wc -l < {dir}/e; tail -n 2 {dir}/e; exit $s",
     "101\n{dir}/b.s:100: unknown instruction 'bogus'\n"
     "korvane-cli: ... and 150 more errors: only the first 100 are listed\n", "", 1},
    // An empty source is an empty routine: no output in any format, and no error.
    {"AsmEmptySource",
     "for f in listing hex binary ar; do {cli} asm --format $f < /dev/null; echo \"$f $?\"; done",
     "listing 0\nhex 0\nbinary 0\nar 0\n", "", 0},
    {"AsmUnknownFormat", "{cli} asm --format elf",
     "", "korvane-cli: unknown format 'elf': the formats are listing, hex, binary and ar; see "
     "'korvane-cli asm --help'\n", 2},
    {"AsmMissingFile", "{cli} asm {dir}/missing.s",
     "", "korvane-cli: cannot read '{dir}/missing.s': No such file or directory\n", 2},
    // .at: each piece at its own address, the padding after the last one no part of it; an
    // image from one address refuses a second piece.
    {"AsmPiecesActionReplay",
     "printf 'mov #1,r0\\n.at 0x26008001\\n.byte 0x12\\n.word 0xABCD\\n.align 2\\n.byte 7\\n' > {dir}/p.s; "
     "{cli} asm --format ar {dir}/p.s",
     "16004000 E001\n36008001 0012\n16008002 ABCD\n36008004 0007\n", "", 0},
    {"AsmPiecesBinaryRefused",
     "printf 'mov #1,r0\\n.at 0x26008001\\n.byte 0x12\\n' > {dir}/p.s; "
     "{cli} asm --format binary -o {dir}/p.bin {dir}/p.s; s=$?; test -e {dir}/p.bin || echo none; exit $s",
     "none\n", "{dir}/p.s:2: .at places a second piece, at 0x26008001, which a binary image from "
     "one address cannot hold: use --format ar or listing, or korvane-cli patch\n", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Shell, CliShellTable, testing::ValuesIn(kShellCases),
                         [](const testing::TestParamInfo<ShellCase>& row) {
                             // The name follows the prefix and the test's name, so one case can be
                             // run alone with a filter such as
                             // Shell/CliShellTable.PrintsAndExitsAsExpected/WriteFull.
                             return std::string(row.param.name);
                         });

// The remarks after a listing's text: the word in each delay slot, a slot-illegal instruction
// there, and a PC-relative load there, which counts from the branch target + 2.
// clang-format off
const ShellCase kSlotCases[] = {
    {"SlotOfRts", R"(printf '\x00\x0b\x00\x09' | {cli} decode --binary - --base 0x06004000)",
     "06004000:\t000B\trts\n06004002:\t0009\tnop\t! in the delay slot of rts\n", "", 0},
    {"BranchInSlotIsIllegal", R"(printf '\x41\x2b\xa0\x00' | {cli} decode --binary - --base 0x06004000)",
     "06004000:\t412B\tjmp @r1\n06004002:\tA000\tbra 0x6004006\t! in the delay slot of jmp: "
     "slot-illegal, the processor raises an exception instead of running it\n", "", 0},
    {"TrapaInSlotIsIllegal", "{cli} decode 000B C301",
     "06004000:\t000B\trts\n06004002:\tC301\ttrapa #1\t! in the delay slot of rts: "
     "slot-illegal, the processor raises an exception instead of running it\n", "", 0},
    {"LoadInSlotOfBraCountsFromTarget",
     R"(printf '\xa0\x01\xd1\x00\x00\x09\x00\x09\x12\x34\x56\x78' | {cli} decode --binary - --base 0x06004000)",
     "06004000:\tA001\tbra 0x6004006\n"
     "06004002:\tD100\tmov.l 0x6004004,r1\t! in the delay slot of bra: PC-relative from its "
     "target + 2, 0x6004008: loads 0x12345678 from 0x6004008\n"
     "06004004:\t0009\tnop\n06004006:\t0009\tnop\n"
     "06004008:\t1234\tmov.l r3,@(16,r2)\n0600400A:\t5678\tmov.l @(32,r7),r6\n", "", 0},
    {"MovaInSlotOfBsr", R"(printf '\xb0\x01\xc7\x00' | {cli} decode --binary - --base 0x06004000)",
     "06004000:\tB001\tbsr 0x6004006\n06004002:\tC700\tmova 0x6004004,r0\t! in the delay slot "
     "of bsr: PC-relative from its target + 2, 0x6004008: r0 = 0x6004008\n", "", 0},
    {"LoadInSlotOfBraOutsideImage", R"(printf '\xa7\xff\xd1\x00' | {cli} decode --binary - --base 0x06004000)",
     "06004000:\tA7FF\tbra 0x6005002\n06004002:\tD100\tmov.l 0x6004004,r1\t! in the delay slot "
     "of bra: PC-relative from its target + 2, 0x6005004: loads from 0x6005004, outside the "
     "image\n", "", 0},
    {"LoadInSlotOfBtS", "{cli} decode 8D01 9100",
     "06004000:\t8D01\tbt.s 0x6004006\n06004002:\t9100\tmov.w 0x6004006,r1\t! in the delay slot "
     "of bt.s: PC-relative from the target + 2 when taken, 0x6004008, else from its own "
     "address\n", "", 0},
    {"LoadInSlotOfJsr", "{cli} decode 410B D100",
     "06004000:\t410B\tjsr @r1\n06004002:\tD100\tmov.l 0x6004004,r1\t! in the delay slot of "
     "jsr: PC-relative from the branch target + 2, which is in a register\n", "", 0},
    {"BtHasNoSlot", "{cli} decode 8901 0009",
     "06004000:\t8901\tbt 0x6004006\n06004002:\t0009\tnop\n", "", 0},
    {"ListingReadBack", "{cli} decode --pc 0x06004100 000B 0009 A000 0009 | {cli} decode",
     "06004100:\t000B\trts\n06004102:\t0009\tnop\t! in the delay slot of rts\n"
     "06004104:\tA000\tbra 0x6004108\n06004106:\t0009\tnop\t! in the delay slot of bra\n", "", 0},
    {"RefusedWordEndsTheSlot", "{cli} decode 000B zz 0009",
     "06004000:\t000B\trts\n----\n06004004:\t0009\tnop\n",
     "korvane-cli: line 2: 'zz' is not a 16-bit hex word\n", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Slots, CliShellTable, testing::ValuesIn(kSlotCases),
                         [](const testing::TestParamInfo<ShellCase>& row) {
                             return std::string(row.param.name);
                         });

// find over a small image: mov.l @(12,pc),r1; jsr @r1; nop; bt.s; extu.b r3,r1;
// mov.w @(6,pc),r0; bra; mova in its slot; the longword 0x06004000; the word 0xFFFE; nop.
#define KORVANE_FIND_IMAGE \
    R"(printf '\xd1\x03\x41\x0b\x00\x09\x8d\x12\x61\x3c\x90\x03\xa0\x01\xc7\x00\x06\x00\x40\x00\xff\xfe\x00\x09' | {cli} find --binary - --base 0x06004000)"
// clang-format off
const ShellCase kFindCases[] = {
    {"InstructionSequence", KORVANE_FIND_IMAGE " 'mov.l @(*,pc),r?' 'jsr @r?' 'nop'",
     "at 0x06004000, offset 0x0:\n06004000:\tD103\tmov.l 0x6004010,r1\t! 0x06004000\n"
     "06004002:\t410B\tjsr @r1\n06004004:\t0009\tnop\t! in the delay slot of jsr\n", "", 0},
    {"InstructionInCapitals", KORVANE_FIND_IMAGE " 'MOV.L @(*,PC),R?'",
     "at 0x06004000, offset 0x0:\n06004000:\tD103\tmov.l 0x6004010,r1\t! 0x06004000\n", "", 0},
    {"FieldsMatch", KORVANE_FIND_IMAGE " 'mov.l @(12,pc),r1'",
     "at 0x06004000, offset 0x0:\n06004000:\tD103\tmov.l 0x6004010,r1\t! 0x06004000\n", "", 0},
    {"OtherFieldsDoNot", KORVANE_FIND_IMAGE " 'mov.l @(8,pc),r?'",
     "", "korvane-cli: no match in standard input\n", 1},
    {"TargetAtTheWordsAddress", KORVANE_FIND_IMAGE " 'bra 0x6004012'",
     "at 0x0600400C, offset 0xc:\n0600400C:\tA001\tbra 0x6004012\n", "", 0},
    {"OtherTargetDoesNot", KORVANE_FIND_IMAGE " 'bra 0x6004014'",
     "", "korvane-cli: no match in standard input\n", 1},
    {"WholeOperandWildcard", KORVANE_FIND_IMAGE " 'mova *,r0'",
     "at 0x0600400E, offset 0xe:\n0600400E:\tC700\tmova 0x6004010,r0\t! in the delay slot of bra: "
     "PC-relative from its target + 2, 0x6004014: r0 = 0x6004014\n", "", 0},
    {"IndexRegisterWildcard", R"(printf '\x01\x24' | {cli} find --binary - 'mov.b r?,@(r?,r?)')",
     "at 0x00000000, offset 0x0:\n00000000:\t0124\tmov.b r2,@(r0,r1)\n", "", 0},
    {"HexWordsWithWildcards", KORVANE_FIND_IMAGE " '8D?? 6?3C'",
     "at 0x06004006, offset 0x6:\n06004006:\t8D12\tbt.s 0x600402e\n"
     "06004008:\t613C\textu.b r3,r1\t! in the delay slot of bt.s\n", "", 0},
    {"HexBytesAtAnyOffset", KORVANE_FIND_IMAGE " '0b 00'",
     "at 0x06004003, offset 0x3:\n06004002:\t410B\tjsr @r1\n"
     "06004004:\t0009\tnop\t! in the delay slot of jsr\n", "", 0},
    {"LoadsConstant", KORVANE_FIND_IMAGE " --loads 0x06004000",
     "at 0x06004000, offset 0x0:\n06004000:\tD103\tmov.l 0x6004010,r1\t! 0x06004000\n", "", 0},
    {"LoadsSignExtendedWord", KORVANE_FIND_IMAGE " --loads 0xFFFFFFFE",
     "at 0x0600400A, offset 0xa:\n0600400A:\t9003\tmov.w 0x6004014,r0\t! 0xfffe\n", "", 0},
    {"LoadsTargetAndMovaInSlot", KORVANE_FIND_IMAGE " --loads 0x6004014",
     "at 0x0600400A, offset 0xa:\n0600400A:\t9003\tmov.w 0x6004014,r0\t! 0xfffe\n"
     "at 0x0600400E, offset 0xe:\n0600400E:\tC700\tmova 0x6004010,r0\t! in the delay slot of bra: "
     "PC-relative from its target + 2, 0x6004014: r0 = 0x6004014\n", "", 0},
    {"FirstTwentyWithoutAll",
     R"(head -c 44 /dev/zero | tr '\0' '\11' | {cli} find --binary - '0909' | grep -c '^at')",
     "20\n", "korvane-cli: 22 places; the first 20 are listed, --all lists every one\n", 0},
    {"AllListsEvery",
     R"(head -c 44 /dev/zero | tr '\0' '\11' | {cli} find --all --binary - '0909' | grep -c '^at')",
     "22\n", "", 0},
    {"UnknownInstruction", KORVANE_FIND_IMAGE " 'mov.q r1'",
     "", "korvane-cli: 'mov.q r1' is neither hex (groups of 2 or 4 digits and ?) nor a known "
     "instruction; see 'korvane-cli find --help'\n", 2},
    {"OperandsOfNoForm", KORVANE_FIND_IMAGE " 'mov.l r1'",
     "", "korvane-cli: no form of mov.l takes the operands of 'mov.l r1'; see 'korvane-cli find "
     "--help'\n", 2},
    {"HexBesideInstructionsInWords", KORVANE_FIND_IMAGE " '0b' 'nop'",
     "", "korvane-cli: '0b' does not make whole 16-bit words: beside instructions, hex is read "
     "four digits to a word; see 'korvane-cli find --help'\n", 2},
    {"LoadsTakesNoPattern", KORVANE_FIND_IMAGE " --loads 1 nop",
     "", "korvane-cli: --loads takes no PATTERN, but got 'nop'; see 'korvane-cli find --help'\n", 2},
    {"ImagePastTheLastAddress", "head -c 300 /dev/zero | {cli} find --binary - --base 0xFFFFFF00 nop",
     "", "korvane-cli: standard input at --base 0xffffff00 would pass the last address, 0xFFFFFFFF\n", 2},
    {"SourcePastTheLastAddress", "head -c 260 /dev/zero | {cli} decode --source --binary - --base 0xFFFFFF00",
     "", "korvane-cli: standard input runs past the last address, 0xFFFFFFFF\n", 2},
    {"NeedsBinary", "{cli} find nop",
     "", "korvane-cli: find needs --binary FILE, the image to search; see 'korvane-cli find "
     "--help'\n", 2},
};
// clang-format on
#undef KORVANE_FIND_IMAGE

// Two addresses of the image, worked out. mov.w at 0x0600400A has the displacement 6, so it reads
// 0x0600400A + 4 + 6 = 0x06004014, the word FFFE, which loads as 0xFFFFFFFE. The bra at 0x0600400C
// goes to 0x06004012, so the mova in its slot counts from 0x06004014, though its text, which
// counts from its own address, says 0x6004010. That is why --loads 0x6004014 finds both.
INSTANTIATE_TEST_SUITE_P(Find, CliShellTable, testing::ValuesIn(kFindCases),
                         [](const testing::TestParamInfo<ShellCase>& row) {
                             return std::string(row.param.name);
                         });

// Files under /proc say they are empty: they are read to their end all the same.
TEST(Cli, BinaryReadsFilesThatTellNoSize) {
    // /proc/self is the process that opens it, here the program itself, so the contents change
    // from run to run. The checks below therefore look at the shape of the listing and not at its
    // words.
    CliRunner cli;
    const CliRun run = cli({"decode", "--binary", "/proc/self/stat", "--length", "4"});
    EXPECT_EQ(run.status, 0);
    // The first line stands at address 0, as no --base is given. A program that believed the
    // file's stated size of 0 would have no bytes to list here.
    EXPECT_TRUE(run.out.starts_with("00000000:\t")) << run.out;
    const CliRun whole = cli({"decode", "--binary", "/proc/self/stat"});
    // Together with the next check this allows exactly 0 and 1 and shuts out 2, the status of a
    // file that could not be read.
    EXPECT_GE(whole.status, 0);
    EXPECT_LE(whole.status, 1);  // the file may end in a single byte
    // More than four lines means that at least ten bytes were read, which an empty file could not
    // give. The whole output is added to the message since it cannot be reproduced later.
    EXPECT_GT(std::count(whole.out.begin(), whole.out.end(), '\n'), 4) << whole.out;
}

// Every help text fits a terminal of 80 columns.
TEST(Cli, HelpFitsEightyColumns) {
    // One runner serves all the texts; help needs no input, and each run's output is taken before
    // the next begins.
    CliRunner cli;
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--help"},
                                                                       {"encode", "--help"},
                                                                       {"decode", "--help"},
                                                                       {"asm", "--help"},
                                                                       {"patch", "--help"}}) {
        // The stream takes its own copy of the output, so it does not matter that the run's result
        // is a temporary which is gone after this statement.
        std::istringstream lines(cli(arguments).out);
        std::string line;
        while (std::getline(lines, line)) {
            // size() counts bytes. For plain ASCII that is the number of columns; a character of
            // several bytes counts as more than it takes on the screen, so the check is then
            // stricter than its name.
            EXPECT_LE(line.size(), 80U) << line;
        }
    }
}

// Help that was asked for is a result and no error: it goes to standard output, with nothing on
// standard error and status 0. That lets a user pipe it into a pager. The list mixes the ways to
// ask: --help alone and after a command, -h, and help before a command's name.
TEST(Cli, HelpGoesToStandardOutput) {
    CliRunner cli;
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--help"},
                                                                       {"encode", "--help"},
                                                                       {"decode", "-h", "0009"},
                                                                       {"help", "asm"},
                                                                       {"help", "patch"}}) {
        // With "decode -h 0009" there is also a word to decode; the checks below want help all the
        // same.
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.status, 0) << arguments.front();
        // One heading stands for the whole text, so the wording of the help can change without
        // touching this test.
        EXPECT_NE(run.out.find("SYNOPSIS"), std::string::npos) << arguments.front();
        EXPECT_EQ(run.err, "");
    }
}

// A long input is read in blocks, and what makes a line more than an instruction (a NUL, a
// label's colon, objdump's "<symbol>") is found in each line wherever the blocks part, with
// any line end: the same few lines, repeated past several blocks, answer as they do alone.
TEST(Cli, LongInputAnswersAsItsLinesDoAlone) {
    // The group must answer the same each time it comes round, because the expected output is the
    // first answer repeated. A line whose result depends on its address, or one like .align that
    // makes the lines after it refused, cannot be added here. The length 5 for the fourth line
    // counts the tab, "rts" and the NUL; without it the string would end before the NUL.
    const std::vector<std::string> lines = {
        "\tnop", "start:", "\t.word 10 <x>", std::string("\trts\0", 5), "end: nop", "\tmov r1,r2",
    };
    // With "\n" the six lines take 52 bytes, so 5000 repeats make 260,000. The number must stay
    // large enough for the input to fill several of the reader's blocks, or no line would be cut
    // by the end of one.
    constexpr int kRepeats = 5000;  // about 250 KB
    const auto numbered = [](const std::string& err, std::size_t offset) {
        std::string shifted;
        std::istringstream in(err);
        for (std::string message; std::getline(in, message);) {
            const std::string prefix = "korvane-cli: line ";
            // The search starts behind the prefix, since the prefix has a colon of its own after
            // "korvane-cli". When a message is shorter than the prefix, the search starts past its
            // end and gives npos, which the next check catches.
            const std::size_t colon = message.find(':', prefix.size());
            if (!message.starts_with(prefix) || colon == std::string::npos) {
                // ADD_FAILURE lets the lambda go on; an ASSERT would not compile here, as it
                // returns without a value from a function that has to return a string.
                ADD_FAILURE() << "not a line's message: " << message;
                continue;
            }
            // stoul stops at the first character that is no digit, here the colon found above.
            const std::size_t number = std::stoul(message.substr(prefix.size()));
            shifted += prefix + std::to_string(number + offset) + message.substr(colon) + "\n";
        }
        return shifted;
    };
    // Each line end is tested on its own. "\r\n" is the one that can itself be cut, with the CR
    // last in one block and the LF first in the next; read as two line ends, it would shift the
    // numbers in the messages.
    for (const std::string_view lineEnd : {"\n", "\r\n", "\r"}) {
        std::string once;
        for (const std::string& line : lines) {
            once.append(line).append(lineEnd);
        }
        CliRunner cli;
        // The program's own answer to the short input is the measure, so this test says that long
        // and short input agree, not that the codes are right. The tables above check codes.
        const CliRun alone = cli({"encode"}, once);
        std::string input;
        std::string out;
        std::string err;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            input += once;
            out += alone.out;
            // Each round moves the numbers on by the count of lines in a group: round 0 by 0,
            // round 1 by 6, round 2 by 12. Refused lines and lines without output count as well,
            // since the program numbers input lines.
            err += numbered(alone.err, lines.size() * static_cast<std::size_t>(repeat));
        }
        const CliRun run = cli({"encode"}, input);
        // Shown as a number because the character itself would not be visible in the message: 13
        // is CR alone, and 10 is either LF or CR LF, which end in the same character.
        EXPECT_EQ(run.out, out) << "line end " << static_cast<int>(lineEnd.back());
        EXPECT_EQ(run.err, err) << "line end " << static_cast<int>(lineEnd.back());
        // A refused line gives the run its status whether it comes once or 5000 times.
        EXPECT_EQ(run.status, alone.status);
    }
}

// Standard input is read in blocks, and most instruction lines straight from the reader's
// block; each argument is a line read alone: a long mix of lines, the instruction lines among
// them in many spellings, answers the same either way, codes, messages and the addresses that
// follow from them, and so does a last line without a line end.
TEST(Cli, StandardInputEncodesAsArgumentsDo) {
    // Refused lines are as useful here as good ones, since both ways of reading must give the same
    // message. A new kind must not hold a line end, which would split it in the input but not as
    // an argument, and must not be "-" or begin with "--", which as an argument means standard
    // input or an option.
    const std::vector<std::string> kinds = {
        "nop",
        "\tmov.l @(48,r2),r13",
        "add #-5, r3",
        "MOV R1,R2",
        "  shll2   r4  ",
        "sts.l pr,@-r15",
        "cmp/eq #-128,r0",
        "tst.b #1,@(r0,gbr)",
        "bra 0x06004010",
        "bt/s 0x06003f00",
        "mov.w 0x0600403c,r2",
        "mova 0x06004100,r0",
        "trapa #32",
        // A TAB after four characters, as a log row has: "addc" is a code there.
        "movt\tr1",
        "addc\tr1,r2",
        "A7FF\tBRA 0x06005002",
        "0600400C:\tA7FF\tbra 0x6005002",
        "loop:",
        "loop: nop",
        ".global start",
        "add #300,r1",
        "bra 0x08000000",
        "mvo r1,r2",
        "mov.l @(4, r1),r2",
        "nop ! a remark",
        "! a remark",
        "",
        " \t",
        "mov #010,r0",
        std::string(150, ' ') + "rts",
        "mov r1," + std::string(300, ' ') + "r2",
    };
    // A fixed seed makes the mix the same on each run, so a failure can be repeated. The
    // generator's numbers are laid down by the C++ standard, but what uniform_int_distribution
    // makes of them is not, so another standard library may give another mix.
    std::mt19937 random(20250301);
    std::vector<std::string> lines;
    std::string input;
    // The size has two sides. It must be more than the reader's block, but the same lines are also
    // passed as arguments below, and the system limits the length of a command line, so it cannot
    // be raised freely.
    while (input.size() < 100000) {  // past the first block the reader reads
        lines.push_back(
            kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(random)]);
        // The same line goes into the list and into the input, so the number of a line in a
        // message is the same in both runs.
        input += lines.back() + "\n";
    }
    // Takes off the last line end, so that the input ends in the middle of a line, as a file
    // without a final newline does.
    input.pop_back();
    // Three views of the same lines: codes alone, the listing, which shows every address, and
    // another start address. bra reaches about 4 KB either way, so the start decides whether "bra
    // 0x06004010" can be encoded: it is near 0x06004000 but far out of reach from 0x0600FFF0.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--listing"}, {"--pc", "0x0600FFF0"}}) {
        std::vector<std::string> arguments = {"encode"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        CliRunner cli;
        // This run has to come before the lines are added to the arguments: without a line among
        // them, encode takes its lines from standard input.
        const CliRun fromInput = cli(arguments, input);
        arguments.insert(arguments.end(), lines.begin(), lines.end());
        const CliRun fromArguments = cli(arguments);
        // On a difference the options say which of the three rounds failed.
        EXPECT_EQ(fromInput.out, fromArguments.out) << testing::PrintToString(options);
        EXPECT_EQ(fromInput.err, fromArguments.err) << testing::PrintToString(options);
        EXPECT_EQ(fromInput.status, fromArguments.status);
        // Two runs that refused every line would agree as well. A nop, 0009, in the output shows
        // that instructions were really encoded.
        EXPECT_NE(fromInput.out.find("0009"), std::string::npos);  // not all refused
    }
}

// A listing compares with objdump's line by line: address and text are the same, and so are
// the values of loads. The image is large enough for the listing to remember the texts of the
// words it has written, and to be read in more than one block.
TEST(Cli, BinaryListingMatchesObjdumpLineByLine) {
    // The comparison needs GNU's disassembler. Without it the test is skipped and not failed, so
    // the suite can run on a machine that has no SH tools.
    const auto objdump = FindOnPath("sh-elf-objdump");
    if (!objdump) {
        GTEST_SKIP() << "sh-elf-objdump not found on PATH; install binutils-sh-elf";
    }
    ScratchDir scratch("cli-objdump");
    // 0xA0000 is 655,360 words, 1,310,720 bytes. There are 65,536 different words, so each one
    // comes up ten times on average and at different addresses, which brings out a remembered text
    // that wrongly kept an address.
    std::vector<std::uint16_t> words(0xA0000);
    std::uint32_t seed = 12345;
    for (std::uint16_t& word : words) {
        // A linear congruential generator; the arithmetic is unsigned and so wraps at 2^32 by
        // rule. The sequence is the same on every machine: the first step from 12345 gives
        // 0xD3DC167E, and the first word is D3DC.
        seed = seed * 1103515245U + 12345U;
        // The upper half is taken because the low bits of such a generator repeat after few steps;
        // the lowest one merely alternates between 0 and 1.
        word = static_cast<std::uint16_t>(seed >> 16);
    }
    const fs::path image = scratch.Path() / "image.bin";
    const fs::path theirs = scratch.Path() / "objdump.txt";
    const fs::path ours = scratch.Path() / "korvane.txt";
    // ASSERT, because both listings below are made from this file and would mean nothing without
    // it.
    ASSERT_TRUE(WriteBigEndian(image, words));
    // The image has no headers, so objdump is told everything: raw binary, SH-2, big-endian, and
    // the address of the first byte. That address has to be the --base given to korvane-cli below,
    // or every address and every branch target would differ.
    ASSERT_EQ(
        gnu_tools::Run(Quoted(*objdump) + " -D -b binary -m sh2 -EB --adjust-vma=0x06010000 " +
                       Quoted(image) + " > " + Quoted(theirs)),
        0);
    ASSERT_EQ(gnu_tools::Run(ShellQuoted(Program()) + " decode --binary " + Quoted(image) +
                             " --base 0x06010000 > " + Quoted(ours)),
              0);
    const ListingComparison comparison = CompareWithObjdump(ours, theirs);
    // One line compared for each word. Without this check two empty or shortened listings would
    // pass with no mismatch.
    EXPECT_EQ(comparison.lines, words.size());
    EXPECT_EQ(comparison.mismatches, 0) << comparison.failures;
    // Shows that values of loads were compared at all; with none found, the comparison would say
    // nothing about the remarks.
    EXPECT_GT(comparison.remarks, 0U);
}

// decode --source gives what GNU as and ld make into the same bytes again: real routines
// (tests/asm/routines, assembled by korvane-cli asm) and random images, where words are
// code and data alike and targets fall anywhere.
TEST(Cli, SourceReassemblesIntoTheSameBytes) {
    // Three tools are needed to get from a source to plain bytes: the assembler, the linker and
    // objcopy.
    const auto gnu = FindGnuLinker();
    if (!gnu) {
        GTEST_SKIP() << "sh-elf-as, sh-elf-ld or sh-elf-objcopy not found; install binutils-sh-elf";
    }
    ScratchDir scratch("cli-source");
    std::vector<fs::path> images;
    // Each file in the folder is taken, so a routine added there is tested without a change here.
    // It also means that the folder may hold nothing that asm refuses.
    for (const auto& routine : fs::directory_iterator(KORVANE_ROUTINES_DIR)) {
        const fs::path image = scratch.Path() / (routine.path().stem().string() + ".bin");
        // Assembled by the program itself, and stops the test when that fails, as a missing image
        // would only give a confusing failure later.
        ASSERT_EQ(gnu_tools::Run(ShellQuoted(Program()) + " asm --format binary -o " +
                                 Quoted(image) + " " + Quoted(routine.path())),
                  0)
            << routine.path();
        images.push_back(image);
    }
    // Set once, outside the loop, so the sequence runs on from image to image. Set inside it, all
    // three images would be the same.
    std::uint32_t seed = 7;
    for (int i = 0; i < 3; ++i) {
        // 0x2000 words are 16 KB, far more than the reach of a bt or bf, so there are targets
        // inside the image as well as before and behind it.
        std::vector<std::uint16_t> words(0x2000);
        for (std::uint16_t& word : words) {
            seed = seed * 1103515245U + 12345U;
            word = static_cast<std::uint16_t>(seed >> 16);
        }
        images.push_back(scratch.Path() / ("random" + std::to_string(i) + ".bin"));
        ASSERT_TRUE(WriteBigEndian(images.back(), words));
    }
    for (const fs::path& image : images) {
        // Both addresses are multiples of 4, which --source demands. At 0 a backward branch near
        // the start has its target wrapped to the top of the address space, such as 0xFFFFFF04,
        // and the source has to express that too.
        for (const std::string& base : {std::string("0x06004000"), std::string("0")}) {
            // The same file is written again in each round; the redirection empties it first.
            const fs::path source = scratch.Path() / "image.s";
            ASSERT_EQ(gnu_tools::Run(ShellQuoted(Program()) + " decode --source --binary " +
                                     Quoted(image) + " --base " + base + " > " + Quoted(source)),
                      0)
                << image;
            // The base goes to the linker as the same text that decode got. The two have to agree,
            // since the source names targets by their absolute addresses.
            const auto bytes = GnuFlatImage(*gnu, source, base, scratch.Path());
            // Stops here when the GNU tools refuse the source, since bytes is read through below.
            ASSERT_TRUE(bytes) << image << " at " << base;
            // Only as many bytes as the image has are compared. An assembled image that came out
            // shorter still fails, because substr then returns less than the original.
            const std::string original = ReadAll(image);
            // GNU as pads the section to its alignment.
            EXPECT_EQ(bytes->substr(0, original.size()), original) << image << " at " << base;
        }
    }
}

// asm's listing read back: decode takes its lines (one of a label or a directive lists no code)
// and gives each word of the image at its address, with the text objdump gives for the same
// image. Only lines of lone bytes (strings, .byte) hold no whole words.
TEST(Cli, AsmListingReadsBackAsTheImage) {
    const auto objdump = FindOnPath("sh-elf-objdump");
    if (!objdump) {
        GTEST_SKIP() << "sh-elf-objdump not found on PATH; install binutils-sh-elf";
    }
    ScratchDir scratch("cli-asm-listing");
    // The same number as in the text of the asm command and in objdump's --adjust-vma. All three
    // must change together, as offsets into the image are counted from here.
    constexpr std::uint32_t kOrigin = 0x06004000;
    for (const auto& routine : fs::directory_iterator(KORVANE_ROUTINES_DIR)) {
        const fs::path image = scratch.Path() / "image.bin";
        const fs::path decoded = scratch.Path() / "decoded.txt";
        const fs::path theirs = scratch.Path() / "objdump.txt";
        // With no --format asm writes its listing, so this one command serves twice: with --format
        // binary added it gives the image, and alone it gives the listing to read back.
        const std::string asmCommand =
            ShellQuoted(Program()) + " asm --origin 0x06004000 " + Quoted(routine.path());
        ASSERT_EQ(gnu_tools::Run(asmCommand + " --format binary -o " + Quoted(image)), 0);
        // The status is not checked on purpose. A line of lone bytes, such as one from .byte,
        // holds no whole word; decode refuses it, prints ---- and ends with 1, though the rest has
        // been read well. Its message goes to /dev/null for the same reason.
        gnu_tools::Run(asmCommand + " | " + ShellQuoted(Program()) + " decode > " +
                       Quoted(decoded) + " 2> /dev/null");
        // -z matters here: without it objdump shortens a run of zeros to "...", and the lookup by
        // address below would not find those words.
        ASSERT_EQ(gnu_tools::Run(Quoted(*objdump) +
                                 " -D -z -b binary -m sh2 -EB --adjust-vma=0x06004000 " +
                                 Quoted(image) + " > " + Quoted(theirs)),
                  0);
        const std::string bytes = ReadAll(image);
        const auto listing = gnu_tools::ReadListing(theirs);
        // Ordered, so that its last element is the highest address read, which the count after the
        // loop relies on.
        std::set<std::uint32_t> seen;
        std::ifstream in(decoded);
        std::string line;
        while (std::getline(in, line)) {
            if (line == "----") {
                continue;  // a line of lone bytes
            }
            // The columns are split at tabs: address, code, text. A fourth one, the remark about a
            // delay slot, is not read, as objdump has no such remark to compare with.
            std::istringstream columns(line);
            std::string address;
            std::string code;
            std::string text;
            std::getline(columns, address, '\t');
            std::getline(columns, code, '\t');
            std::getline(columns, text, '\t');
            // stoul stops at the colon, so "06004002:" gives 0x06004002.
            const auto at = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
            // Both sides are unsigned 32-bit numbers: an address below the origin wraps to a huge
            // offset and is caught by the next check.
            const std::size_t offset = at - kOrigin;
            // Tests the second byte's index, so that the two reads below both stay inside the
            // image.
            ASSERT_LT(offset + 1, bytes.size()) << routine.path() << ": " << line;
            // Big-endian: the first byte is the high one. The casts to unsigned char are needed
            // where char is signed, since a byte such as 0xD1 would otherwise be negative and fill
            // the upper bits with ones.
            const auto word =
                static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) << 8 |
                                           static_cast<unsigned char>(bytes[offset + 1]));
            EXPECT_EQ(std::stoul(code, nullptr, 16), word) << routine.path() << ": " << line;
            const auto objdumps = listing.find(at);
            // ASSERT, as the next line reads through the iterator.
            ASSERT_NE(objdumps, listing.end()) << routine.path() << ": " << line;
            EXPECT_EQ(text, objdumps->second.text) << routine.path() << ": " << line;
            // insert says whether the address was new. A word listed twice would otherwise go
            // unnoticed, since both copies would match the image.
            EXPECT_TRUE(seen.insert(at).second) << routine.path() << ": twice " << line;
        }
        // No word missing up to the last one listed; after it, at most the padding to the
        // section's alignment, which the listing leaves out.
        const std::string name = routine.path().filename().string();
        // Must hold before the next statement, since an empty set has no last element to read.
        ASSERT_FALSE(seen.empty()) << name;
        // The number of words from the origin to the highest address, gaps included: a last word
        // at 0x0600400A is offset 10, and 10 / 2 + 1 = 6 words.
        const std::size_t listedWords = (*seen.rbegin() - kOrigin) / 2 + 1;
        // The subtraction cannot go below zero: each offset was checked against the image's size,
        // so the words counted here lie inside it.
        EXPECT_LE(bytes.size() - 2 * listedWords, 2U) << name;
        // In every other routine a missing word is a failure. These two sources hold lone bytes,
        // whose lines are refused, so words are missing from them by nature.
        if (name != "strings.s" && name != "statements.s") {
            EXPECT_EQ(seen.size(), listedWords) << name << ": every word read back";
        } else {
            // A loose bound that still fails if most of the listing was refused.
            EXPECT_GT(seen.size(), listedWords / 2) << name;
        }
    }
}

}  // namespace

namespace {

// The codes korvane-cli encode printed, one a line.
std::vector<std::uint16_t> ReadCodes(const fs::path& file) {
    // The place in the result is the line's place in the file, so the lists compared with it must
    // be in the same order.
    std::vector<std::uint16_t> codes;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // A line without hex digits, such as the ---- of a refused line, makes stoul throw, and
        // the test fails instead of leaving a word out silently.
        codes.push_back(static_cast<std::uint16_t>(std::stoul(line, nullptr, 16)));
    }
    return codes;
}

// All 65,536 values, each at the index equal to itself. When a comparison fails, the index
// reported is the word, and it stood at the base + 2 * index.
std::vector<std::uint16_t> EveryWord() {
    std::vector<std::uint16_t> words(0x10000);
    // The counter is wider than a word; a 16-bit one would go from 0xFFFF back to 0 and the loop
    // would not end.
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(i);
    }
    return words;
}

// decode's listing of every word, read back by encode, gives every word again, wherever the
// listing stands.
TEST(CliRoundTrip, DecodeListingEncodesToTheSameWords) {
    // decode and encode check each other here with no GNU tool, so this test runs everywhere. It
    // would miss a mistake that both make alike, which the tests against objdump are for.
    ScratchDir scratch("cli-round-trip");
    const fs::path image = scratch.Path() / "every.bin";
    const fs::path codes = scratch.Path() / "codes.txt";
    const auto words = EveryWord();
    ASSERT_TRUE(WriteBigEndian(image, words));
    // The image is 0x20000 bytes long, so from 0x8FFE0000 its last word stands at 0x8FFFFFFE.
    // These addresses have the top bit set, where arithmetic in signed 32-bit numbers would go
    // wrong.
    for (const char* base : {"0x00100000", "0x06004000", "0x8FFE0000"}) {
        // The shell returns the status of the last command, encode, so 0 means that no line of the
        // listing was refused. If decode stopped early, the missing codes show in the comparison
        // below.
        ASSERT_EQ(gnu_tools::Run(ShellQuoted(Program()) + " decode --binary " + Quoted(image) +
                                 " --base " + base + " | " + ShellQuoted(Program()) + " encode > " +
                                 Quoted(codes)),
                  0)
            << base;
        EXPECT_EQ(ReadCodes(codes), words) << base;
    }
}

// objdump's listings read back: -D of a raw image, and -d of a linked program whose targets
// are bare hex numbers with "<symbol>" marks.
TEST(CliRoundTrip, ObjdumpListingsEncodeToTheSameWords) {
    // The first half needs objdump alone, the second the assembler and linker as well; the test is
    // skipped as a whole when one is missing.
    const auto objdump = FindOnPath("sh-elf-objdump");
    const auto as = FindOnPath("sh-elf-as");
    const auto ld = FindOnPath("sh-elf-ld");
    if (!objdump || !as || !ld) {
        GTEST_SKIP() << "GNU binutils for SH not found on PATH; install binutils-sh-elf";
    }
    ScratchDir scratch("cli-objdump-round-trip");
    const fs::path image = scratch.Path() / "every.bin";
    const fs::path listing = scratch.Path() / "objdump.txt";
    const fs::path codes = scratch.Path() / "codes.txt";
    const auto words = EveryWord();
    ASSERT_TRUE(WriteBigEndian(image, words));
    ASSERT_EQ(gnu_tools::Run(Quoted(*objdump) + " -D -z -b binary -m sh2 -EB " +
                             "--adjust-vma=0x06010000 " + Quoted(image) + " > " + Quoted(listing)),
              0);
    // Keeps the lines where a colon and a tab follow the address and drops objdump's headings and
    // blank lines. -P is needed for grep to read \t as a tab.
    ASSERT_EQ(gnu_tools::Run("grep -P ':\\t' " + Quoted(listing) + " | " + ShellQuoted(Program()) +
                             " encode > " + Quoted(codes)),
              0);
    EXPECT_EQ(ReadCodes(codes), words);

    const fs::path source = scratch.Path() / "start.s";
    const fs::path object = scratch.Path() / "start.o";
    const fs::path program = scratch.Path() / "start.elf";
    // Has branches forward and back and loads of both sizes, so that objdump writes targets in
    // each of these forms. The stream is a temporary, closed at the end of this statement, before
    // the assembler opens the file.
    std::ofstream(source) << "\t.text\n\t.global _start\n_start:\n\tmov.l stack,r15\n"
                             "\tbsr clear_longs\n\tnop\nloop:\n\tbt/s loop\n\tnop\n"
                             "\tmova data,r0\n\tmov.w half,r1\n\tbra loop\n\tnop\n"
                             "clear_longs:\n\tmov #0x10,r0\n\trts\n\tnop\n\t.align 2\n"
                             "half:\t.short 0x1234\n\t.align 2\ndata:\t.long 0x06100000\n"
                             "stack:\t.long 0x06100000\n";
    ASSERT_EQ(gnu_tools::Run(Quoted(*as) + " -big -o " + Quoted(object) + " " + Quoted(source)), 0);
    // Linked, and not just assembled, so that every target is a final address and the program
    // stands at 0x06004000.
    ASSERT_EQ(gnu_tools::Run(Quoted(*ld) + " -e _start -Ttext 0x06004000 -o " + Quoted(program) +
                             " " + Quoted(object)),
              0);
    // Writes over the listing of the first half, which has been compared by now.
    ASSERT_EQ(
        gnu_tools::Run(Quoted(*objdump) + " -d -z " + Quoted(program) + " > " + Quoted(listing)),
        0);
    const auto theirs = ReadListing(listing);
    // Guards against a listing that could not be read: two empty lists of codes would be equal.
    ASSERT_GT(theirs.size(), 10U);
    // Makes sure that the listing really has the marks this half is about. Without them it would
    // repeat what the first half has shown.
    ASSERT_NE(ReadAll(listing).find("<clear_longs>"), std::string::npos);
    ASSERT_EQ(gnu_tools::Run("grep -P ':\\t' " + Quoted(listing) + " | " + ShellQuoted(Program()) +
                             " encode > " + Quoted(codes)),
              0);
    // Built from objdump's own bytes and not from the source, so it needs no change when the
    // source does. It relies on theirs going through the lines in the order of the file.
    std::vector<std::uint16_t> expected;
    for (const auto& [address, line] : theirs) {
        // objdump parts the two bytes of a word with a blank, so the digits are at 0 and 3: "af
        // fe" gives "affe", 0xAFFE.
        expected.push_back(static_cast<std::uint16_t>(
            std::stoul(line.bytes.substr(0, 2) + line.bytes.substr(3, 2), nullptr, 16)));
    }
    EXPECT_EQ(ReadCodes(codes), expected);
}

// A listing line's code is checked against its text; its address sets the PC.
TEST(CliRoundTrip, ListingLinesSayWhereTheyStandAndWhatTheyHold) {
    CliRunner cli;
    // The second line gives its address, 0x06004010, and the third has none, so it stands at
    // 0x06004012. Its target is 0x06005002 - 0x06004016 = 0xFEC bytes away, 0x7F6 words, hence
    // A7F6. The A7FF before its text is a log row's code, which has no address and is not held
    // against it. The last line does give an address, where the text makes A7FF and not A7FE.
    const CliRun run = cli.Shell(
        "printf '06004000:\\tA7FF\\tbra 0x6005002\\n 6004010:\\taf fe       \\tbra\\t6004010 "
        "<loop>\\nA7FF\\tBRA 0x06005002\\n06004000:\\tA7FE\\tbra 0x6005002\\n' | "
        "{cli} encode --listing");
    // The listing has one form whatever the input looked like: capitals, objdump's spacing and its
    // "<loop>" mark are gone.
    EXPECT_EQ(run.out,
              "06004000:\tA7FF\tbra 0x6005002\n06004010:\tAFFE\tbra 0x6004010\n"
              "06004012:\tA7F6\tbra 0x6005002\n----\n");
    EXPECT_EQ(run.err,
              "korvane-cli: line 4: the listing gives the code A7FE, but its text encodes to "
              "A7FF at 0x06004000\n");
    // One refused line is enough for status 1, though the three before it were encoded.
    EXPECT_EQ(run.status, 1);
}

}  // namespace
