/*
 * Holds the SH-2 instructions as constant tables of captions, code templates and descriptions, and
 * answers lookups by group, page and entry number. Entry arrays feed pages, pages feed groups, and
 * the groups together with the notation legend make kCatalog. From that one object a flat array of
 * code templates and the form table are built during compilation, so editing an entry changes
 * both. The accessors only read constant data and need no set-up call. A position in an array
 * serves as the number callers pass, which makes the order of entries, pages and groups part of
 * the interface.
 */
#include "instr_catalog.h"

#include <array>

#include "instr_forms.h"

namespace {

// Captions and descriptions are kept character for character, blanks included: the code
// generator finds its operand words in the captions by exact text.

// Group 0 "Arithmetic", page 0 "Simple calculations"
constexpr TInstrEntry kSimpleCalculationsEntries[] = {
    {"ADD Rm, Rn", "3nmC", "Adds (Rn) data to (Rm) & stores result into (Rn)"},
    {"ADD #imm, Rn", "7n@",
     "Adds or subtract 8-bit immediate data with (Rn) & stores result into (Rn)"},
    {"ADDC Rm, Rn", "3nmE", "Adds (Rm) data & T-bit to (Rn) & stores result into (Rn)"},
    {"ADDV Rm, Rn", "3nmF",
     "Adds (Rn) to (Rm) & stores result into (Rn). (T =1), if overflow occurs"},
    {"EXTS.B Rm, Rn", "6nmE", "Sign-extends higher 24-bits of (Rm) & stores result into (Rn)"},
    {"EXTS.W Rm, Rn", "6nmF", "Sign-extends higher 16-bits of (Rm) & stores result into (Rn)"},
    {"EXTU.B Rm, Rn", "6nmC", "Zero-extends higher 24-bits of (Rm) & stores result into (Rn)"},
    {"EXTU.W Rm, Rn", "6nmD", "Zero-extends higher 16-bits of (Rm) & stores result into (Rn)"},
    {"NEG Rm, Rn.", "6nmB", "Takes two’s complement of data in (Rm) & stores result into (Rn)"},
    {"NEGC Rm, Rn", "6nmA", "Subtracts (Rm) data & T-bit from 0, then stores result into (Rn)"},
    {"SUB Rm, Rn", "3nm8", "Subtracts (Rm) data from (Rn) & stores result into (Rn)"},
    {"SUBC Rm, Rn", "3nmA", "Subtracts (Rm) & T-bit value from (Rn) & stores result into (Rn)"},
    {"SUBV Rm, Rn", "3nmB",
     "Subtracts (Rm) data from (Rn) & stores result into (Rn). (T =1), if underflow occurs"},
};

// Group 0 "Arithmetic", page 1 "Division / Multiplication"
constexpr TInstrEntry kDivisionMultiplicationEntries[] = {
    {"DIV1 Rm, Rn", "3nm4", "Single-step division 1-bit of (Rn) data by (Rm) data."},
    {"DIV0S Rm, Rn", "2nm7", "This is an initialization instruction for signed division."},
    {"DIV0U ", "0019", "This is an initialization instruction for unsigned division."},
    {"DMULS.L Rm, Rn", "3nmD",
     "Multiply signed 32-bit (Rn) & (Rm). Saves 64-bit results to MACL & MACH"},
    {"DMULU.L Rm, Rn", "3nm5",
     "Multiply unsigned 32-bit (Rn) & (Rm). Saves 64-bit results to MACL & MACH"},
    {"MAC.W @Rm +, @Rn +", "4nmF",
     "32-bit result adds & stores to MAC respectively. (Rm) & (Rn) increments by 2"},
    {"MAC.L @Rm +, @Rn +", "0nmF",
     "64-bit result adds & stores to MAC respectively. (Rm) & (Rn) increments by 4"},
    {"MUL.L Rm, Rn", "0nm7",
     "Multiply 32-bit (Rn) & (Rm). Saves bottom 32-bits of result into MACL"},
    {"MULS.W Rm, Rn", "2nmF",
     "Multiply signed 16-bit (Rn) & (Rm). Saves bottom 32-bits result to MACL"},
    {"MULU.W Rm, Rn", "2nmE",
     "Multiply unsigned 16-bit (Rn) & (Rm). Saves bottom 32-bits result to MACL"},
};

// Group 1 "Branch", page 0 "Branch to"
constexpr TInstrEntry kBranchToEntries[] = {
    {"BF label", "8B@",
     "Undelayed branching to (disp x 2 + PC + 4), if T = 0 (destination -100 to FE)"},
    {"BF/S  label *", "8F@",
     "Delayed branching to (disp x 2 + PC + 4), if T = 0  (destination -100 to FE)"},
    {"BT label", "89@",
     "Undelayed branching to (disp x 2 + PC + 4), if T = 1 (destination -100 to FE)"},
    {"BT/S label *", "8D@",
     "Delayed branching to (disp x 2 + PC + 4), if T = 1  (destination -100 to FE)"},
    {"BRA disp x 2, PC ", "A*",
     "Delayed unconditional branching to (disp x 2 + PC + 4). Destination -1000 to FFE"},
    {"BRAF Rm + PC", "0m23", "Delayed unconditional branching to (Rm + PC + 4)"},
    {"BSR disp x 2, PC ", "B*",
     "Delayed unconditional branching to (disp x 2 + PC + 4) & sets (PR = PC + 4). Destination "
     "-1000 to FFE"},
    {"BSRF Rm + PC", "0m03",
     "Delayed unconditional branching to (Rm + PC + 4) & sets (PR = PC + 4)"},
    {"JMP @Rm", "4m2B", "Delayed unconditional branching to (Rm) "},
    {"JSR @Rm", "4m0B", "Delayed unconditional branching to (Rm) & sets (PR = PC + 4)"},
    {"RTS", "000B", "Returns from a subroutine procedure & sets (PC = PR)"},
};
// Explains the star that ends the captions of BF/S and BT/S, the two delayed conditional branches.
// The star is part of the caption text itself, so a search for the exact caption has to include it
// and the blank before it.
constexpr std::string_view kBranchToRemark[] = {
    "* Better result in terms of speed compared to similar instruction.",
};

// Group 2 "Comparison", page 0 "Compare with"
constexpr TInstrEntry kCompareWithEntries[] = {
    {"CMP/EQ #imm, R0", "88@", "If R0 = #imm (8-bit immediate data), T = 1; If R0 <> imm, T = 0"},
    {"CMP/EQ Rm, Rn", "3nm0", "If Rn = Rm, T = 1; If Rn <> Rm, T = 0"},
    {"CMP/HS Rm, Rn", "3nm2", "If Rn >= Rm with unsigned data, T = 1; If Rn < Rm, T = 0"},
    {"CMP/GE Rm, Rn", "3nm3", "If Rn >= Rm with signed data, T = 1; If Rn < Rm, T = 0"},
    {"CMP/HI Rm, Rn", "3nm6", "If Rn > Rm with unsigned data, T = 1; If Rn =< Rm, T = 0"},
    {"CMP/GT Rm, Rn", "3nm7", "If Rn > Rm with signed data, T = 1; If Rn =< Rm, T = 0"},
    {"CMP/PL Rn", "4n15", "If Rn > 0, T = 1; If Rn =< 0, T = 0"},
    {"CMP/PZ Rn", "4n11", "If Rn >= 0, T = 1; If Rn < 0, T = 0"},
    {"CMP/STR Rm, Rn", "2nmC",
     "If a byte in Rn equals a byte in Rm, T = 1; If not equals a byte, T = 0"},
    {"DT Rn *", "4n10", "Rn = Rn – 1; When Rn = 0, T = 1; While Rn <> 0, T = 0"},
};
// The star belongs to DT, which decrements and tests in one instruction: with Rn = 1 it leaves 0
// and sets T, work that otherwise takes an ADD of -1 followed by a compare.
constexpr std::string_view kCompareWithRemark[] = {
    "* Could be more effective than a combination of (ADD + CMP) instructions.",
};

// Group 3 "Logic", page 0 "Logical operations"
constexpr TInstrEntry kLogicalOperationsEntries[] = {
    {"AND Rm,Rn", "2nm9", "Logically ANDs (Rn) & (Rm), then stores result into (Rn)"},
    {"AND #imm, R0", "C9@", "(R0) ANDed with zero-extended 8-bit immediate data"},
    {"AND.B #imm, @(R0, GBR) *", "CD@", "8-bit of (R0 + GBR) ANDed with 8-bit immediate data"},
    {"NOT Rm, Rn", "6nm7",
     "This effectively inverts each bit of (Rm) data & stores result into (Rn)"},
    {"OR Rm, Rn", "2nmB", "Logically ORs (Rn) & (Rm), then stores result into (Rn)"},
    {"OR #imm, R0", "CB@", "(R0) ORed with zero-extended 8-bit immediate data"},
    {"OR.B #imm, @(R0, GBR) *", "CF@", "8-bit of (R0 + GBR) ORed with 8-bit immediate data"},
    {"TAS.B @Rn", "4n1B", "Reads byte from @(Rn). (T = 1), if the data = 0; (T = 0), if data <> 0"},
    {"TST Rm, Rn", "2nm8",
     "Logically ANDs (Rn) & (Rm). (T = 1), if result = 0; (T = 0), if result <> 0"},
    {"TST #imm, R0", "C8@",
     "ANDed (R0) & 8-bit immediate data. (T = 1), if result = 0; else (T = 0)"},
    {"TST.B #imm, @(R0, GBR) *", "CC@",
     "ANDed (R0 + GBR) &  8-bit imm. data. (T = 1), if result = 0; else (T = 0)"},
    {"XOR Rm, Rn", "2nmA", "Exclusive ORs (Rn) & (Rm), then stores result into (Rn)"},
    {"XOR #imm, R0", "CA@", "(R0) exclusive ORed with zero-extended 8-bit immediate data"},
    {"XOR.B #imm, @(R0, GBR) *", "CE@",
     "8-bit of (R0 + GBR) exclusive ORed with 8-bit immediate data"},
};
// The star marks the four byte forms on @(R0, GBR), whose operand lies in memory, unlike the
// register and immediate forms beside them. One sentence is spread over four strings here, and the
// blank that ends each of the first three keeps the words apart if the strings are joined.
constexpr std::string_view kLogicalOperationsRemark[] = {
    "* Worse result in ",
    "terms of speed ",
    "compared to similar ",
    "instruction.",
};

// Group 4 "Shift", page 0 "Shift to"
constexpr TInstrEntry kShiftToEntries[] = {
    {"ROTL Rn", "4n04", "Rotates (Rn) data to the left by 1-bit & stores result into (Rn)"},
    {"ROTR Rn", "4n05", "Rotates (Rn) data to the right by 1-bit & stores result into (Rn) "},
    {"ROTCL Rn", "4n24",
     "Rotates (Rn) data & T-bit to the left by 1-bit & stores result into (Rn)"},
    {"ROTCR Rn", "4n25",
     "Rotates (Rn) data & T-bit to the right by 1-bit & stores result into (Rn) "},
    {"SHAL Rn", "4n20",
     "Arithmetically shifts (Rn) data to the left by 1-bit & stores result into (Rn)"},
    {"SHAR Rn", "4n21",
     "Arithmetically shifts (Rn) data to the right by 1-bit & stores result into (Rn)"},
    {"SHLL Rn", "4n00",
     "Logically shifts (Rn) data to the left by 1-bit & stores result into (Rn)"},
    {"SHLR Rn", "4n01",
     "Logically shifts (Rn) data to the right by 1-bit & stores result into (Rn)"},
    {"SHLL2 Rn", "4n08",
     "Logically shifts (Rn) data to the left by 2-bit & stores result into (Rn)"},
    {"SHLR2 Rn", "4n09",
     "Logically shifts (Rn) data to the right by 2-bit & stores result into (Rn)"},
    {"SHLL8 Rn", "4n18",
     "Logically shifts (Rn) data to the left by 8-bit & stores result into (Rn)"},
    {"SHLR8 Rn", "4n19",
     "Logically shifts (Rn) data to the right by 8-bit & stores result into (Rn)"},
    {"SHLL16 Rn", "4n28",
     "Logically shifts (Rn) data to the left by 16-bit & stores result into (Rn)"},
    {"SHLR16 Rn", "4n29",
     "Logically shifts (Rn) data to the right by 16-bit & stores result into (Rn)"},
};
// Two complete remarks, one string each, so the number of strings says nothing about the number of
// remarks: the logical page uses four strings for a single sentence. The ranges are display text
// and no code here reads them; the entries of this page shift or rotate by 1, 2, 8 or 16 bits.
constexpr std::string_view kShiftToRemark[] = {
    "* The amount of the arithmetic shift operation is (-32 to +32).",
    "* The amount of logical shifts operation is (-16 to +16).",
};

// Group 5 "System", page 0 "Load"
constexpr TInstrEntry kLoadEntries[] = {
    {"LDC Rm, SR", "4m0E", "Load (Rm) data into (SR)"},
    {"LDC Rm, GBR", "4m1E", "Load (Rm) data into (GBR)"},
    {"LDC Rm, VBR", "4m2E", "Load (Rm) data into (VBR)"},
    {"LDC.L @Rm +, SR", "4m07", "Load data from @(Rm) into (SR). (Rm) increments by 4"},
    {"LDC.L @Rm +, GBR", "4m17", "Load data from @(Rm) into (GBR). (Rm) increments by 4"},
    {"LDC.L @Rm +, VBR", "4m27", "Load data from @(Rm) into (VBR). (Rm) increments by 4"},
    {"LDS Rm, MACH", "4m0A", "Load (Rm) data into (MACH)"},
    {"LDS Rm, MACL", "4m1A", "Load (Rm) data into (MACL)"},
    {"LDS Rm, PR", "4m2A", "Load (Rm) data into (PR)"},
    {"LDS.L @Rm +, MACH", "4m06", "Load data from @(Rm) into (MACH). (Rm) increments by 4"},
    {"LDS.L @Rm +, MACL", "4m16", "Load data from @(Rm) into (MACL). (Rm) increments by 4"},
    {"LDS.L @Rm +, PR", "4m26", "Load data from @(Rm) into (PR). (Rm) increments by 4"},
};

// Group 5 "System", page 1 "Store"
constexpr TInstrEntry kStoreEntries[] = {
    {"STC SR, Rn", "0n02", "Stores (SR) data into (Rn)"},
    {"STC GBR, Rn", "0n12", "Stores (GBR) data into (Rn)"},
    {"STC VBR, Rn", "0n22", "Stores (VBR) data into (Rn)"},
    {"STC.L SR, @ - Rn", "4n03", "Stores (SR) data to @(Rn). (Rn) decrements by 4"},
    {"STC.L GBR, @ - Rn", "4n13", "Stores (GBR) data to @(Rn). (Rn) decrements by 4"},
    {"STC.L VBR, @ - Rn", "4n23", "Stores (VBR) data to @(Rn). (Rn) decrements by 4"},
    {"STS MACH, Rn", "0n0A", "Stores (MACH) data into (Rn)"},
    {"STS MACL, Rn", "0n1A", "Stores (MACL) data into (Rn)"},
    {"STS PR, Rn", "0n2A", "Stores (PR) data into (Rn)"},
    {"STS.L MACH, @ – Rn", "4n02", "Stores (MACH) data to @(Rn). (Rn) decrements by 4"},
    {"STS.L MACL, @ – Rn", "4n12", "Stores (MACL) data to @(Rn). (Rn) decrements by 4"},
    {"STS.L PR, @ – Rn", "4n22", "Stores (PR) data to @(Rn). (Rn) decrements by 4"},
};

// Group 5 "System", page 2 "Others"
constexpr TInstrEntry kOthersEntries[] = {
    {"CLRMAC", "0028", "Clear (MACH) & (MACL) datas"},
    {"CLRT", "0008", "Clears T-bit value"},
    {"NOP", "0009", "No operation. Increments the PC to execute the next instruction"},
    {"RTE", "002B", "Returns from interrupt routine. (PC) & (SR) values are restored from stack"},
    {"SETT", "0018", "Sets T-bit value to 1 (T = 1)"},
    {"SLEEP", "001B", "Instruction execution stops and CPU waits for an interrupt request."},
    {"TRAPA #imm x 4, VBR", "C3@",
     "(PC) & (SR) stores on stack. (8-bit immediate data x 4 +VBR) stores to (PC)"},
};

// Group 6 "Transfer", page 0 "Load from"
constexpr TInstrEntry kLoadFromEntries[] = {
    {"MOV.W @(disp x 2, PC), Rn", "9n@", "Load 16-bit data from @(disp x 2 + PC + 4) into (Rn)"},
    {"MOV.L @(disp x 4, PC), Rn", "Dn@", "Load 32-bit data from @(disp x 4 + PC + 4) into (Rn)"},
    {"MOV.B @Rm, Rn", "6nm0", "Load 8-bit data from @(Rm) into (Rn)"},
    {"MOV.W @Rm, Rn", "6nm1", "Load 16-bit data from @(Rm) into (Rn)"},
    {"MOV.L @Rm, Rn", "6nm2", "Load 32-bit data from @(Rm) into (Rn)"},
    {"MOV.B @Rm +, Rn", "6nm4", "Load 8-bit data from @(Rm) into (Rn). (Rm) increments by 1"},
    {"MOV.W @Rm +, Rn", "6nm5", "Load 16-bit data from @(Rm) into (Rn). (Rm) increments by 2"},
    {"MOV.L @Rm +, Rn", "6nm6", "Load 32-bit data from @(Rm) into (Rn). (Rm) increments by 4"},
    {"MOV.B @(disp, Rm), R0 *", "84m#", "Load 8-bit data from @(disp + Rm) into (R0)"},
    {"MOV.W @(disp x 2, Rm), R0 *", "85m#", "Load 16-bit data from @(disp x 2 + Rm) into (R0)"},
    {"MOV.L @(disp x 4, Rm), Rn", "5nm#", "Load 32-bit data from @(disp x 4 + Rm) into (Rn)"},
    {"MOV.B @(R0, Rm), Rn", "0nmC", "Load 8-bit data from @(R0 + Rm) into (Rn)"},
    {"MOV.W @(R0, Rm), Rn", "0nmD", "Load 16-bit data from @(R0 + Rm) into (Rn)"},
    {"MOV.L @(R0, Rm), Rn", "0nmE", "Load 32-bit data from @(R0 + Rm) into (Rn)"},
    {"MOV.B @(disp, GBR), R0 *", "C4@", "Load 8-bit data from @(disp + GBR) into (R0)"},
    {"MOV.W @(disp x 2, GBR), R0 *", "C5@", "Load 16-bit data from @(disp x 2 + GBR) into (R0)"},
    {"MOV.L @(disp x 4, GBR), R0 *", "C6@", "Load 32-bit data from @(disp x 4 + GBR) into (R0)"},
    {"MOVA @(disp x 4, PC), R0 *", "C7@", "Load value of @(disp x 4 + PC + 4) into (R0)"},
};
// The star marks the six captions whose destination is fixed to R0, such as "84m#" and "C7@".
// Loads that can choose their destination, such as "5nm#", carry none. As on the logical page, the
// strings are pieces of one sentence and their trailing blanks matter.
constexpr std::string_view kLoadFromRemark[] = {
    "* Do not using (R0) ",
    "register right after ",
    "(MOV) instruction for ",
    "better result.",
};

// Group 6 "Transfer", page 1 "Write to"
constexpr TInstrEntry kWriteToEntries[] = {
    {"MOV.B Rm, @Rn", "2nm0", "Write 8-bit data of (Rm) to @(Rn)"},
    {"MOV.W Rm, @Rn", "2nm1", "Write 16-bit data of (Rm) to @(Rn)"},
    {"MOV.L Rm, @Rn", "2nm2", "Write 32-bit data of (Rm) to @(Rn)"},
    {"MOV.B Rm, @ – Rn", "2nm4", "Write 8-bit data of (Rm) to @(Rn). (Rn) decrements by 1"},
    {"MOV.W Rm, @ – Rn", "2nm5", "Write 16-bit data of (Rm) to @(Rn). (Rn) decrements by 2"},
    {"MOV.L Rm, @ – Rn", "2nm6", "Write 32-bit data of (Rm) to @(Rn). (Rn) decrements by 4"},
    {"MOV.B R0, @(disp, Rn)", "80n#", "Write 8-bit data of (R0) to @(disp + Rn)"},
    {"MOV.W R0, @(disp x 2, Rn)", "81n#", "Write 16-bit data of (R0) to @(disp x 2 + Rn)"},
    {"MOV.L Rm, @(disp x 4, Rn)", "1nm#", "Write 32-bit data of (Rm) to @(disp x 4 + Rn)"},
    {"MOV.B Rm, @(R0, Rn)", "0nm4", "Write 8-bit data of (Rm) to @(R0 + Rn)"},
    {"MOV.W Rm, @(R0, Rn)", "0nm5", "Write 16-bit data of (Rm) to @(R0 + Rn)"},
    {"MOV.L Rm, @(R0, Rn)", "0nm6", "Write 32-bit data of (Rm) to @(R0 + Rn)"},
    {"MOV.B R0, @(disp, GBR)", "C0@", "Write 8-bit data of (R0) to @(disp + GBR)"},
    {"MOV.W R0, @(disp x 2, GBR)", "C1@", "Write 16-bit data of (R0) to @(disp x 2 + GBR)"},
    {"MOV.L R0, @(disp x 4, GBR)", "C2@", "Write 32-bit data of (R0) to @(disp x 4 + GBR)"},
};

// Group 6 "Transfer", page 2 "Assign"
constexpr TInstrEntry kAssignEntries[] = {
    {"MOV #imm, Rn", "En@", "Stores 8-bit immediate data into (Rn)"},
    {"MOV Rm, Rn", "6nm3", "Stores data of (Rm) into (Rn)"},
    {"MOVT Rn", "0n29", "Stores T-bit value (1- true, 0 - false) into (Rn)"},
    {"SWAP.B Rm, Rn", "6nm8", "Swap upper & lower 8-bit data of (Rm) & stores result into (Rn)"},
    {"SWAP.W Rm, Rn", "6nm9", "Swap upper & lower 16-bit data of (Rm) & stores result into (Rn)"},
    {"XTRCT Rm, Rn", "2nmD",
     "Extracts & merges lower & upper 16-bit data of (Rm) & (Rn) into (Rn)"},
};

// Each page lists its title, a number, its remark and its entries, in that order. An empty remark
// goes with pages whose captions have no star. The position in this array is the page number, so
// "DIV1 Rm, Rn" is group 0, page 1, entry 0; putting a page in front of it would change the
// numbers of every entry behind.
constexpr TInstrPage kGroup0Pages[] = {
    {"Simple calculations", 210, {}, kSimpleCalculationsEntries},
    {"Division / Multiplication", 315, {}, kDivisionMultiplicationEntries},
};
// A group with a single page still keeps an array, so that every group is walked by the same
// loops. Its entries are reached with page 0, and page 1 of this group has no entry.
constexpr TInstrPage kGroup1Pages[] = {
    {"Branch to", 105, kBranchToRemark, kBranchToEntries},
};
// The remark and the entries are separate arguments and nothing ties them together, so a star
// added to or taken from a caption has to be matched by hand in the remark.
constexpr TInstrPage kGroup2Pages[] = {
    {"Compare with", 126, kCompareWithRemark, kCompareWithEntries},
};
// The immediate forms of this page work on R0 alone, which is why templates such as "C9@" have no
// register letter while "2nm9" has two.
constexpr TInstrPage kGroup3Pages[] = {
    {"Logical operations", 210, kLogicalOperationsRemark, kLogicalOperationsEntries},
};
// These templates have just the letter n, because each instruction reads and writes the same
// register: "4n08" with register 3 is the word 4308.
constexpr TInstrPage kGroup4Pages[] = {
    {"Shift to", 90, kShiftToRemark, kShiftToEntries},
};
// Three pages is the largest number any group here has, shared with the next group, so MaxPages
// must be at least 3. Load and Store mirror each other: an instruction that fills SR, GBR, VBR,
// MACH, MACL or PR on the first page has its counterpart on the second.
constexpr TInstrPage kGroup5Pages[] = {
    {"Load", 210, {}, kLoadEntries},
    {"Store", 210, {}, kStoreEntries},
    {"Others", 315, {}, kOthersEntries},
};
// "Load from" holds 18 entries, more than any other page, and so sets the least value MaxEntries
// may have. Whoever lengthens it must check that limit, since the flat template table reserves
// MaxEntries cells for each page.
constexpr TInstrPage kGroup6Pages[] = {
    {"Load from", 158, kLoadFromRemark, kLoadFromEntries},
    {"Write to", 210, {}, kWriteToEntries},
    {"Assign", 315, {}, kAssignEntries},
};

// The position here is the group number, from 0 for "Arithmetic" to 6 for "Transfer". The page
// arrays are numbered to match, but only the order in this list counts. A new group belongs at the
// end if existing numbers are to stay valid, and MaxGroups has to cover it.
constexpr TInstrGroup kGroups[] = {
    {"Arithmetic", kGroup0Pages}, {"Branch", kGroup1Pages}, {"Comparison", kGroup2Pages},
    {"Logic", kGroup3Pages},      {"Shift", kGroup4Pages},  {"System", kGroup5Pages},
    {"Transfer", kGroup6Pages},
};

// Explains the operand words used in the captions of all groups, one string to a term. It
// therefore hangs on the catalog as a whole and not on a page, as the remarks do.
constexpr std::string_view kNotationLegend[] = {
    "@ - Address indicator",
    "Rn, Rm - General registers",
    "PC - Programm counter",
    "PR - Procedure register",
    "SR - Status register",
    "GBR -Global register",
    "VBR - Vector base register",
    "disp - Displacement value",
    "#imm - Immediate data",
    "MACH - Multiply & accumulate register high",
    "MACL - Multiply & accumulate  register low",
};

// The root from which everything below is derived. It has to be constexpr, because the template
// array and the form table are computed from it in constant expressions, and it has to stand after
// the arrays it names.
constexpr TInstrCatalog kCatalog{kGroups, kNotationLegend};

// CodeTemplates is derived from the entries above, so the two can never disagree.
constexpr std::array<std::string_view, CodeTemplateCells> BuildCodeTemplates() {
    // One cell for every possible combination of group, page and entry number, whether or not an
    // instruction exists there. This fixed grid lets a lookup be plain arithmetic instead of a
    // walk through the catalog.
    std::array<std::string_view, CodeTemplateCells> cells{};
    // Filling has to come before the loops, which overwrite just the cells that have an entry. The
    // gaps after a short page, and the pages a group lacks, keep FillerTemplate, so a reader of
    // the whole array meets no empty view there.
    cells.fill(FillerTemplate);
    // The loops run to the real sizes, not to the maximums, because the catalog has nothing to
    // read beyond them.
    for (std::size_t g = 0; g < kCatalog.Groups.size(); ++g) {
        const auto& pages = kCatalog.Groups[g].Pages;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const auto& entries = pages[p].Entries;
            for (std::size_t e = 0; e < entries.size(); ++e) {
                // The group counts slowest and the entry fastest. "DIV0U " at group 0, page 1,
                // entry 2 lands in cell MaxEntries + 2, and "BF label" at group 1, page 0, entry 0
                // in cell MaxPages * MaxEntries. A page longer than MaxEntries would run into the
                // cells of the next page, and a group with more than MaxPages pages into the next
                // group. CodeTemplateAt uses the same formula, so the two must change together.
                cells[(g * MaxPages + p) * MaxEntries + e] = entries[e].CodeTemplate;
            }
        }
    }
    return cells;
}

// Being constexpr, this makes the build fail if an entry's index falls beyond the last cell. An
// overrun that stays inside the array, from one page into the next, is not caught this way.
constexpr auto kCodeTemplates = BuildCodeTemplates();

// The decoder's and encoder's view of the same entries, derived at compile time.
constexpr FormTable kInstrFormTable = DeriveInstrFormTable(kCatalog);

// Tells whether the three numbers name a cell of the grid, not whether an instruction stands
// there; for that, InstrEntryAt compares with the real sizes.
constexpr bool InTable(int group, int page, int entry) {
    // Each number is checked by itself because checking the final index would not be enough: entry
    // MaxEntries of page 0 would give the same index as entry 0 of page 1 and return the template
    // of another instruction.
    return group >= 0 && group < MaxGroups && page >= 0 && page < MaxPages && entry >= 0 &&
           entry < MaxEntries;
}

}  // namespace

// The reference is to a constant with static storage, so callers may keep it, and pointers into
// it, for as long as the program runs.
const TInstrCatalog& InstrCatalog() {
    return kCatalog;
}

// Built from the same kCatalog as the templates, so a form and the catalog entry it came from
// cannot drift apart. Like the catalog, it is never rebuilt, and the reference stays valid.
const FormTable& InstrFormTable() {
    return kInstrFormTable;
}

// Gives the whole grid, filler cells included, in the order laid down by BuildCodeTemplates. The
// size is part of the return type, so a caller's loop bound can be known at compile time. The span
// only refers to kCodeTemplates, which outlives every caller.
std::span<const std::string_view, CodeTemplateCells> CodeTemplates() {
    return kCodeTemplates;
}

// Finds a template without going through the catalog. In a template, the letters n and m each
// stand for one register digit, # for one digit of displacement, @ for two digits and * for three,
// so that the whole makes four hex digits: "En@" with register 3 and the value 5 is E305, and "A*"
// leaves three digits for the displacement.
std::string_view CodeTemplateAt(int group, int page, int entry) {
    // Numbers outside the grid and unused cells inside it give the same FillerTemplate, so a
    // caller cannot tell the two apart and need not check the numbers first.
    if (!InTable(group, page, entry)) {
        return FillerTemplate;
    }
    // The numbers are known to be non-negative and in range at this point, so the cast keeps the
    // index as it is.
    return kCodeTemplates[static_cast<std::size_t>((group * MaxPages + page) * MaxEntries + entry)];
}

// Finds the full entry, with caption and description, where CodeTemplateAt gives the template
// alone. The two answer differently when there is no instruction: group 1, page 1, entry 0 gives
// nullptr here and FillerTemplate there, so callers of this one have to test the result.
const TInstrEntry* InstrEntryAt(int group, int page, int entry) {
    // Negative numbers are turned away while the values are still signed; after the casts below,
    // -1 would be a huge positive number.
    if (group < 0 || page < 0 || entry < 0) {
        return nullptr;
    }
    const auto g = static_cast<std::size_t>(group);
    const auto p = static_cast<std::size_t>(page);
    const auto e = static_cast<std::size_t>(entry);
    // The order of the tests matters: each size is read only after the index leading to it has
    // passed, since || stops at the first test that holds. Entry 17 of "Load from" is the last one
    // accepted for that page, and entry 18 gives nullptr.
    if (g >= kCatalog.Groups.size() || p >= kCatalog.Groups[g].Pages.size() ||
        e >= kCatalog.Groups[g].Pages[p].Entries.size()) {
        return nullptr;
    }
    // Points into the constant tables, so the caller must not free it and may compare or keep it
    // freely.
    return &kCatalog.Groups[g].Pages[p].Entries[e];
}
