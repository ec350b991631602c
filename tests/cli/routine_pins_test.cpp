// korvane-cli asm's routines as users see them, byte for byte: the layout of literal pools, .org
// in a piece of its own, data and alignments at their limits, pieces that share a byte, what may
// not stand in a delay slot, symbols that may not change, and character constants and 64-bit
// shifts as GNU as reads them.
//
// Each source is assembled as written, and again with an .expect line after it: asm passes over
// .expect, but a routine that holds one is never made in the assembler's quick single pass, so
// the second run pins the same behaviour in the passes that make every other routine. A source
// that is refused holds nothing else that the single pass leaves to the passes (it ends with
// an instruction, not a pool load), so that a check the single pass drops shows as a routine made.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cli_process.h"
#include "gnu_tools.h"

namespace {

using namespace gnu_tools;
using namespace cli_process;

// What asm ignores, and what keeps a routine from the single pass.
constexpr const char* kForcesThePasses = "\t.expect 0x06004000, \"0009\"\n";

struct RoutineCase {
    const char* name;
    const char* source;   // r.s
    const char* options;  // asm's options before the file
    const char* out;
    const char* err;  // "r.s:LINE: message" lines
    int status;
};

void PrintTo(const RoutineCase& c, std::ostream* os) {
    *os << c.name;
}

// asm run on source, written to r.s in a scratch folder and named so in the messages.
CliRun AssembleSource(const std::string& source, const std::string& options) {
    const ScratchDir scratch("routine-pins");
    std::ofstream(scratch.Path() / "r.s", std::ios::binary) << source;
    return RunBashScript("cd " + Quoted(scratch.Path()) + " && " + ShellQuoted(Program()) +
                             " asm " + options + " r.s",
                         scratch.Path());
}

class RoutinePins : public testing::TestWithParam<RoutineCase> {};

TEST_P(RoutinePins, AssembledAsWrittenAndByThePasses) {
    const RoutineCase& c = GetParam();
    for (const bool passes : {false, true}) {
        SCOPED_TRACE(passes ? "with .expect after it (the passes)" : "as written");
        const CliRun run =
            AssembleSource(std::string(c.source) + (passes ? kForcesThePasses : ""), c.options);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
    }
}

// clang-format off
const RoutineCase kCases[] = {
    // A word and a longword of the same value are two constants of two sizes: each its own
    // entry, in either order.
    {"WordAndLongwordOfOneValue", "\tmov.w #1,r1\n\tmov.l #1,r2\n\trts\n\tnop\n", "--format hex",
     "9104\nD201\n000B\n0009\n0000\n0001\n0001\n0009\n", "", 0},
    {"LongwordAndWordOfOneValue", "\tmov.l #-1,r2\n\tmov.w #-1,r1\n\trts\n\tnop\n", "--format hex",
     "D201\n9103\n000B\n0009\nFFFF\nFFFF\nFFFF\n0009\n", "", 0},
    // The pool: its longwords first, from an address aligned to 4 (code padding before), then
    // its words, each in the order of its first load; at a .pool and at the end.
    {"PoolLongwordsAlignedThenWords",
     "\tmov.w #0x1234,r1\n\tmov.l #0x55667788,r2\n\tmov.w #0x4321,r3\n\trts\n\tnop\n", "--format hex",
     "9106\nD202\n9305\n000B\n0009\n0009\n5566\n7788\n1234\n4321\n", "", 0},
    {"PoolAtAPoolDirective",
     "\tmov.w #0x1234,r1\n\tmov.l #0x55667788,r2\n\tbra 1f\n\tnop\n\t.pool\n"
     "1:\tmov.w #0x4321,r3\n\trts\n\tnop\n", "--format hex",
     "9104\nD201\nA003\n0009\n5566\n7788\n1234\n9301\n000B\n0009\n4321\n0009\n", "", 0},
    // A word constant written without a sign, 0x8000..0xFFFF, is the word; past it, refused.
    {"WordConstantsWrittenUnsigned",
     "\tmov.w #0x8000,r1\n\tmov.w #0xFFFF,r2\n\tmov.w #0x7FFF,r3\n\trts\n\tnop\n", "--format hex",
     "9103\n9203\n9303\n000B\n0009\n8000\nFFFF\n7FFF\n", "", 0},
    {"WordConstantPastAWord", "\tmov.w #0x10000,r1\n\trts\n\tnop\n", "--format hex",
     "", "r.s:1: '#0x10000' does not fit mov.w (-32768..65535)\n", 1},
    {"WordConstantBelowAWord", "\tmov.w #-32769,r2\n\trts\n\tnop\n", "--format hex",
     "", "r.s:1: '#-32769' does not fit mov.w (-32768..65535)\n", 1},
    // A pool cannot be a delay slot: after a delayed branch, a .pool with constants to place is
    // refused; one with none places nothing there.
    {"PoolInTheSlotOfBra", "\tmov.l #5,r0\n\tbra 1f\n\t.pool\n1:\tnop\n", "--format hex",
     "", "r.s:2: a literal pool follows delayed branch bra: its delay slot holds no instruction\n", 1},
    {"PoolInTheSlotOfRts", "\tmov.w #5,r0\n\trts\n\t.pool\n\tnop\n", "--format hex",
     "", "r.s:2: a literal pool follows delayed branch rts: its delay slot holds no instruction\n", 1},
    {"EmptyPoolAfterABranch", "\tbra 1f\n\t.pool\n1:\tnop\n", "--format hex", "AFFF\n0009\n", "", 0},
    // .org of an expression of labels is an address: in a piece of .at, the offset counts from
    // the piece's address; in the piece at the origin, from the origin.
    {"OrgOfALabelInAnAtPiece", "\tnop\n\t.at 0x06008000\nL:\t.byte 1\n\t.org L+4\n\t.byte 2\n",
     "--format ar", "16004000 0009\n36008000 0001\n36008004 0002\n", "", 0},
    {"OrgOfDotInAnAtPiece", "\tnop\n\t.at 0x06008000\n\t.byte 1\n\t.org .+3\n\t.byte 2\n",
     "--format ar", "16004000 0009\n36008000 0001\n36008004 0002\n", "", 0},
    {"OrgOfALabelAtTheOrigin", "L:\t.byte 1\n\t.org L+4\n\t.byte 2\n",
     "--format ar", "36004000 0001\n36004004 0002\n", "", 0},
    // .word and .short off a 2-byte boundary are refused as .long is off a 4-byte one.
    {"WordAtAnOddAddress", "\t.byte 1\n\t.word 2\n", "--format hex",
     "", "r.s:2: .word at 0x06004001 is not on a 2-byte boundary: align it first (.align 1)\n", 1},
    {"ShortAtAnOddAddress", "\t.byte 1\n\t.short 2\n", "--format hex",
     "", "r.s:2: .short at 0x06004001 is not on a 2-byte boundary: align it first (.align 1)\n", 1},
    {"LongAtAnOddAddress", "\t.byte 1\n\t.long 2\n", "--format hex",
     "", "r.s:2: .long at 0x06004001 is not on a 4-byte boundary: align it first (.align 2)\n", 1},
    {"WordsOnTheirBoundary", "\t.byte 1,2\n\t.word 3\n\t.short 4\n", "--format hex",
     "0102\n0003\n0004\n", "", 0},
    // The largest alignments, 2^16, are taken (code padding up to 0x06010000); past them,
    // refused.
    {"Align16", "\tnop\n\t.align 16\n\t.byte 2\n", "--format ar --origin 0x0600FFFC",
     "1600FFFC 0009\n1600FFFE 0009\n36010000 0002\n", "", 0},
    {"P2align16", "\tnop\n\t.p2align 16\n\t.byte 2\n", "--format ar --origin 0x0600FFFC",
     "1600FFFC 0009\n1600FFFE 0009\n36010000 0002\n", "", 0},
    {"Balign65536", "\tnop\n\t.balign 65536\n\t.byte 2\n", "--format ar --origin 0x0600FFFC",
     "1600FFFC 0009\n1600FFFE 0009\n36010000 0002\n", "", 0},
    {"AlignPastTheLargest", "\tnop\n\t.align 17\n", "--format ar",
     "", "r.s:2: .align '17' is out of range: it gives a power of two, 0..16\n", 1},
    {"P2alignPastTheLargest", "\tnop\n\t.p2align 17\n", "--format ar",
     "", "r.s:2: .p2align '17' is out of range: it gives a power of two, 0..16\n", 1},
    {"BalignPastTheLargest", "\tnop\n\t.balign 131072\n", "--format ar",
     "", "r.s:2: .balign '131072' is no power of two up to 65536\n", 1},
    // Pieces that share one byte overlap, whichever comes first and the piece at the origin
    // too; pieces that only touch do not.
    {"PiecesShareTheLastByte", "\t.at 0x06008000\n\t.long 1\n\t.at 0x06008003\n\t.byte 2\n",
     "--format ar", "", "r.s:3: the piece at 0x06008003..0x06008003 overlaps the one at "
     "0x06008000..0x06008003 (.at on line 1)\n", 1},
    {"PiecesShareTheFirstByte", "\t.at 0x06008003\n\t.byte 2\n\t.at 0x06008002\n\t.word 1\n",
     "--format ar", "", "r.s:3: the piece at 0x06008002..0x06008003 overlaps the one at "
     "0x06008003..0x06008003 (.at on line 1)\n", 1},
    {"PieceSharesTheOriginsLastByte", "\tnop\n\t.at 0x06004001\n\t.byte 2\n",
     "--format ar", "", "r.s:2: the piece at 0x06004001..0x06004001 overlaps the one at "
     "0x06004000..0x06004001 (from the origin)\n", 1},
    {"PiecesThatTouch", "\t.at 0x06008000\n\t.long 1\n\t.at 0x06008004\n\t.byte 2\n",
     "--format ar", "16008000 0000\n16008002 0001\n36008004 0002\n", "", 0},
    // Only a symbol of .set or = may be set again; one of .equ or a label may not, and the
    // message names the line that set it.
    {"SetAfterEqu", "\t.equ X,1\n\t.set X,2\n", "--format hex",
     "", "r.s:2: symbol 'X' is already defined (on line 1)\n", 1},
    {"SetAfterLabel", "X:\tnop\n\t.set X,2\n", "--format hex",
     "", "r.s:2: symbol 'X' is already defined (on line 1)\n", 1},
    {"AssignedAfterEqu", "\t.equ X,1\n\tX = 2\n", "--format hex",
     "", "r.s:2: symbol 'X' is already defined (on line 1)\n", 1},
    {"AssignedAfterLabel", "X:\tnop\n\tX = 2\n", "--format hex",
     "", "r.s:2: symbol 'X' is already defined (on line 1)\n", 1},
    {"SetAfterSetThenEqu", "\t.set X,1\n\t.equ X,2\n\t.set X,3\n", "--format hex",
     "", "r.s:3: symbol 'X' is already defined (on line 2)\n", 1},
    {"SetAgainAndAgain", "\t.set X,1\n\t.word X\n\tX = 2\n\t.word X\n\t.set X,3\n\t.word X\n",
     "--format hex", "0001\n0002\n0003\n", "", 0},
    // Expressions in 64 bits, as GNU as reckons them: 1 << 32 is 0x100000000, refused where it
    // does not fit.
    {"ShiftPast32Bits",
     "\t.long (1 << 32) >> 4\n\t.long (1<<32)-1\n\tmov #(1 << 32) >> 28,r0\n\t.word 1 << 32 >> 17\n",
     "--format hex", "1000\n0000\nFFFF\nFFFF\nE010\n8000\n", "", 0},
    {"ShiftPast32BitsInAPool", "\tmov.l #(1<<32)>>4,r3\n\trts\n\tnop\n", "--format hex",
     "D301\n000B\n0009\n0009\n1000\n0000\n", "", 0},
    {"ShiftPast32BitsRefusedAsData", "\t.long 1 << 32\n", "--format hex",
     "", "r.s:1: '1 << 32' (4294967296) does not fit .long (-2147483648..4294967295)\n", 1},
    {"ShiftPast32BitsRefusedAsAnImmediate", "\tmov #1<<32,r0\n", "--format hex",
     "", "r.s:1: '4294967296' does not fit in 32 bits\n", 1},
    // A character constant is read whole, its closing quote too, where a number stands: ';'
    // and ',' in it split neither statements nor operands.
    {"CharacterConstants",
     "\tmov #'a',r0\n\tmov #';',r0\n\tmov #',',r0\n\t.byte ';';\t.byte ',' , 'a'\n", "--format hex",
     "E061\nE03B\nE02C\n3B2C\n61\n", "", 0},
    {"CharacterConstantsInAPool", "\tmov.l #';',r1\n\tmov.w #',',r2\n\trts\n\tnop\n",
     "--format hex", "D101\n9203\n000B\n0009\n0000\n003B\n002C\n0009\n", "", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Asm, RoutinePins, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RoutineCase>& row) {
                             return std::string(row.param.name);
                         });

// Character constants wherever a number stands, and shifts past 32 bits: byte for byte what
// sh-elf-as and sh-elf-ld make of the same source, in both ways of assembling.
TEST(RoutinePinsGnu, CharacterConstantsAndShiftsAsGnuAsReadsThem) {
    const auto gnu = FindGnuLinker();
    if (!gnu) {
        GTEST_SKIP() << "GNU binutils for SH are not installed";
    }
    const std::string source =
        "\tmov\t#'a',r0\n"
        "\tmov\t#';',r0\n"
        "\tmov\t#',',r0\n"
        "\tmov\t#'!',r0\n"
        "\tmov\t#'a'+1,r1\n"
        "\tcmp/eq\t#',',r0\n"
        "\tmov.b\t@(';',gbr),r0\n"
        "\tmov.l\t@(',',r1),r2\n"
        "\t.byte\t'a', ';', ',', '!'\n"
        "\t.byte\t';';\t.byte ','\n"
        "\t.byte\t'''\n"
        "\t.align\t1\n"
        "\t.equ\tC, ','\n"
        "\tmov\t#C,r2\n"
        "\t.word\t';'*2, 1 << 32 >> 17\n"
        "\t.align\t2\n"
        "\t.long\t(1 << 32) >> 4, (1 << 32) - 1, ';' << 24\n"
        "\tmov\t#(1 << 32) >> 28,r3\n";
    const ScratchDir scratch("routine-pins-gnu");
    const fs::path file = scratch.Path() / "gnu.s";
    std::ofstream(file, std::ios::binary) << source;
    const auto expected = GnuFlatImage(*gnu, file, "0x06004000", scratch.Path());
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->size(), 48U);
    for (const bool passes : {false, true}) {
        SCOPED_TRACE(passes ? "with .expect after it (the passes)" : "as written");
        const CliRun run =
            AssembleSource(source + (passes ? kForcesThePasses : ""), "--format binary");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out == *expected) << "the image differs from GNU's";
    }
}

}  // namespace
