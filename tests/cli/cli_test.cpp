// korvane-cli as a user runs it: each case gives the arguments and standard input, and
// expects standard output, standard error and the exit status exactly.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gnu_tools.h"

namespace {

using namespace gnu_tools;

struct CliRun {
    std::string out;
    std::string err;
    int status = -1;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The bytes of the test file: bt.s, nop, a word that is no instruction.
const std::string kCode("\x8D\x80\x00\x09\xFF\xFF", 6);

class CliRunner {
public:
    CliRunner() : scratch_("cli") {
        std::ofstream(Code(), std::ios::binary) << kCode;
        std::ofstream(OddFile(), std::ios::binary) << kCode.substr(0, 3);
    }

    fs::path Code() const { return scratch_.Path() / "code.bin"; }
    fs::path OddFile() const { return scratch_.Path() / "odd.bin"; }

    // "{code}" and "{odd}" in a text stand for the paths of the test files.
    std::string WithPaths(std::string text) const {
        for (const auto& [name, path] : {std::pair{"{code}", Code()}, {"{odd}", OddFile()}}) {
            if (const auto at = text.find(name); at != std::string::npos) {
                text.replace(at, std::string(name).size(), path.string());
            }
        }
        return text;
    }

    CliRun operator()(const std::vector<std::string>& arguments, const std::string& input = "") {
        const fs::path in = scratch_.Path() / "in.txt";
        const fs::path out = scratch_.Path() / "out.txt";
        const fs::path err = scratch_.Path() / "err.txt";
        std::ofstream(in, std::ios::binary) << input;
        std::string command = ShellQuoted(KORVANE_CLI);
        for (const std::string& argument : arguments) {
            command += " " + ShellQuoted(WithPaths(argument));
        }
        command += " < " + Quoted(in) + " > " + Quoted(out) + " 2> " + Quoted(err);
        const int status = std::system(command.c_str());
        CliRun run;
        run.out = ReadAll(out);
        run.err = ReadAll(err);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

private:
    ScratchDir scratch_;
};

struct CliCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    const char* out;
    const char* err;
    int status;
};

void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

class CliTable : public testing::TestWithParam<CliCase> {};

TEST_P(CliTable, PrintsAndExitsAsExpected) {
    const CliCase& c = GetParam();
    CliRunner cli;
    const CliRun run = cli(c.arguments, c.input);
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
     "0009\n8DF3\n", "korvane-cli: line 3: unknown instruction 'mvo'\n", 1},
    {"EncodeDashReadsStdinInPlace", {"encode", "nop", "-", "rts"}, "sett\nadd #300,r1\n",
     "0009\n0018\n000B\n", "korvane-cli: line 3: #300 does not fit in 8 bits (-128..255)\n", 1},
    {"EncodeDecimalPc", {"encode", "--pc", "100679680", "bra 0x06004000"}, "",
     "AFFE\n", "", 0},
    {"DecodeWords", {"decode", "--pc", "0x06004012", "8D80", "$0009", "ffffh"}, "",
     "06004012:\t8D80\tbt.s 0x6003f16\n06004014:\t0009\tnop\n06004016:\tFFFF\t.word 0xffff\n", "", 0},
    {"DecodeStdinSkipsBlankLines", {"decode"}, "8d80\n\n0x0009\n",
     "06004000:\t8D80\tbt.s 0x6003f04\n06004002:\t0009\tnop\n", "", 0},
    {"DecodeRefusedWord", {"decode", "zz", "0009"}, "",
     "06004002:\t0009\tnop\n", "korvane-cli: line 1: 'zz' is not a 16-bit hex word\n", 1},
    {"DecodeBinary", {"decode", "--binary", "{code}", "--base", "0x06004012"}, "",
     "06004012:\t8D80\tbt.s 0x6003f16\n06004014:\t0009\tnop\n06004016:\tFFFF\t.word 0xffff\n", "", 0},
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
     "", "korvane-cli: bad address --pc '0x6zz': give 0x and hex digits, or decimal, up to 0xFFFFFFFF\n", 2},
    {"AddressPast32Bits", {"decode", "--pc", "0x100000000", "0009"}, "",
     "", "korvane-cli: bad address --pc '0x100000000': give 0x and hex digits, or decimal, up to 0xFFFFFFFF\n", 2},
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
     "korvane-cli " KORVANE_VERSION "\n", "", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Runs, CliTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CliCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(Cli, HelpGoesToStandardOutput) {
    CliRunner cli;
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"encode", "--help"}, {"decode", "-h", "0009"}}) {
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.status, 0) << arguments.front();
        EXPECT_NE(run.out.find("SYNOPSIS"), std::string::npos) << arguments.front();
        EXPECT_EQ(run.err, "");
    }
}

// A listing compares with objdump's line by line: address and text are the same. The image is
// large enough for the listing to remember the texts of the words it has written.
TEST(Cli, BinaryListingMatchesObjdumpLineByLine) {
    const auto objdump = FindOnPath("sh-elf-objdump");
    if (!objdump) {
        GTEST_SKIP() << "sh-elf-objdump not found on PATH; install binutils-sh-elf";
    }
    ScratchDir scratch("cli-objdump");
    std::vector<std::uint16_t> words(0x20000);
    std::uint32_t seed = 12345;
    for (std::uint16_t& word : words) {
        seed = seed * 1103515245U + 12345U;
        word = static_cast<std::uint16_t>(seed >> 16);
    }
    const fs::path image = scratch.Path() / "image.bin";
    const fs::path theirs = scratch.Path() / "objdump.txt";
    const fs::path ours = scratch.Path() / "korvane.txt";
    ASSERT_TRUE(WriteBigEndian(image, words));
    ASSERT_EQ(
        gnu_tools::Run(Quoted(*objdump) + " -D -b binary -m sh2 -EB --adjust-vma=0x06010000 " +
                       Quoted(image) + " > " + Quoted(theirs)),
        0);
    ASSERT_EQ(gnu_tools::Run(ShellQuoted(KORVANE_CLI) + " decode --binary " + Quoted(image) +
                             " --base 0x06010000 > " + Quoted(ours)),
              0);
    const auto listing = ReadListing(theirs);
    std::ifstream in(ours);
    std::string line;
    std::size_t lines = 0;
    int mismatches = 0;
    while (std::getline(in, line)) {
        ++lines;
        const std::size_t colon = line.find(":\t");
        const auto address =
            static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        const std::string text = line.substr(line.rfind('\t') + 1);
        const auto theirsLine = listing.find(address);
        if ((theirsLine == listing.end() || theirsLine->second.text != text) &&
            ++mismatches <= 10) {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(lines, words.size());
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
