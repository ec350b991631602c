/*
 * Runs GenerateCode on fixed requests and compares the code, the command line and the operand text
 * it returns with literals. Ordinary cases are rows of one table, which the fixture turns into
 * requests sharing the same high PC digits. Separate tests take positions without an entry,
 * register indexes out of range and operands around the 32-bit limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "code_generator.h"

namespace {

struct GenerationCase {
    const char* name;
    // Zero-based indexes into the catalogue, so inserting or moving an entry there shifts the rows
    // that point past it.
    int group, page, entry;
    // Set even where the form has no register: BraLowestBackward passes 3 and 7, and its code is
    // still A800.
    int rn, rm;
    // Hex digits of the raw field, before any scaling: "A" in MovWordRnDispScaled stays A in code
    // 816A but reads 0x014 in the command line, because a word displacement counts in twos.
    const char* operand;
    const char* pcLow;
    const char* code;
    const char* commandLine;
    // The operand after clamping to the entry's field, without leading zeros: "FFF" on an
    // eight-bit immediate becomes "FF", and an empty text becomes "0".
    const char* operandAfter;
};

// GoogleTest finds this overload by argument type and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const GenerationCase& c, std::ostream* os) {
    *os << c.name;
}

class GenerateCodeTable : public testing::TestWithParam<GenerationCase> {};

TEST_P(GenerateCodeTable, FillsCodeCommandLineAndOperand) {
    const GenerationCase& c = GetParam();
    TGenRequest request;
    request.Group = c.group;
    request.Page = c.page;
    request.Entry = c.entry;
    request.RnIndex = c.rn;
    request.RmIndex = c.rm;
    request.OperandText = c.operand;
    // These three digits go in front of the five low ones, so "04000" means 0x06004000. BRA with
    // operand 800 then gives 0x06004000 + 4 - 2 * 0x800 = 0x06003004. A malformed low part makes
    // the whole PC zero, high digits included.
    request.PcHighText = "060";
    request.PcLowText = c.pcLow;
    const TGenResult result = GenerateCode(request);
    EXPECT_EQ(result.Code, c.code);
    // The match is exact, trailing blanks included: "BT/S 0x06003F04 " keeps the blank that stood
    // before the cut remark.
    EXPECT_EQ(result.CommandLine, c.commandLine);
    EXPECT_EQ(result.OperandText, c.operandAfter);
}

// clang-format off
const GenerationCase kCases[] = {
    {"AddImmClampsToByte",       0, 0, 1,  1, 0,  "FFF", "04000", "71FF", "ADD #0xFF, R1", "FF"},
    {"AddRegsClampsToNibble",    0, 0, 0,  1, 2,  "FF",  "04000", "312C", "ADD R2, R1", "F"},
    {"MovImmEmptyOperand",       6, 2, 0,  15, 0, "",    "04000", "EF00", "MOV #0x00, R15", "0"},
    {"MovRegsHighRegisters",     6, 2, 1,  10, 11, "0",  "04000", "6AB3", "MOV R11, R10", "0"},
    {"BraLowestBackward",        1, 0, 4,  3, 7,  "800", "04000", "A800", "BRA 0x06003004", "800"},
    {"BraHighestForward",        1, 0, 4,  0, 0,  "7FF", "04000", "A7FF", "BRA 0x06005002", "7FF"},
    {"BraMinusOne",              1, 0, 4,  0, 0,  "FFF", "04000", "AFFF", "BRA 0x06004002", "FFF"},
    {"BraZero",                  1, 0, 4,  0, 0,  "0",   "04000", "A000", "BRA 0x06004004", "0"},
    {"BsrBeyondPcHigh",          1, 0, 6,  0, 0,  "7FF", "FFBFC", "B7FF", "BSR 0x06100BFE", "7FF"},
    {"BfBackwardByTwo",          1, 0, 0,  0, 0,  "FE",  "04000", "8BFE", "BF 0x06004000", "FE"},
    {"BfLowestBackward",         1, 0, 0,  0, 0,  "80",  "04000", "8B80", "BF 0x06003F04", "80"},
    {"BfHighestForward",         1, 0, 0,  0, 0,  "7F",  "04000", "8B7F", "BF 0x06004102", "7F"},
    {"BtsCutAtRemark",           1, 0, 3,  0, 0,  "80",  "04000", "8D80", "BT/S 0x06003F04 ", "80"},
    {"MovWordPcRelative",        6, 0, 0,  0, 0,  "FF",  "04000", "90FF", "MOV.W @(0x06004202), R0", "FF"},
    {"MovLongIgnoresLowPcBits",  6, 0, 1,  3, 0,  "10",  "04002", "D310", "MOV.L @(0x06004044), R3", "10"},
    {"MovaIgnoresLowPcBits",     6, 0, 17, 0, 0,  "FF",  "04002", "C7FF", "MOVA @(0x06004400), R0 ", "FF"},
    {"BrafPcPlusFour",           1, 0, 5,  0, 4,  "0",   "04000", "0423", "BRAF R4 + 0x06004004", "0"},
    {"MovByteDispClamped",       6, 0, 8,  0, 5,  "1F",  "04000", "845F", "MOV.B @(0x00F, R5), R0 ", "F"},
    {"MovLongDispScaled",        6, 0, 10, 4, 2,  "FF",  "04000", "542F", "MOV.L @(0x03C, R2), R4", "F"},
    {"MovLongGbrScaled",         6, 0, 16, 0, 0,  "FF",  "04000", "C6FF", "MOV.L @(0x3FC, GBR), R0 ", "FF"},
    {"TrapaScaledImmediate",     5, 2, 6,  0, 0,  "20",  "04000", "C320", "TRAPA #0x080, VBR", "20"},
    {"AndByteGbrCutAtRemark",    3, 0, 2,  0, 0,  "FF",  "04000", "CDFF", "AND.B #0xFF, @(R0, GBR) ", "FF"},
    {"MacWordPostIncrement",     0, 1, 5,  1, 2,  "0",   "04000", "412F", "MAC.W @R2 +, @R1 +", "0"},
    {"Div0uKeepsTrailingBlank",  0, 1, 2,  0, 0,  "123", "04000", "0019", "DIV0U ", "F"},
    {"LowerCaseOperand",         6, 2, 0,  2, 0,  "ab",  "04000", "E2AB", "MOV #0xAB, R2", "AB"},
    {"MalformedOperandIsZero",   6, 2, 0,  2, 0,  "x1",  "04000", "E200", "MOV #0x00, R2", "0"},
    {"EnDashReachesCommandLine", 6, 1, 3,  9, 12, "0",   "04000", "29C4", "MOV.B R12, @ \u2013 R9", "0"},
    {"MovWordRnDispScaled",      6, 1, 7,  6, 0,  "A",   "04000", "816A", "MOV.W R0, @(0x014, R6)", "A"},
    {"MalformedPcCountsAsZero",  1, 0, 5,  0, 1,  "0",   "0400z", "0123", "BRAF R1 + 0x00000004", "0"},
    // One past each field's width: clamping gives the largest value, masking would give 0.
    {"NibbleClampsNotMasks",     0, 0, 0,  1, 2,  "10",  "04000", "312C", "ADD R2, R1", "F"},
    {"DispNibbleClampsNotMasks", 6, 0, 8,  0, 5,  "10",  "04000", "845F", "MOV.B @(0x00F, R5), R0 ", "F"},
    {"ByteClampsNotMasks",       0, 0, 1,  1, 0,  "100", "04000", "71FF", "ADD #0xFF, R1", "FF"},
    {"LabelClampsNotMasks",      1, 0, 0,  0, 0,  "100", "04000", "8BFF", "BF 0x06004002", "FF"},
    {"BranchClampsNotMasks",     1, 0, 4,  0, 0,  "1000", "04000", "AFFF", "BRA 0x06004002", "FFF"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, GenerateCodeTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GenerationCase>& row) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and use only letters and digits.
                             return std::string(row.param.name);
                         });

TEST(GenerateCode, PositionWithoutEntryGivesFillerAndEmptyCommandLine) {
    for (const auto& [g, p, e] :
         {std::tuple{0, 0, 13}, {1, 1, 0}, {6, 2, 17}, {-1, 0, 0}, {9, 9, 99}}) {
        TGenRequest request;
        request.Group = g;
        request.Page = p;
        request.Entry = e;
        request.OperandText = "12";
        const TGenResult result = GenerateCode(request);
        EXPECT_EQ(result.Code, "----");
        EXPECT_EQ(result.CommandLine, "");
        // The operand comes back untouched here, whereas a real entry would clamp it: "12" in a
        // four-bit field would become "F".
        EXPECT_EQ(result.OperandText, "12");
    }
}

TEST(GenerateCode, RegisterIndexesOutsideR0ToR15AreKeptInRange) {
    TGenRequest request;
    request.Group = 0;
    request.Page = 0;
    request.Entry = 0;  // ADD Rm, Rn
    request.RnIndex = 16;
    request.RmIndex = -3;
    const TGenResult result = GenerateCode(request);
    // Rn is the second digit and Rm the third. Index 16 stops at F and -3 at 0; wrapping to four
    // bits would have given 0 and D instead.
    EXPECT_EQ(result.Code, "3F0C");
    EXPECT_EQ(result.CommandLine, "ADD R0, R15");
}

TEST(GenerateCode, OperandWiderThan32BitsOrNegativePatternIsClamped) {
    TGenRequest request;
    request.Group = 1;
    request.Page = 0;
    request.Entry = 4;  // BRA
    // Eight digits still fit in 32 bits and must count as a large unsigned value. Read as signed
    // it would be -1, and clamping that from below would give 0 rather than FFF.
    request.OperandText = "FFFFFFFF";
    TGenResult result = GenerateCode(request);
    EXPECT_EQ(result.Code, "AFFF");
    EXPECT_EQ(result.OperandText, "FFF");
    request.OperandText = "123456789";  // wider than 32 bits: read as 0
    result = GenerateCode(request);
    EXPECT_EQ(result.Code, "A000");
    EXPECT_EQ(result.OperandText, "0");
}

}  // namespace
