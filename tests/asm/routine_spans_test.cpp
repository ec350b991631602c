// The parts of a source line as the editor colours them: read as the assembler reads the line,
// with the catalogue's mnemonics, the assembler's directives and the registers operands name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instr_forms.h"
#include "routine_spans.h"

namespace {

// "Role:text" for each span, blank-separated: a failure shows what was coloured how.
std::string Described(const std::string& line) {
    std::vector<RoutineSpan> spans;
    AppendRoutineLineSpans(line, spans);
    std::string text;
    // Holds the end of the previous span, so the first check below lets spans touch or leave gaps
    // but not go backwards. Both checks are EXPECTs, so a failure is recorded and the description
    // is still built.
    std::size_t after = 0;
    for (const RoutineSpan& span : spans) {
        EXPECT_GE(span.Begin, after) << "spans overlap or are out of order in " << line;
        EXPECT_LE(span.Begin + span.Length, line.size()) << line;
        after = span.Begin + span.Length;
        // Indexed by the numeric value of the span's role, so the order here must match the order
        // of the role enumeration. A role inserted in the middle without a matching entry here
        // would shift the names after it.
        constexpr const char* kRoles[] = {"Label",  "Mnemonic", "Directive", "Register",
                                          "Number", "String",   "Symbol",    "Remark"};
        if (!text.empty()) {
            text += ' ';
        }
        text += kRoles[static_cast<int>(span.Role)];
        text += ':';
        // The text is copied verbatim, punctuation included: a label span over "start:" comes out
        // as "Label:start:", where the second colon belongs to the source line.
        text += line.substr(span.Begin, span.Length);
    }
    return text;
}

// One row: a source line and the exact description expected for it. The name becomes part of the
// test's name, so it must be unique in the table and made of letters and digits.
struct SpanCase {
    const char* name;
    const char* line;
    const char* spans;
};

class RoutineSpans : public testing::TestWithParam<SpanCase> {};

TEST_P(RoutineSpans, ColoursWhatTheAssemblerReads) {
    EXPECT_EQ(Described(GetParam().line), GetParam().spans) << GetParam().line;
}

// Characters outside a span leave no trace in the expected text: "count = 4 * 2" gives one label
// and two numbers, with nothing for the operators. An immediate's number span takes in the hash
// and sign, as in "#-1", whereas a bare "-5" yields only "5" and "#'a'" only the quoted part. An
// unknown operation drops out while its operands keep their roles.
const SpanCase kSpanCases[] = {
    {"Instruction", "\tmov #1,r0", "Mnemonic:mov Number:#1 Register:r0"},
    {"LabelAndRemark", "start:  mov.l   #0x06080000,r4  ! a pool",
     "Label:start: Mnemonic:mov.l Number:#0x06080000 Register:r4 Remark:! a pool"},
    {"SeveralLabels", "a: b :nop", "Label:a: Label:b : Mnemonic:nop"},
    {"HashStartsARemark", "  # not an instruction: mov r1,r2",
     "Remark:# not an instruction: mov r1,r2"},
    {"HashElsewhereIsAnImmediate", "\tadd #-1,r3", "Mnemonic:add Number:#-1 Register:r3"},
    {"RemarkOnly", "! korvane: origin 0x06004000", "Remark:! korvane: origin 0x06004000"},
    {"BangInAStringIsNoRemark", "\t.ascii \"a!b;c\" ! end",
     "Directive:.ascii String:\"a!b;c\" Remark:! end"},
    {"EscapedQuoteInAString", "\t.asciz \"say \\\"hi\\\"\"",
     "Directive:.asciz String:\"say \\\"hi\\\"\""},
    {"SemicolonSeparatesStatements", "nop; rts ;nop", "Mnemonic:nop Mnemonic:rts Mnemonic:nop"},
    {"CharacterConstants", "\tmov #'a',r1; .byte ';",
     "Mnemonic:mov String:'a' Register:r1 "
     "Directive:.byte String:';"},
    {"Assignment", "count = 4 * 2", "Label:count Number:4 Number:2"},
    {"Equate", "\t.equ LIMIT, 0x10", "Directive:.equ Symbol:LIMIT Number:0x10"},
    {"NumericLabels", "1:\tbf/s 1b", "Label:1: Mnemonic:bf/s Symbol:1b"},
    {"DelayedBranchSpellings", "BT/S 2f; bt.s 2f",
     "Mnemonic:BT/S Symbol:2f Mnemonic:bt.s Symbol:2f"},
    {"WindowSpelling", "MOV.L @(0x03C, R2), R4",
     "Mnemonic:MOV.L Number:0x03C Register:R2 Register:R4"},
    {"NumberForms", ".long $7B, 7Bh, 123, -5",
     "Directive:.long Number:$7B Number:7Bh Number:123 Number:5"},
    {"AddressingModes", "mov.l @r4+,r0; mov.l r1,@-r15; mov.l @(r0,gbr),r2",
     "Mnemonic:mov.l Register:r4 Register:r0 Mnemonic:mov.l Register:r1 Register:r15 "
     "Mnemonic:mov.l Register:r0 Register:gbr Register:r2"},
    {"NamedRegisters", "sts.l pr,@-r15; ldc r0,SR",
     "Mnemonic:sts.l Register:pr Register:r15 "
     "Mnemonic:ldc Register:r0 Register:SR"},
    {"SymbolsAndExpressions", "\tmova table+4,r0",
     "Mnemonic:mova Symbol:table Number:4 Register:r0"},
    {"UnknownOperationHasNoRole", "\tmovv r1,r2", "Register:r1 Register:r2"},
    {"UnknownDirectiveHasNoRole", "\t.frobnicate 1", "Number:1"},
    {"RegisterLikeWordsAreSymbols", "\tbra r16", "Mnemonic:bra Symbol:r16"},
    {"Blank", " \t ", ""},
    {"AtDirective", "\t.at 0x06004010", "Directive:.at Number:0x06004010"},
    {"ExpectDirective", "\t.expect 0x06004010, \"B3F6 0009\"",
     "Directive:.expect Number:0x06004010 String:\"B3F6 0009\""},
    {"UnclosedString", "\t.ascii \"abc", "Directive:.ascii String:\"abc"},
};

INSTANTIATE_TEST_SUITE_P(Lines, RoutineSpans, testing::ValuesIn(kSpanCases),
                         [](const testing::TestParamInfo<SpanCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(RoutineMnemonics, AreTheCataloguesMnemonicsInEitherSpelling) {
    for (const InstrForm& form : InstrFormTable().Forms) {
        const std::string gnu(form.Mnemonic());
        EXPECT_TRUE(IsRoutineMnemonic(gnu)) << gnu;
        std::string upper = gnu;
        for (char& c : upper) {
            // Changes only a to z, so dots, slashes and digits survive: "mov.l" becomes "MOV.L".
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        EXPECT_TRUE(IsRoutineMnemonic(upper)) << upper;
        // Names ending in ".s" must also be accepted with a slash: "bt.s" loses its last two
        // characters and becomes "bt/s".
        if (gnu.ends_with(".s")) {
            EXPECT_TRUE(IsRoutineMnemonic(gnu.substr(0, gnu.size() - 2) + "/s")) << gnu;
        }
    }
    // Near misses that must be refused: the empty word, a register and a directive, which have
    // roles of their own, a bare stem such as "cmp", and real mnemonics with a wrong suffix or
    // extra letters.
    for (const char* word : {"", "movv", "r1", ".long", "mov.q", "nopnopnop", "bra.s", "cmp"}) {
        EXPECT_FALSE(IsRoutineMnemonic(word)) << word;
    }
}

}  // namespace
