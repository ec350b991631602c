/*
 * Holds the decoder, the code generator and the GNU text writer to one another. A sweep decodes
 * each 16-bit word at four PCs and hands the decoded request to GenerateCode, which has to give
 * the word back. A table then pins single words down to entry, registers, operand digits and both
 * texts, since a round trip alone would not notice two errors that cancel out. The last test takes
 * words that are no instruction: their request still carries the PC's two texts, and the GNU text
 * falls back to .word.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "code_decoder.h"
#include "code_generator.h"
#include "gnu_code_text.h"
#include "hex_text.h"

namespace {

// The PCs the window can hold (high part 060, low part 00000..FFBFC), longword-aligned and not.
constexpr std::uint32_t kPcs[] = {0x06000000, 0x06004002, 0x0608ACE6, 0x060FFBFC};

TEST(CodeDecoder, EveryInstructionWordGeneratesItselfAtAnyPc) {
    int instructions = 0;
    int mismatches = 0;
    for (const std::uint32_t pc : kPcs) {
        // The counter is wider than a code because a 16-bit one would wrap from FFFF to 0000 and
        // the loop would not end.
        for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
            const DecodedCode decoded = DecodeCode(static_cast<std::uint16_t>(word), pc);
            if (!decoded.IsInstruction) {
                continue;
            }
            ++instructions;
            const std::string code = GenerateCode(decoded.Request).Code;
            if (code != FormatHex(static_cast<std::int32_t>(word), 4) && ++mismatches <= 20) {
                ADD_FAILURE() << FormatHex(static_cast<std::int32_t>(word), 4) << " at "
                              << FormatHex(static_cast<std::int32_t>(pc), 8) << " regenerates as "
                              << code;
            }
        }
    }
    // This would also hold if the decoder recognised no word at all, so the count below must hold
    // too: 53,752 words at 4 PCs make 215,008.
    EXPECT_EQ(mismatches, 0);
    // 142 forms cover 53,752 of the 65,536 words.
    EXPECT_EQ(instructions, 53752 * static_cast<int>(std::size(kPcs)));
}

struct DecodeCase {
    const char* name;
    std::uint16_t word;
    // Matters where an operand counts from the PC: 0xD310 at 06004002 starts from 06004006,
    // rounded down to 06004004, and adds 4 * 0x10 to reach 06004044.
    std::uint32_t pc;
    // rm is the source register even where the code keeps it in its second digit: 0x432E (LDC R3,
    // VBR) expects rn 0 and rm 3. A register field the form does not use is 0.
    int group, page, entry, rn, rm;
    // The operand field's digits as they stand in the code, before scaling or sign: 0x542F has F,
    // which MOV.L multiplies by 4 to 0x3C. Forms without an operand expect "0".
    const char* operand;
    const char* commandLine;  // GenerateCode of the decoded request
    const char* gnuText;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, FindsEntryRegistersOperandAndText) {
    const DecodeCase& c = GetParam();
    const DecodedCode decoded = DecodeCode(c.word, c.pc);
    ASSERT_TRUE(decoded.IsInstruction);
    const TGenRequest& r = decoded.Request;
    EXPECT_EQ(r.Group, c.group);
    EXPECT_EQ(r.Page, c.page);
    EXPECT_EQ(r.Entry, c.entry);
    EXPECT_EQ(r.RnIndex, c.rn);
    EXPECT_EQ(r.RmIndex, c.rm);
    EXPECT_EQ(r.OperandText, c.operand);
    EXPECT_EQ(GenerateCode(r).CommandLine, c.commandLine);
    // The sign shows only in this text: 0x71FF is #0xFF in the command line and #-1 here, while
    // 0xC9FF reads 255 here because AND does not extend the sign.
    EXPECT_EQ(GnuCodeText(c.word, c.pc), c.gnuText);
}

// clang-format off
const DecodeCase kDecodeCases[] = {
    {"BtsBackward",       0x8D80, 0x06004012, 1, 0, 3,  0, 0,  "80",  "BT/S 0x06003F16 ",        "bt.s 0x6003f16"},
    {"BraForwardEdge",    0xA7FF, 0x06004000, 1, 0, 4,  0, 0,  "7FF", "BRA 0x06005002",          "bra 0x6005002"},
    {"BsrPastPcField",    0xB7FF, 0x060FFBFC, 1, 0, 6,  0, 0,  "7FF", "BSR 0x06100BFE",          "bsr 0x6100bfe"},
    {"AddImmSigned",      0x71FF, 0x06004000, 0, 0, 1,  1, 0,  "FF",  "ADD #0xFF, R1",           "add #-1,r1"},
    {"AndImmUnsigned",    0xC9FF, 0x06004000, 3, 0, 1,  0, 0,  "FF",  "AND #0xFF, R0",           "and #255,r0"},
    {"MovlDispRm",        0x542F, 0x06004000, 6, 0, 10, 4, 2,  "F",   "MOV.L @(0x03C, R2), R4",  "mov.l @(60,r2),r4"},
    {"MovlPcRelUnaligned",0xD310, 0x06004002, 6, 0, 1,  3, 0,  "10",  "MOV.L @(0x06004044), R3", "mov.l 0x6004044,r3"},
    {"MovwPcRel",         0x90FF, 0x06004000, 6, 0, 0,  0, 0,  "FF",  "MOV.W @(0x06004202), R0", "mov.w 0x6004202,r0"},
    {"Mova",              0xC7FF, 0x06004002, 6, 0, 17, 0, 0,  "FF",  "MOVA @(0x06004400), R0 ", "mova 0x6004400,r0"},
    {"BrafRegisterOnly",  0x0423, 0x06004000, 1, 0, 5,  0, 4,  "0",   "BRAF R4 + 0x06004004",    "braf r4"},
    {"TrapaNumber",       0xC320, 0x06004000, 5, 2, 6,  0, 0,  "20",  "TRAPA #0x080, VBR",       "trapa #32"},
    {"MovbDispRmToR0",    0x845F, 0x06004000, 6, 0, 8,  0, 5,  "F",   "MOV.B @(0x00F, R5), R0 ", "mov.b @(15,r5),r0"},
    {"MovlGbrEdge",       0xC6FF, 0x06004000, 6, 0, 16, 0, 0,  "FF",  "MOV.L @(0x3FC, GBR), R0 ","mov.l @(1020,gbr),r0"},
    {"StslPreDecrement",  0x4F22, 0x06004000, 5, 1, 11, 15, 0, "0",   "STS.L PR, @ \u2013 R15",  "sts.l pr,@-r15"},
    {"MacwPostIncrement", 0x412F, 0x06004000, 0, 1, 5,  1, 2,  "0",   "MAC.W @R2 +, @R1 +",      "mac.w @r2+,@r1+"},
    {"AndbIndexedGbr",    0xCDFF, 0x06004000, 3, 0, 2,  0, 0,  "FF",  "AND.B #0xFF, @(R0, GBR) ","and.b #255,@(r0,gbr)"},
    {"LdcVbr",            0x432E, 0x06004000, 5, 0, 2,  0, 3,  "0",   "LDC R3, VBR",             "ldc r3,vbr"},
    {"Div0uNoOperands",   0x0019, 0x06004000, 0, 1, 2,  0, 0,  "0",   "DIV0U ",                  "div0u"},
    {"NegFullStop",       0x6ABB, 0x06004000, 0, 0, 8,  10, 11,"0",   "NEG R11, R10.",           "neg r11,r10"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Words, DecodeTable, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& row) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, each used once, so a new row needs such a name.
                             return std::string(row.param.name);
                         });

TEST(CodeDecoder, WordsThatAreNoInstructionKeepThePcAndReadAsWord) {
    for (const std::uint16_t word : {0x0000, 0x0001, 0xFFFF, 0x4F0D, 0xF000}) {
        const DecodedCode decoded = DecodeCode(word, 0x060ABCDE);
        EXPECT_FALSE(decoded.IsInstruction) << word;
        EXPECT_EQ(decoded.Request.PcHighText, "060");
        EXPECT_EQ(decoded.Request.PcLowText, "ABCDE");
    }
    EXPECT_EQ(GnuCodeText(0x00FA, 0), ".word 0x00fa");
}

}  // namespace
