// EncodeLine's quick reader (plain_line.h) held to its full reader: where the quick one gives a
// code the full one gives the same, EncodeLine gives what the full reader gives for every line
// (status, code and message), and the quick reader takes the lines GNU's tools write, in
// either case and with blanks around their parts, so that the comparisons above are not empty.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm_line.h"
#include "code_decoder.h"
#include "code_generator.h"
#include "gnu_code_text.h"
#include "hex_text.h"
#include "line_encoder.h"
#include "plain_line.h"
#include "symbol_run.h"

namespace {

std::string Hex(std::uint32_t value, int digits) {
    return FormatHex(static_cast<std::int32_t>(value), digits);
}

std::string Outcome(const EncodedLine& line) {
    switch (line.Status) {
        case EncodeStatus::Encoded:
            return Hex(line.Code, 4);
        case EncodeStatus::Empty:
            return "(empty)";
        case EncodeStatus::Refused:
            return "refused: " + line.Message;
    }
    return {};
}

// What is wrong with the two readers on one line, or nothing. Sets taken when the quick
// reader gives a code.
std::string Disagreement(std::string_view text, std::uint32_t pc, bool& taken) {
    const std::string full = Outcome(EncodeLineInFull(text, pc));
    const std::string line = Outcome(EncodeLine(text, pc));
    std::uint16_t code = 0;
    taken = EncodePlainLine(text, pc, code);
    if (line != full) {
        return "EncodeLine gives " + line + ", the full reader " + full;
    }
    if (taken && full != Hex(code, 4)) {
        return "the quick reader gives " + Hex(code, 4) + ", the full reader " + full;
    }
    PlainLine plain;
    if (ReadPlainLine(text, plain)) {
        ParsedLine parsed;
        std::string error;
        if (!ParseAsmLine(text, parsed, error)) {
            return "the quick reader reads a line the full reader refuses: " + error;
        }
        if (parsed.MnemonicKey != plain.MnemonicKey || parsed.OperandCount != plain.OperandCount) {
            return "the readers read another mnemonic or operand count";
        }
        for (int i = 0; i < plain.OperandCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const ParsedOperand& operand = parsed.Operands[at];
            if (operand.Kind != plain.Kinds[at] || operand.Register != plain.Registers[at] ||
                operand.Index != plain.Indexes[at] || operand.Number != plain.Numbers[at] ||
                operand.Absolute) {
                return "the readers read operand " + std::to_string(i + 1) + " differently";
            }
        }
    }
    return {};
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}

// Blanks and tabs around every part the quick reader parts a line into: before the mnemonic,
// after it, around each comma between operands (not the one inside "@(...)") and at the end.
std::string Spaced(std::string_view text) {
    std::string spaced = " \t";
    int depth = 0;
    bool afterMnemonic = false;
    for (const char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ' ' && !afterMnemonic) {
            spaced += " \t ";
            afterMnemonic = true;
        } else if (c == ',' && depth == 0) {
            spaced += " \t, ";
        } else {
            spaced += c;
        }
    }
    return spaced + "\t ";
}

// A blank after each comma inside "@(...)": the full reader takes it, the quick one leaves it.
std::string BlankInside(std::string_view text) {
    std::string spaced;
    int depth = 0;
    for (const char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        spaced += c;
        if (c == ',' && depth > 0) {
            spaced += ' ';
        }
    }
    return spaced;
}

// The decoder's text of every word at addresses across the whole address space (branch targets
// that wrap around it included), in lower and upper case, with blanks around its parts and
// inside its operands, and the generator's command line of the word where the window can
// stand: the readers agree on all of them, and the quick reader takes every instruction's
// text in the spellings it is made for.
TEST(PlainLine, ReadersAgreeOnEveryWordsTexts) {
    constexpr std::uint32_t kPcs[] = {0x00000000, 0x06000000, 0x06004002,
                                      0x0608ACE6, 0x060FFBFC, 0xFFFFF000};
    int failures = 0;
    int notTaken = 0;
    for (const std::uint32_t pc : kPcs) {
        const bool windowPc = pc >= 0x06000000 && pc <= 0x060FFBFC;
        for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
            const auto code = static_cast<std::uint16_t>(word);
            const std::string gnu = GnuCodeText(code, pc);
            const DecodedCode decoded = DecodeCode(code, pc);
            // Each text, and whether the quick reader is made for it.
            const std::pair<std::string, bool> texts[] = {
                {gnu, true},
                {Upper(gnu), true},
                {Spaced(gnu), true},
                {Spaced(Upper(gnu)), true},
                {BlankInside(gnu), false},
                {windowPc && decoded.IsInstruction ? GenerateCode(decoded.Request).CommandLine
                                                   : gnu,
                 false},
            };
            for (const auto& [text, madeFor] : texts) {
                bool taken = false;
                const std::string wrong = Disagreement(text, pc, taken);
                if (!wrong.empty() && ++failures <= 20) {
                    ADD_FAILURE() << "\"" << text << "\" at " << Hex(pc, 8) << ": " << wrong;
                }
                if (madeFor && decoded.IsInstruction && !taken && ++notTaken <= 20) {
                    ADD_FAILURE() << "the quick reader leaves \"" << text << "\" at " << Hex(pc, 8);
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(notTaken, 0);
}

struct PlainCase {
    const char* name;
    const char* text;
    bool taken;  // whether the quick reader gives the code
};

void PrintTo(const PlainCase& c, std::ostream* os) {
    *os << c.name;
}

class PlainLineTable : public testing::TestWithParam<PlainCase> {};

// The edges of what the quick reader takes, at 0x06004000: lines it encodes, and lines it
// leaves to the full reader, whose result (a code or a message) EncodeLine then gives.
TEST_P(PlainLineTable, AgreesWithTheFullReader) {
    const PlainCase& c = GetParam();
    bool taken = false;
    EXPECT_EQ(Disagreement(c.text, 0x06004000, taken), "") << "\"" << c.text << "\"";
    EXPECT_EQ(taken, c.taken) << "\"" << c.text << "\" gives "
                              << Outcome(EncodeLineInFull(c.text, 0x06004000));
}

// clang-format off
const PlainCase kPlainCases[] = {
    {"Displacement",            "mov.l @(48,r2),r13",       true},
    {"ImmediateNegative",       "add #-5,r3",               true},
    {"PreDecrementNamed",       "sts.l pr,@-r15",           true},
    {"PostIncrementNamed",      "lds.l @r15+,pr",           true},
    {"TwoRegisters",            "cmp/eq r1,r2",             true},
    {"OneRegister",             "shll2 r4",                 true},
    {"NoOperands",              "nop",                      true},
    {"BlanksAround",            "  nop  ",                  true},
    {"Branch",                  "bra 0x06004010",           true},
    {"PcRelativeWord",          "mov.w 0x0600403c,r2",      true},
    {"PcRelativeLong",          "mov.l 0x06004010,r2",      true},
    {"Mova",                    "mova 0x06004010,r0",       true},
    {"BranchDecimalTarget",     "bt 100679684",             true},
    {"DelayedSlash",            "bt/s 0x06004010",          true},
    {"DelayedSlashUpper",       "BT/S 0x06004010",          true},
    {"UpperCase",               "MOV.L @(4,R1),R2",         true},
    {"MixedCase",               "Mov.L @(0X3c,r1),R2",      true},
    {"BlanksAroundComma",       "mov r1 , r2",              true},
    {"TabsAroundComma",         "mov\tr1\t,\tr2",           true},
    {"ImmediatePlus",           "mov #+5,r1",               true},
    {"ImmediateHexNegative",    "mov #-0x80,r1",            true},
    {"ImmediateLowest",         "add #-128,r1",             true},
    {"ImmediateHighest",        "add #255,r1",              true},
    {"ImmediateZero",           "mov #0,r0",                true},
    {"TrapaNumber",             "trapa #32",                true},
    {"TrapaOffsetAndVbr",       "trapa #0x80,vbr",          true},
    {"IndexedGbr",              "tst.b #1,@(r0,gbr)",       true},
    {"Indexed",                 "mov.l @(r0,r2),r4",        true},
    {"GbrDisplacementHighest",  "mov.l r0,@(1020,gbr)",     true},
    {"ControlRegister",         "ldc r3,sr",                true},
    {"MacRegister",             "sts MACL,R1",              true},
    {"TwoPostIncrements",       "mac.w @r2+,@r1+",          true},
    {"RegisterWithLeadingZero", "mov r01,r2",               true},
    // The full reader's: it encodes some, refuses others with their message.
    {"ImmediateTooLarge",       "add #256,r1",              false},
    {"ImmediateTooSmall",       "add #-129,r1",             false},
    {"ImmediateHexTooLarge",    "mov #0x1ff,r1",            false},
    {"Immediate32Bits",         "mov #4294967295,r1",       false},
    {"Number2To32",             "bra 4294967296",           false},
    {"Hex2To32",                "bra 0x100000000",          false},
    {"HexManyLeadingZeros",     "bra 0x000000006004010",    false},
    {"DisplacementOdd",         "mov.l @(62,r2),r4",        false},
    {"DisplacementTooLarge",    "mov.l @(64,r2),r4",        false},
    {"DisplacementNegative",    "mov.l @(-4,r2),r4",        false},
    {"WordDisplacementOdd",     "mov.w @(3,r2),r0",         false},
    {"GbrDisplacementTooLarge", "mov.l r0,@(1024,gbr)",     false},
    {"PcDisplacement",          "mov.l @(4,pc),r1",         false},
    {"RegisterPastR15",         "mov r16,r1",               false},
    {"RegisterThreeDigits",     "mov r100,r1",              false},
    {"LeadingZero",             "mov #010,r0",              false},
    {"LeadingZeroSameInOctal",  "mov #07,r0",               false},
    {"TwoZeros",                "mov #00,r0",               false},
    {"DollarHex",               "mov #$7f,r1",              false},
    {"TrailingH",               "and #0FFh,r0",             false},
    {"HexWithoutDigits",        "add #0x,r1",               false},
    {"SignWithoutDigits",       "add #-,r1",                false},
    {"BranchOdd",               "bra 0x06004011",           false},
    {"BranchOutOfReach",        "bra 0x06006000",           false},
    {"BranchNegative",          "bra -4",                   false},
    {"PcRelativeUnaligned",     "mov.l 0x6004006,r3",       false},
    {"TrapaOffsetOdd",          "trapa #0x81,vbr",          false},
    {"UnknownMnemonic",         "mvo r1,r2",                false},
    {"LongMnemonic",            "movmovmov r1,r2",          false},
    {"FixedRegisterNeeded",     "mov.b @(4,r3),r1",         false},
    {"IndexNotR0",              "mov.l @(r1,r2),r4",        false},
    {"WrongControlRegister",    "ldc r3,mach",              false},
    {"PcAsOperand",             "stc pc,r0",                false},
    {"ThreeOperands",           "mov r1,r2,r3",             false},
    {"TooFewOperands",          "mov r1",                   false},
    {"EmptyOperand",            "mov ,r1",                  false},
    {"EmptyLastOperand",        "mov r1,",                  false},
    {"TwoNumbers",              "add #1,#2",                false},
    {"MissingComma",            "mov r1 r2",                false},
    {"BlankInsideParentheses",  "mov.l @(4, r1),r2",        false},
    {"BlankAfterAt",            "mov.l @ r1,r2",            false},
    {"PostIncrementBlank",      "mac.w @r2 +,@r1+",         false},
    {"CommandLine",             "MOV.L @(0x03C, R5), R3",   false},
    {"CommandLineEnDash",       "STS.L PR, @ \u2013 R15",   false},
    {"CommandLineBraf",         "BRAF R4 + 0x06004004",     false},
    {"CommandLineAbsolute",     "MOVA @(0x06004010), R0",   false},
    {"FullStop",                "neg r1,r2.",               false},
    {"Remark",                  "nop ! does nothing",       false},
    {"RemarkAfterMnemonic",     "nop!",                     false},
    {"RemarkAfterOperand",      "mov r1,r2!",               false},
    {"StatementSeparator",      "mov r1,r2;",               false},
    {"Label",                   "loop: nop",                false},
    {"Directive",               ".word 0x1234",             false},
    {"Blank",                   " \t",                      false},
    {"Empty",                   "",                         false},
    {"LineEndInside",           "mov r1,\rr2",              false},
    {"ControlCharacter",        "\x01nop",                  false},
    {"NonAscii",                "mov r1,r2\xC3\xA9",        false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, PlainLineTable, testing::ValuesIn(kPlainCases),
                         [](const testing::TestParamInfo<PlainCase>& row) {
                             return std::string(row.param.name);
                         });

// Bytes the quick reader must stop at: a NUL inside the line (where the copy it reads ends in
// zeros), and operand text far longer than any plain line.
TEST(PlainLine, AgreesOnNulsAndLongLines) {
    const std::string lines[] = {
        std::string("nop\0", 4),
        std::string("mov r1\0,r2", 10),
        std::string("mov r1,r2\0", 10),
        std::string("\0nop", 4),
        "mov r1," + std::string(300, ' ') + "r2",
        "mov r1," + std::string(100, ' ') + "r2",
        std::string(200, '\t') + "nop",
        "mov.l @(" + std::string(130, '0') + "4,r1),r2",
    };
    for (const std::string& line : lines) {
        bool taken = false;
        EXPECT_EQ(Disagreement(line, 0x06004000, taken), "") << "\"" << line << "\"";
    }
}

// Lines put together at random from the parts plain lines are made of, in random case and
// with random blanks, some damaged by a stray byte: the readers agree on every one.
TEST(PlainLine, ReadersAgreeOnRandomLines) {
    static constexpr std::string_view kMnemonics[] = {
        "mov",  "mov.b", "mov.w", "mov.l", "add",   "cmp/eq", "and",  "tst.b", "bra",
        "bt/s", "bf.s",  "trapa", "ldc",   "sts.l", "lds.l",  "mova", "mac.w", "shll2",
        "nop",  "jmp",   "braf",  "stc",   "xor.b", "dt",     "mvo",  ".word", "movt"};
    static constexpr std::string_view kNumbers[] = {
        "0",   "1",    "4",          "15",         "60",         "64",         "127",
        "128", "255",  "256",        "-1",         "-128",       "-129",       "+4",
        "0x0", "0x3c", "0x7F",       "0xff",       "0x100",      "0x06004000", "0x06004102",
        "010", "0x",   "0x6005002",  "4294967295", "4294967296", "0xffffffff", "0x1ffffffff",
        "-",   "00",   "0x00000001", "99999999",   "123456789",  "1e",         "12h"};
    static constexpr std::string_view kRegisters[] = {"r0",  "r1",   "r9",   "r10", "r15",
                                                      "r16", "r01",  "gbr",  "sr",  "vbr",
                                                      "pr",  "mach", "macl", "pc",  "rx"};
    static constexpr std::string_view kBlanks[] = {"", "", "", " ", "\t", "  "};
    static constexpr std::string_view kStray[] = {"(", ")", ",", "@", "#",    "+", "-",
                                                  "!", ".", " ", ";", "\xE2", "x", "0"};
    std::mt19937 random(20250101);
    const auto pick = [&random](const auto& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)];
    };
    const auto chance = [&random](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const auto operand = [&]() -> std::string {
        const std::string reg(pick(kRegisters));
        const std::string number(pick(kNumbers));
        switch (std::uniform_int_distribution<int>(0, 8)(random)) {
            case 0:
                return "@" + reg;
            case 1:
                return "@" + reg + "+";
            case 2:
                return "@-" + reg;
            case 3:
                return "@(" + number + "," + reg + ")";
            case 4:
                return "@(" + reg + "," + reg + ")";
            case 5:
                return "#" + number;
            case 6:
                return number;
            default:
                return reg;
        }
    };
    int failures = 0;
    int encoded = 0;
    int taken = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string line = std::string(pick(kBlanks)) + std::string(pick(kMnemonics));
        const int count = std::uniform_int_distribution<int>(0, 3)(random);
        for (int i = 0; i < count; ++i) {
            line += i == 0 ? " " + std::string(pick(kBlanks))
                           : std::string(pick(kBlanks)) + "," + std::string(pick(kBlanks));
            line += operand();
        }
        line += pick(kBlanks);
        for (char& c : line) {
            c = chance(10) && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        if (chance(15)) {
            line.insert(std::uniform_int_distribution<std::size_t>(0, line.size())(random),
                        pick(kStray));
        }
        const std::uint32_t pc = chance(50) ? 0x06004000 : static_cast<std::uint32_t>(random());
        bool lineTaken = false;
        const std::string wrong = Disagreement(line, pc & ~1U, lineTaken);
        taken += lineTaken ? 1 : 0;
        encoded += EncodeLineInFull(line, pc & ~1U).Status == EncodeStatus::Encoded ? 1 : 0;
        if (!wrong.empty() && ++failures <= 20) {
            ADD_FAILURE() << "\"" << line << "\" at " << Hex(pc & ~1U, 8) << ": " << wrong;
        }
    }
    EXPECT_EQ(failures, 0);
    // Most of the lines that encode are plain (the rest have blanks inside, $ numbers...).
    EXPECT_GT(taken, encoded / 2) << taken << " of " << encoded;
}

}  // namespace

// A line's form read with 0 for its number, then made with a number, gives what the line with
// that number written in gives: in decimal and in hex, at the edges of every field, for targets
// on either side of the PC, and past what the reader reads (no code).
TEST(PlainLine, FormMadeWithANumberIsTheLineWithIt) {
    const std::string_view templates[] = {
        "bra {}",
        "bsr {}",
        "bt {}",
        "bf/s {}",
        "mov.l {},r1",
        "mov.w {},r2",
        "mova {},r0",
        "mov #{},r3",
        "add #{},r15",
        "cmp/eq #{},r0",
        "trapa #{}",
        "and.b #{},@(r0,gbr)",
        "mov.l @({},r2),r1",
        "mov.l r1,@({},r14)",
        "mov.w r0,@({},gbr)",
        "mov.b @({},r3),r0",
    };
    constexpr std::uint32_t kPcs[] = {0x06004000, 0x06004002, 0x00000000, 0xFFFFFFFE};
    std::mt19937 random(7);
    int made = 0;
    for (const std::string_view line : templates) {
        const std::size_t at = line.find("{}");
        const auto with = [&](std::string_view number) {
            return std::string(line.substr(0, at)) + std::string(number) +
                   std::string(line.substr(at + 2));
        };
        PlainLineForm form;
        ASSERT_TRUE(ReadPlainLineForm(with("0"), form)) << line;
        for (const std::uint32_t pc : kPcs) {
            std::vector<std::int64_t> numbers = {0,
                                                 1,
                                                 2,
                                                 3,
                                                 4,
                                                 60,
                                                 63,
                                                 64,
                                                 124,
                                                 127,
                                                 128,
                                                 255,
                                                 256,
                                                 508,
                                                 510,
                                                 1020,
                                                 -1,
                                                 -2,
                                                 -4,
                                                 -127,
                                                 -128,
                                                 -129,
                                                 -256,
                                                 0xFFFFFFFF,
                                                 -0xFFFFFFFFLL,
                                                 0x100000000LL};
            for (std::int64_t offset = -4100; offset <= 4100; offset += 1 + random() % 7) {
                numbers.push_back(std::int64_t{pc} + offset);
            }
            for (const std::int64_t number : numbers) {
                std::uint16_t fromForm = 0;
                const bool formCode = EncodePlainLineForm(form, number, pc, fromForm);
                for (const bool hex : {false, true}) {
                    const std::string written =
                        hex && number >= 0 && number <= 0xFFFFFFFF
                            ? "0x" + Hex(static_cast<std::uint32_t>(number), 0)
                            : std::to_string(number);
                    std::uint16_t fromLine = 0;
                    const bool lineCode = EncodePlainLine(with(written), pc, fromLine);
                    ASSERT_EQ(formCode, lineCode) << with(written) << " at " << Hex(pc, 8);
                    if (lineCode) {
                        ASSERT_EQ(fromForm, fromLine) << with(written) << " at " << Hex(pc, 8);
                        ++made;
                    }
                }
            }
        }
    }
    EXPECT_GT(made, 1000);
}

// The run of name characters measured sixteen at a time is the run IsSymbolCharacter gives:
// for every byte after runs of every length up to past two loads, in a buffer that has the
// padding the measure may read.
TEST(SymbolRun, EndsWhereTheFirstOtherCharacterStands) {
    std::array<char, 64 + 16> buffer{};
    int checked = 0;
    for (std::size_t run = 0; run <= 40; ++run) {
        for (int byte = 0; byte < 256; ++byte) {
            const auto stop = static_cast<char>(byte);
            for (std::size_t i = 0; i < run; ++i) {
                buffer[i] = "aZ0_.$m9"[i % 8];
            }
            buffer[run] = stop;
            buffer[run + 1] = '!';
            const std::size_t expected = IsSymbolCharacter(stop) ? run + 1 : run;
            ASSERT_EQ(SymbolRunAt(buffer.data()), expected) << "run " << run << ", byte " << byte;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 41 * 256);
}
