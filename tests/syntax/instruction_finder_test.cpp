/*
 * Checks how typed text and a PC become one instruction, or a reason why not. FindInstruction
 * answers with a status: Found comes with code and request, Refused with a message, CodeOrName
 * when a hex word could also be the start of a name, and Empty when there is nothing to read.
 * Requests that come back are run through GenerateCode, which must give the same code, so the
 * finder and the generator are tested against each other. The last test covers PcOfFields, which
 * joins the window's two PC fields into the address such a search starts from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "code_generator.h"
#include "field_rules.h"
#include "hex_text.h"
#include "instruction_finder.h"

namespace {

// Rows and messages below are worked out from this address, so changing it breaks them: BRA counts
// from 06004004 and reaches from 2 * 2048 bytes back (06003004) to 2 * 2047 bytes on (06005002).
constexpr std::uint32_t kPc = 0x06004000;

struct FoundCase {
    const char* name;
    const char* input;
    // A target given as an address is encoded relative to this PC: BRA 0x06004004 at 06004100
    // counts from 06004104, so it goes back 0x100 bytes or 0x80 words, and the 12-bit field is
    // F80, the code AF80.
    std::uint32_t pc;
    std::uint16_t code;
    int group, page, entry;
    // Which of the three fields the instruction has, whatever their values: 0x542F has all of
    // them, 0x0009 has none, and 0x8D80 has an operand but no register.
    bool usesRn, usesRm, usesOperand;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the type; a
// failing row is then shown by name instead of as raw bytes.
void PrintTo(const FoundCase& c, std::ostream* os) {
    *os << c.name;
}

class FoundTable : public testing::TestWithParam<FoundCase> {};

TEST_P(FoundTable, GivesTheEntryThatGeneratesTheCodeAtThePc) {
    const FoundCase& c = GetParam();
    const FoundInstruction found = FindInstruction(c.input, c.pc);
    // Stops the row here, with the finder's own message, because the fields below have no meaning
    // for a refused line.
    ASSERT_EQ(found.Status, FindStatus::Found) << found.Message;
    EXPECT_EQ(found.Code, c.code);
    EXPECT_EQ(found.Request.Group, c.group);
    EXPECT_EQ(found.Request.Page, c.page);
    EXPECT_EQ(found.Request.Entry, c.entry);
    EXPECT_EQ(found.UsesRn, c.usesRn);
    EXPECT_EQ(found.UsesRm, c.usesRm);
    EXPECT_EQ(found.UsesOperand, c.usesOperand);
    // The request alone must be enough to rebuild the code: registers, operand digits and PC texts
    // all have to be filled in, not just the entry compared above.
    EXPECT_EQ(GenerateCode(found.Request).Code, FormatHex(c.code, 4));
}

// clang-format off
const FoundCase kFoundCases[] = {
    {"FourDigitCode",        "8D80",                     kPc,        0x8D80, 1, 0, 3, false, false, true},
    {"ShortLowerCaseCode",   " 9 ",                      kPc,        0x0009, 5, 2, 2, false, false, false},
    {"CodeWrittenAsInC",     "0x8d80",                   kPc,        0x8D80, 1, 0, 3, false, false, true},
    // The forms decode takes, too.
    {"CodeAfterDollar",      "$8D80",                    kPc,        0x8D80, 1, 0, 3, false, false, true},
    {"CodeBeforeH",          "8d80h",                    kPc,        0x8D80, 1, 0, 3, false, false, true},
    {"HexLookingMnemonicInC",  "0xadd",                    kPc,        0x0ADD, 6, 0, 12, true, true,  false},
    {"HexLookingMnemonicDollar", "$add",                   kPc,        0x0ADD, 6, 0, 12, true, true,  false},
    {"HexLookingMnemonicLine", "addc r1,r2",               kPc,        0x321E, 0, 0, 2, true, true,  false},
    {"CodeBeforeUpperH",     "8D80H",                    kPc,        0x8D80, 1, 0, 3, false, false, true},
    {"CodeAfterUpperX",      "0X8D80",                   kPc,        0x8D80, 1, 0, 3, false, false, true},
    {"OneDigitCodeInC",      "0x9",                      kPc,        0x0009, 5, 2, 2, false, false, false},
    {"GnuLine",              "mov.l @(60,r2),r4",        kPc,        0x542F, 6, 0, 10, true, true,  true},
    {"GnuAbsoluteTarget",    "bra 0x6005002",            kPc,        0xA7FF, 1, 0, 4, false, false, true},
    {"CommandLine",          "MOV #0x7F, R1",            kPc,        0xE17F, 6, 2, 0, true,  false, true},
    {"RegistersOnly",        "mov r11,r10",              kPc,        0x6AB3, 6, 2, 1, true,  true,  false},
    {"LogRow",               "E17F\tMOV #0x7F, R1",      kPc,        0xE17F, 6, 2, 0, true,  false, true},
    // A row logged at another PC: its target counts, not its code.
    {"LogRowAtAnotherPc",    "A000\tBRA 0x06004004",     0x06004100, 0xAF80, 1, 0, 4, false, false, true},
    {"WordDirective",        ".word 0x0009",             kPc,        0x0009, 5, 2, 2, false, false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Inputs, FoundTable, testing::ValuesIn(kFoundCases),
                         [](const testing::TestParamInfo<FoundCase>& row) {
                             return std::string(row.param.name);
                         });

struct RefusedCase {
    const char* name;
    const char* input;
    // Compared whole, so a change of wording in the finder fails here. Codes are expected back in
    // upper case and filled to four digits: "3a" is reported as 003A.
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedTable : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTable, SaysWhy) {
    const FoundInstruction found = FindInstruction(GetParam().input, kPc);
    EXPECT_EQ(found.Status, FindStatus::Refused);
    EXPECT_EQ(found.Message, GetParam().message);
}

// clang-format off
const RefusedCase kRefusedCases[] = {
    {"CodeOfNoInstruction",  "ffff",            "code FFFF is no SH-2 instruction"},
    {"ShortCodeOfNone",      "3a",              "code 003A is no SH-2 instruction"},
    {"FiveDigitsInC",        "0x12345",         "unknown instruction '0x12345'"},
    {"FiveDigits",           "12345",           "unknown instruction '12345'"},
    {"UnknownWord",          "hello",           "unknown instruction 'hello'"},
    {"UnknownBeforeOperands","hello world",     "unknown instruction 'hello'"},
    {"Label",                "loop: nop",
     "'loop:' is a label, which is not read: give the instruction alone, and the label's address where a line names it"},
    {"OutOfReach",           "bra 0x07000000",
     "target 0x07000000 is out of reach of bra at 0x06004000 (0x06003004..0x06005002)"},
    {"WordOfNoInstruction",  ".word 0xFFFF",    "code FFFF is no SH-2 instruction"},
    {"LogRowOutOfReach",     "A7FF\tBRA 0x07000000",
     "target 0x07000000 is out of reach of bra at 0x06004000 (0x06003004..0x06005002)"},
    {"ActionReplayByte",     "36004013 0009",
     "'36004013 0009' writes one byte: only a 16-bit write (1AAAAAAA VVVV) writes an instruction's code"},
    {"ActionReplayOther",    "d6004012 8d80",
     "'D6004012 8D80' is no Action Replay write: only a 16-bit write (1AAAAAAA VVVV) writes an instruction's code"},
    {"ActionReplayOdd",      "16004013 0009",
     "'16004013 0009' writes at an odd address, where no instruction stands"},
    {"ActionReplayNoCode",   "16004012 FFFF",   "code FFFF is no SH-2 instruction"},
    // A code's value has four digits, no fewer and no more: these are no codes.
    {"ActionReplayThreeValueDigits", "16004000 8D8",   "unknown instruction '16004000'"},
    {"ActionReplayFiveValueDigits",  "16004000 8D800", "unknown instruction '16004000'"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Inputs, RefusedTable, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& row) {
                             // Both tables are instantiated as Inputs; the suite names FoundTable
                             // and RefusedTable keep the full test names apart.
                             return std::string(row.param.name);
                         });

// A hex word that also starts an instruction's name may be that instruction being typed: it
// is taken for neither, shows the code's reading and says how to take either.
TEST(FindInstruction, HexWordThatStartsANameIsTakenForNeither) {
    // Neither case nor blanks around the word settle the doubt, and short words are filled with
    // zeros on the left: "b" is in doubt with code 000B.
    const struct {
        const char* input;
        std::uint16_t code;
    } words[] = {{"addc", 0xADDC}, {"ADD", 0x0ADD}, {" bf ", 0x00BF}, {"b", 0x000B}, {"e", 0x000E}};
    for (const auto& word : words) {
        const FoundInstruction found = FindInstruction(word.input, kPc);
        EXPECT_EQ(found.Status, FindStatus::CodeOrName) << word.input;
        EXPECT_EQ(found.Code, word.code) << word.input;
        // A word in doubt still brings a complete request, so its reading as a code can be shown
        // before the user decides.
        EXPECT_EQ(GenerateCode(found.Request).Code, FormatHex(word.code, 4)) << word.input;
    }
    // The message has to name a spelling that is really accepted; the found table has "0xadd" as a
    // code and "addc r1,r2" as an instruction.
    EXPECT_EQ(FindInstruction("addc", kPc).Message,
              "'addc' also starts an instruction's name: type the rest of the instruction, or "
              "0xADDC for the code");
    // No name starts with these, and no code is these: nothing in doubt.
    EXPECT_EQ(FindInstruction("f", kPc).Status, FindStatus::Found);
    EXPECT_EQ(FindInstruction("000b", kPc).Status, FindStatus::Found);
    // FindCode gets a number, not a spelling, so the doubt about "addc" cannot arise here; a
    // number that is no instruction is still refused.
    EXPECT_EQ(FindCode(0xADDC, kPc).Status, FindStatus::Found);
    EXPECT_EQ(FindCode(0xFFFF, kPc).Status, FindStatus::Refused);
}

// An Action Replay word write is its code read at its own address, not at the window's PC.
TEST(FindInstruction, ActionReplayWriteIsTheCodeAtItsAddress) {
    // The leading 1 marks a 16-bit write and is not part of the address: 16004012 writes to
    // 06004012. A tab may part the two halves, and either case is read.
    for (const char* input : {"16004012 8D80", " 16004012\t8d80 "}) {
        const FoundInstruction found = FindInstruction(input, kPc);
        ASSERT_EQ(found.Status, FindStatus::Found) << input;
        EXPECT_EQ(found.Code, 0x8D80);
        EXPECT_EQ(found.Address, 0x06004012U);
        const TGenResult result = GenerateCode(found.Request);
        EXPECT_EQ(result.Code, "8D80");
        // The target proves which PC was used: 0x8D80 goes back 0x100 bytes, from 06004016 to
        // 06003F16. Counted from the window's PC it would be 06003F04.
        EXPECT_EQ(result.CommandLine, "BT/S 0x06003F16 ");
    }
    // Near misses are lines of assembler, not codes.
    EXPECT_FALSE(FindInstruction("1600401 8D80", kPc).Address.has_value());
    // A bare code brings no address of its own, so the optional stays empty.
    EXPECT_FALSE(FindInstruction("8d80", kPc).Address.has_value());
}

TEST(FindInstruction, BlanksAndCommentsAreNothingToFind) {
    for (const char* input : {"", "   ", "\t", "  ! a comment"}) {
        const FoundInstruction found = FindInstruction(input, kPc);
        // Empty is kept apart from Refused, so a blank field is no error and has no message to
        // show. The quotes make a blank input visible in a failure.
        EXPECT_EQ(found.Status, FindStatus::Empty) << '"' << input << '"';
        EXPECT_TRUE(found.Message.empty());
    }
}

TEST(FindInstruction, CarriesThePcTextsOfTheWindow) {
    // The PC here is the highest the window can hold, and the target is just PC + 4, so the
    // displacement is 0. The request must split the PC into 060 and FFBFC for the generator to
    // find the same target again.
    const FoundInstruction found = FindInstruction("bra 0x060FFC00", 0x060FFBFC);
    ASSERT_EQ(found.Status, FindStatus::Found) << found.Message;
    EXPECT_EQ(found.Request.PcHighText, "060");
    EXPECT_EQ(found.Request.PcLowText, "FFBFC");
    EXPECT_EQ(GenerateCode(found.Request).CommandLine, "BRA 0x060FFC00");
}

TEST(PcOfFields, JoinsTheFieldsAfterRepairingTheLowOne) {
    EXPECT_EQ(PcOfFields("060", "04000"), 0x06004000U);
    // Two repairs at once: the four digits are filled to 04001, and the odd address then drops to
    // 04000, since instructions stand at even ones.
    EXPECT_EQ(PcOfFields("060", "4001"), 0x06004000U);
    // A low part past the end of the range is brought down to FFBFC, the last one allowed.
    EXPECT_EQ(PcOfFields("060", "fffff"), 0x060FFBFCU);
    // An empty low field counts as 04000, not as 00000.
    EXPECT_EQ(PcOfFields("060", ""), 0x06004000U);
}

}  // namespace
