/*
 * Checks EncodeLine, which turns one line of assembly text at a given PC into a 16-bit code, an
 * empty result or a refusal with a message. Outcome flattens each result into one string, so that
 * a single equality covers status, code and message. The checks come from three sides: the texts
 * made from every 16-bit word must encode back to that word, random lines must be encoded or
 * refused with a reason, and two tables fix exact codes and exact messages. The tables share one
 * parameterized test, so a new case is only a new row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "code_decoder.h"
#include "code_generator.h"
#include "gnu_code_text.h"
#include "hex_text.h"
#include "line_encoder.h"

namespace {

// Four digits without a prefix, the form the tables' expected codes are written in, such as
// "A7FF". The words passed in are at most 0xFFFF, so the cast to a signed type leaves their value
// unchanged.
std::string Hex4(std::uint32_t word) {
    return FormatHex(static_cast<std::int32_t>(word), 4);
}

// What EncodeLine made of a line: the code, or the message.
std::string Outcome(const EncodedLine& line) {
    // There is no default label, so compilers that check switches over enums can point here when
    // EncodeStatus gains a value.
    switch (line.Status) {
        case EncodeStatus::Encoded:
            return Hex4(line.Code);
        case EncodeStatus::Empty:
            return "(empty)";
        case EncodeStatus::Refused:
            // The prefix keeps a message from being mistaken for a code when the strings are
            // compared.
            return "refused: " + line.Message;
    }
    // Reached only if Status holds a value outside the three cases; it gives every path a return
    // value.
    return {};
}

// Both spellings of every word, at PCs the window can hold: the decoder's GNU text and the
// command line the generator writes for the decoded request encode to the word again.
TEST(LineEncoder, EveryWordsTextsEncodeToTheWordAtAnyPc) {
    // Two of these PCs are multiples of 4 and two are 2 past one. Both matter for PC-relative
    // mov.l, whose base is PC + 4 rounded down to a multiple of 4: at 0x06004002 the base is
    // 0x06004004, the same as at 0x06004000.
    constexpr std::uint32_t kPcs[] = {0x06000000, 0x06004002, 0x0608ACE6, 0x060FFBFC};
    int mismatches = 0;
    for (const std::uint32_t pc : kPcs) {
        // The counter is wider than the word on purpose: a 16-bit one would wrap from 0xFFFF to 0
        // and the loop would not end.
        for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
            const auto code = static_cast<std::uint16_t>(word);
            // The texts write branch targets as absolute addresses, so decoding, text and encoding
            // must all use the same PC. A7FF, for instance, is a branch to 0x06005002 only at
            // 0x06004000.
            const DecodedCode decoded = DecodeCode(code, pc);
            // The generator is given a request only when the word decoded to an instruction. For
            // other words the GNU text stands in both places, which keeps the array at two entries
            // and merely checks that text twice.
            std::string texts[] = {GnuCodeText(code, pc),
                                   decoded.IsInstruction ? GenerateCode(decoded.Request).CommandLine
                                                         : GnuCodeText(code, pc)};
            for (const std::string& text : texts) {
                const std::string outcome = Outcome(EncodeLine(text, pc));
                // The count rises only on a mismatch, because && stops at the first false part.
                // The first 20 are printed and the rest only counted, so a broad failure stays
                // readable while the total below is still exact.
                if (outcome != Hex4(word) && ++mismatches <= 20) {
                    ADD_FAILURE() << Hex4(word) << " at " << FormatHex(static_cast<int>(pc), 8)
                                  << ": \"" << text << "\" gives " << outcome;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Lines put together at random from the parts lines are made of, some of them then damaged by
// a stray byte: never a crash (the sanitizer build watches for reads past the text), a refused
// line always says why, and a line that encodes means what its code's GNU text means.
TEST(LineEncoder, AnyLineIsEncodedOrRefusedWithAMessage) {
    // Mixes cases, sizes and both separators of the delayed or sized forms, and adds "mvo", which
    // is no instruction, so that the unknown-mnemonic path is drawn as well.
    static constexpr std::string_view kMnemonics[] = {
        "mov.l", "MOV.W", "mov.b", "mov",  "add",    "bra",   "BT/S", "trapa", "braf",
        "ldc",   "sts.l", "and.b", "mova", "cmp/eq", ".word", "nop",  "mvo"};
    // Values at and just past the limits of the fields: -128 and 255 fit an 8-bit immediate, -129
    // and 256 do not. With the PC at 0x06004000, 0x06004102 is the farthest target of bt and
    // 0x06005002 that of bra, while 0x06004003 is odd. "0x" and "-" have no digits at all.
    static constexpr std::string_view kNumbers[] = {
        "-129", "-128",       "-1",         "0",          "1",          "4",    "15",
        "60",   "64",         "255",        "256",        "1020",       "0x3c", "$ff",
        "0FFh", "0x06004000", "0x06004102", "0x06005002", "0x06004003", "0x",   "-"};
    static constexpr std::string_view kNamed[] = {"gbr", "vbr", "sr", "pr", "mach", "pc"};
    // "\xE2" and "\x80" are the first two bytes of the UTF-8 en dash, so either one alone is
    // broken UTF-8. The NUL needs its explicit length: built from the literal alone, the view
    // would end before it and insert nothing.
    static constexpr std::string_view kStray[] = {
        "(", ")", ",", "@", "#", "+", "\xE2", "\x80", "!", ".", " ", std::string_view("\0", 1)};
    // The fixed seed makes a failure repeatable with the same build. The distributions may map the
    // same numbers differently in another standard library, so the lines can differ between
    // toolchains.
    std::mt19937 random(20240915);
    // Both bounds of the distribution are included, hence the size minus 1. The list must not be
    // empty, or that subtraction would wrap.
    const auto pick = [&random](const auto& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)];
    };
    // Draws 0 to 99, so exactly percent of the 100 values count as true: 20 accepts 0 to 19.
    const auto chance = [&random](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    // The upper bound is 16, not 15, so that about one register in 17 is r16, which must be
    // refused.
    const auto reg = [&] {
        return "r" + std::to_string(std::uniform_int_distribution<int>(0, 16)(random));
    };
    // Operands are drawn without regard to the mnemonic, so many lines pair an instruction with a
    // kind it does not take. That is what reaches the refusals.
    const auto operand = [&]() -> std::string {
        switch (std::uniform_int_distribution<int>(0, 11)(random)) {
            case 0:
                return reg();
            case 1:
                return "@" + reg();
            case 2:
                return "@" + reg() + " +";
            case 3:
                // Pre-decrement as the log writes it, with an en dash and blanks in place of "@-".
                return "@ \u2013 " + reg();
            case 4:
                return "@(" + std::string(pick(kNumbers)) + ", " + reg() + ")";
            case 5:
                return "@(" + std::string(pick(kNumbers)) + ",gbr)";
            case 6:
                return "@(r0," + (chance(50) ? reg() : std::string("gbr")) + ")";
            case 7:
                return "#" + std::string(pick(kNumbers));
            case 8:
                return std::string(pick(kNumbers));
            case 9:
                return "@(" + std::string(pick(kNumbers)) + ")";
            case 10:
                // The form braf takes. At this PC its base must be 0x06004004, which kNumbers does
                // not hold, so this case exercises the refusal of a wrong base.
                return reg() + " + " + std::string(pick(kNumbers));
            default:
                return std::string(pick(kNamed));
        }
    };
    int encoded = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line(pick(kMnemonics));
        for (int i = std::uniform_int_distribution<int>(0, 3)(random); i > 0; --i) {
            // The mnemonics hold no blank, so the first operand is set off by one and later ones
            // by a comma: "mov" becomes "mov r3", then "mov r3, #4".
            line += (line.find(' ') == std::string::npos ? " " : ", ") + operand();
        }
        if (chance(20)) {
            // The position may equal the size, so the stray byte can also land before the first
            // character or after the last.
            line.insert(std::uniform_int_distribution<std::size_t>(0, line.size())(random),
                        pick(kStray));
        }
        const EncodedLine result = EncodeLine(line, 0x06004000);
        // An Empty result passes unchecked: a stray "!" at the very start turns the whole line
        // into a comment.
        if (result.Status == EncodeStatus::Refused) {
            EXPECT_FALSE(result.Message.empty()) << "\"" << line << "\"";
        } else if (result.Status == EncodeStatus::Encoded) {
            ++encoded;
            const std::string text = GnuCodeText(result.Code, 0x06004000);
            // The random line has no expected code of its own, so the check goes through the code
            // it gave: its GNU text must lead back to the same code.
            EXPECT_EQ(Outcome(EncodeLine(text, 0x06004000)), Hex4(result.Code))
                << "\"" << line << "\" as \"" << text << "\"";
        }
    }
    EXPECT_GT(encoded, 200);  // not all refused for one early reason
}

struct LineCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* text;
    std::uint32_t pc;
    const char* outcome;  // the code, "(empty)" or "refused: " and the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Without it, failures would show the row as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeLineTable : public testing::TestWithParam<LineCase> {};

TEST_P(EncodeLineTable, GivesCodeOrMessage) {
    const LineCase& c = GetParam();
    // Outcome returns a std::string, so the comparison with the row's C string is by content, not
    // by pointer.
    EXPECT_EQ(Outcome(EncodeLine(c.text, c.pc)), c.outcome) << "\"" << c.text << "\"";
}

// Most rows use this PC. Branches count from PC + 4 = 0x06004004 in steps of 2: the target
// 0x06005002 is 0xFFE ahead, which gives 0x7FF and the code A7FF, and 0x06003004 is 0x1000 behind,
// which gives 0x800 in 12 bits and A800. Other fields are scaled too: the displacement 0x3C of
// mov.l is stored as 15, the last digit of 535F, and trapa's offset 0x80 as 0x20 in C320. Changing
// this value would invalidate the rows' targets and the addresses in their messages.
constexpr std::uint32_t kPc = 0x06004000;

// Spellings both tools' users write: case, blanks, number forms, the log's own rows.
// clang-format off
const LineCase kGoodLines[] = {
    {"LogRowBranch",          "BRA 0x06005002",             kPc,        "A7FF"},
    {"LogRowDisplacement",    "MOV.L @(0x03C, R5), R3",     kPc,        "535F"},
    {"LogRowPreDecHyphen",    "STC.L GBR, @ - R3",          kPc,        "4313"},
    {"LogRowPreDecEnDash",    "STS.L PR, @ \u2013 R15",     kPc,        "4F22"},
    {"LogRowTrailingBlank",   "BT/S 0x06003F04 ",           kPc,        "8D80"},
    {"LogRowFullStop",        "NEG R11, R10.",              kPc,        "6ABB"},
    {"LogRowPcRelative",      "MOV.L @(0x06004044), R3",    0x06004002, "D310"},
    {"LogRowBraf",            "BRAF R4 + 0x06004004",       kPc,        "0423"},
    {"LogRowTrapaOffset",     "TRAPA #0x080, VBR",          kPc,        "C320"},
    {"GnuTrapaNumber",        "trapa #32",                  kPc,        "C320"},
    {"GnuMixedCaseAndBlanks", "  Mov.L\t@ ( 60 , R2 ) ,r4 ", kPc,       "542F"},
    {"GnuPostIncrementBlank", "mac.w @r2 + , @r1+",         kPc,        "412F"},
    {"ImmediateNegative",     "add #-128,r1",               kPc,        "7180"},
    {"ImmediateByteAsTyped",  "add #255,r1",                kPc,        "71FF"},
    {"ImmediateDollarHex",    "mov #$7f,r1",                kPc,        "E17F"},
    {"ImmediateTrailingH",    "and #0FFh,r0",               kPc,        "C9FF"},
    {"BranchBackwardEdge",    "bra 0x6003004",              kPc,        "A800"},
    {"BranchDecimalTarget",   "bt 100679684",               kPc,        "8900"},
    {"BranchPastPcField",     "bsr 0x06100BFE",             0x060FFBFC, "B7FF"},
    {"ShortBranchLowestEdge", "bf 0x06003F04",              kPc,        "8B80"},
    {"MovlUnalignedPcSame",   "mov.l 0x6004400,r1",         0x06004002, "D1FF"},
    {"MovwHighestEdge",       "mov.w 0x6004202,r0",         kPc,        "90FF"},
    {"GbrDisplacementEdge",   "mov.l r0,@(1020,gbr)",       kPc,        "C2FF"},
    {"IndexedGbr",            "tst.b #1,@(r0,gbr)",         kPc,        "CC01"},
    {"WordDirective",         ".word 0xfff0",               kPc,        "FFF0"},
    {"WordDirectiveNegative", ".WORD -1",                   kPc,        "FFFF"},
    {"CommentAfterCode",      "nop ! does nothing",         kPc,        "0009"},
    {"BlankLine",             " \t\r",                      kPc,        "(empty)"},
    {"CommentOnly",           "! a note",                   kPc,        "(empty)"},
    {"GnuFullStop",           "neg r1,r2.",                 kPc,        "621B"},
    {"GnuTabInOperands",      "mov r1,\tr2",                kPc,        "6213"},
};

// Each message names the part of the line that is wrong and why.
const LineCase kBadLines[] = {
    {"UnknownMnemonic",       "mvo r1,r2",            kPc, "refused: unknown instruction 'mvo'"},
    {"BranchOutOfReach",      "bra 0x06006000",       kPc, "refused: target 0x06006000 is out of reach of bra at 0x06004000 (0x06003004..0x06005002)"},
    {"BranchBelowReach",      "bra 0x06003002",       kPc, "refused: target 0x06003002 is out of reach of bra at 0x06004000 (0x06003004..0x06005002)"},
    {"ShortBranchOutOfReach", "bt.s 0x6004104",       kPc, "refused: target 0x06004104 is out of reach of bt.s at 0x06004000 (0x06003F04..0x06004102)"},
    {"BranchOddTarget",       "bra 0x6004001",        kPc, "refused: target must be even"},
    {"MovwOddTarget",         "mov.w 0x6004005,r1",   kPc, "refused: target must be even"},
    {"MovlUnalignedTarget",   "mov.l 0x6004006,r3",   kPc, "refused: mov.l needs a target on a 4-byte boundary"},
    {"MovaUnalignedTarget",   "MOVA @(0x06004006), R0", kPc, "refused: mova needs a target on a 4-byte boundary"},
    {"MovlBehindPc",          "mov.l 0x6004000,r3",   kPc, "refused: target 0x06004000 is out of reach of mov.l at 0x06004000 (0x06004004..0x06004400)"},
    {"NegativeTarget",        "bra -4",               kPc, "refused: target '-4' is not an address"},
    {"ImmediateTooLarge",     "add #300,r1",          kPc, "refused: #300 does not fit in 8 bits (-128..255)"},
    {"ImmediateTooSmall",     "mov #-129,r1",         kPc, "refused: #-129 does not fit in 8 bits (-128..255)"},
    {"DisplacementTooLarge",  "mov.l @(64,r2),r4",    kPc, "refused: displacement 64 does not fit mov.l @(disp,rn) (0..60)"},
    {"DisplacementMisaligned","mov.w @(0x3,r2),r0",   kPc, "refused: displacement 0x3 of mov.w must be a multiple of 2"},
    {"GbrDisplacementTooLarge","mov.b r0,@(256,gbr)", kPc, "refused: displacement 256 does not fit mov.b @(disp,gbr) (0..255)"},
    {"TrapaOffsetMisaligned", "TRAPA #0x081, VBR",    kPc, "refused: #0x081 must be a multiple of 4 (trapa's offset in the vector table)"},
    {"TrapaOffsetTooLarge",   "TRAPA #0x400, VBR",    kPc, "refused: #0x400 does not fit trapa's vector table (0x000..0x3FC)"},
    {"BrafWrongBase",         "BRAF R4 + 0x06004008", kPc, "refused: braf at 0x06004000 adds PC + 4 = 0x06004004, not 0x06004008"},
    {"FixedRegisterOnly",     "mov.b @(4,r3),r1",     kPc, "refused: operand 2 of mov.b must be r0, not 'r1'"},
    {"IndexMustBeR0",         "mov.l @(r1,r2),r4",    kPc, "refused: operand 1 of mov.l must be @(r0,rn), not '@(r1,r2)'"},
    {"WrongControlRegister",  "ldc r3,mach",          kPc, "refused: operand 2 of ldc must be sr or gbr or vbr, not 'mach'"},
    {"PostIncrementNeeded",   "ldc.l @r1,sr",         kPc, "refused: operand 1 of ldc.l must be @rn+, not '@r1'"},
    {"NoKindFits",            "braf @r4",             kPc, "refused: operand 1 of braf must be a register r0..r15 or rn + PC + 4, not '@r4'"},
    {"TooFewOperands",        "add r1",               kPc, "refused: add takes 2 operands, not 1"},
    {"OperandCountsDiffer",   "trapa #1,vbr,r0",      kPc, "refused: trapa takes 1 or 2 operands, not 3"},
    {"NoOperandsTaken",       "nop r1",               kPc, "refused: nop takes no operands"},
    {"RegisterPastR15",       "mov r16,r1",           kPc, "refused: 'r16' is not a register (r0..r15)"},
    {"NeitherRegisterNorNumber","add foo,r1",         kPc, "refused: 'foo' is neither a register nor a number"},
    {"NotANumber",            "add #0x,r1",           kPc, "refused: '0x' is not a number"},
    {"NumberPast32Bits",      "bra 0x100000000",      kPc, "refused: '0x100000000' does not fit in 32 bits"},
    // A leading 0 that GNU as reads as octal is never guessed.
    {"LeadingZeroImmediate",  "mov #010,r0",          kPc, "refused: '010' is ambiguous: octal 8 as GNU as reads it, or decimal 10; write it without the leading 0, or in hex after 0x"},
    {"LeadingZeroNegative",   "add #-012,r1",         kPc, "refused: '012' is ambiguous: octal 10 as GNU as reads it, or decimal 12; write it without the leading 0, or in hex after 0x"},
    {"ImmediateWithoutNumber","add #,r1",             kPc, "refused: '#' needs a number"},
    {"ParenthesisMissing",    "mov.l @(4,r1,r2",      kPc, "refused: ')' is missing in '@(4,r1,r2'"},
    {"ParenthesisUnopened",   "mov.l @(4,r1)),r2",    kPc, "refused: ')' without '(' in '@(4,r1)),r2'"},
    {"EmptyOperand",          "mov.l @(4,r1),",       kPc, "refused: operand 2 is empty"},
    {"EmptyMiddleOperand",    "mov r1,,r2",           kPc, "refused: operand 2 is empty"},
    {"EmptyFirstOperand",     "mov ,r1",              kPc, "refused: operand 1 is empty"},
    {"OnlyAComma",            "nop ,",                kPc, "refused: operand 1 is empty"},
    {"TooManyOperands",       "mov r1,r2,r3,r4",      kPc, "refused: too many operands"},
    {"ParenthesesReversed",   "mov.l )4,r1(,r2",      kPc, "refused: ')' without '(' in ')4,r1(,r2'"},
    {"ParenthesisOpenedAgain","mov.l @(4,r1)(,r2",    kPc, "refused: ')' is missing in '@(4,r1)(,r2'"},
    {"PcDisplacement",        "mov.l @(12,pc),r3",    kPc, "refused: write the target's address in place of '@(12,pc)'"},
    {"WordTooLarge",          ".word 70000",          kPc, "refused: '70000' does not fit in 16 bits (-32768..65535)"},
    {"WordWithoutNumber",     ".word r1",             kPc, "refused: .word takes one number"},
};
// clang-format on

const auto kRowName = [](const testing::TestParamInfo<LineCase>& row) {
    return std::string(row.param.name);
};
INSTANTIATE_TEST_SUITE_P(Good, EncodeLineTable, testing::ValuesIn(kGoodLines), kRowName);
INSTANTIATE_TEST_SUITE_P(Bad, EncodeLineTable, testing::ValuesIn(kBadLines), kRowName);

}  // namespace
