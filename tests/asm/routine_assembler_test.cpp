// The routine assembler: byte for byte what GNU as and ld make of a corpus of routines, the
// delay-slot rules for every delayed branch, and literal pools followed from their loads.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "gnu_tools.h"
#include "routine_assembler.h"
#include "routine_layout.h"

namespace {

using namespace gnu_tools;

constexpr std::uint32_t kOrigin = 0x06004000;

// Keeps the source alive as long as the lines that point into it.
struct Assembly {
    std::string source;
    std::vector<RoutineSourceLine> lines;
    AssembledRoutine routine;

    std::string Errors() const {
        std::string text;
        for (const RoutineError& error : routine.Errors) {
            text += std::to_string(error.Line) + ": " + error.Message + "\n";
        }
        return text;
    }

    std::uint16_t WordAt(std::uint32_t address) const {
        const std::size_t at = address - routine.Origin;
        return static_cast<std::uint16_t>(routine.Bytes.at(at) << 8 | routine.Bytes.at(at + 1));
    }

    std::uint32_t LongAt(std::uint32_t address) const {
        return std::uint32_t{WordAt(address)} << 16 | WordAt(address + 2);
    }
};

// How many routines the first pass made in this run of the tests, without laying them out
// again.
int onePassRoutines = 0;

std::string ErrorsOf(const AssembledRoutine& routine) {
    std::string text;
    for (const RoutineError& error : routine.Errors) {
        text += std::string(error.File) + ":" + std::to_string(error.Line) + ": " + error.Message +
                "\n";
    }
    return text;
}

// Two routines made of the same source are the same: bytes, pieces, gaps, listing and errors.
void ExpectSameRoutine(const AssembledRoutine& one, const AssembledRoutine& other,
                       const std::string& text) {
    EXPECT_EQ(ErrorsOf(one), ErrorsOf(other)) << text;
    EXPECT_EQ(one.ErrorsLeftOut, other.ErrorsLeftOut) << text;
    if (!one.Errors.empty()) {
        return;  // the bytes of a routine with errors are no use
    }
    EXPECT_EQ(one.Bytes, other.Bytes) << text;
    EXPECT_EQ(one.Gaps, other.Gaps) << text;
    ASSERT_EQ(one.Pieces.size(), other.Pieces.size()) << text;
    for (std::size_t i = 0; i < one.Pieces.size(); ++i) {
        EXPECT_EQ(one.Pieces[i].Address, other.Pieces[i].Address) << text;
        EXPECT_EQ(one.Pieces[i].Begin, other.Pieces[i].Begin) << text;
        EXPECT_EQ(one.Pieces[i].End, other.Pieces[i].End) << text;
    }
    ASSERT_EQ(one.Expectations.size(), other.Expectations.size()) << text;
    for (std::size_t i = 0; i < one.Expectations.size(); ++i) {
        EXPECT_EQ(one.Expectations[i].Address, other.Expectations[i].Address) << text;
        EXPECT_EQ(one.Expectations[i].Bytes, other.Expectations[i].Bytes) << text;
    }
    ASSERT_EQ(one.Listing.size(), other.Listing.size()) << text;
    for (std::size_t i = 0; i < one.Listing.size(); ++i) {
        const RoutineListingLine& a = one.Listing[i];
        const RoutineListingLine& b = other.Listing[i];
        EXPECT_TRUE(a.Address == b.Address && a.File == b.File && a.Line == b.Line &&
                    a.Begin == b.Begin && a.End == b.End && a.Text == b.Text && a.Note == b.Note)
            << "listing line " << i << " (" << a.Text << ")\n"
            << text;
    }
}

// The routine made in one pass is the one made by laying it out again until its symbols
// settle, as the assembler does where a size waits on a later value: the same bytes, pieces,
// gaps, listing and messages. Without a listing it makes the same image.
void ExpectLaidOutAgainAsInOnePass(const std::vector<RoutineSourceLine>& lines,
                                   std::uint32_t origin, const AssembledRoutine& routine) {
    const AssembledRoutine again =
        AssembleLaidOutAgain(lines, origin, MaxRoutineBytes, RoutineListing::Made);
    std::string text;
    for (const RoutineSourceLine& line : lines) {
        text.append(line.Text).push_back('\n');
    }
    ExpectSameRoutine(routine, again, text);
    onePassRoutines += RoutinePassesTaken(lines, origin) == 1 ? 1 : 0;
    const AssembledRoutine image =
        AssembleRoutine(lines, origin, MaxRoutineBytes, RoutineListing::LeftOut);
    EXPECT_EQ(image.Bytes, routine.Bytes);
    EXPECT_EQ(ErrorsOf(image), ErrorsOf(routine));
    EXPECT_TRUE(image.Listing.empty());
}

// How many routines were read in place from a padded text in this run of the tests.
int paddedRoutines = 0;

// A source read whole from a buffer with zeros after it, as korvane-cli reads its sources (plain
// lines are then read in place), makes what it makes read from a text without them.
void ExpectPaddedAsUnpadded(const std::string& source, std::uint32_t origin) {
    const std::string padded = source + std::string(RoutineSourcePadding, '\0');
    const RoutineSourceText unpadded{"test.s", source, false};
    const RoutineSourceText inPlace{"test.s", std::string_view(padded).substr(0, source.size()),
                                    true};
    for (const RoutineListing listing : {RoutineListing::Made, RoutineListing::LeftOut}) {
        const auto one = AssembleRoutine(std::span(&unpadded, 1), origin, MaxRoutineBytes, listing);
        const auto other =
            AssembleRoutine(std::span(&inPlace, 1), origin, MaxRoutineBytes, listing);
        paddedRoutines += listing == RoutineListing::Made && one.Errors.empty() ? 1 : 0;
        ExpectSameRoutine(one, other, source);
    }
}

std::unique_ptr<Assembly> Assemble(std::string source, std::uint32_t origin = kOrigin) {
    auto assembly = std::make_unique<Assembly>();
    assembly->source = std::move(source);
    std::string_view text = assembly->source;
    std::size_t number = 1;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        assembly->lines.push_back({"test.s", number++, text.substr(0, end)});
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    assembly->routine = AssembleRoutine(assembly->lines, origin);
    ExpectLaidOutAgainAsInOnePass(assembly->lines, origin, assembly->routine);
    ExpectPaddedAsUnpadded(assembly->source, origin);
    return assembly;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- GNU as and ld

TEST(RoutineAssembler, CorpusIsByteForByteWhatGnuAsAndLdMake) {
    const auto gnu = FindGnuLinker();
    if (!gnu) {
        GTEST_SKIP() << "GNU binutils for SH are not installed";
    }
    ScratchDir scratch("routines");
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(KORVANE_ROUTINES_DIR)) {
        if (entry.path().extension() != ".s") {
            continue;
        }
        for (const std::uint32_t origin : {kOrigin, 0x00000000U, 0x0601F000U}) {
            char address[16];
            std::snprintf(address, sizeof address, "0x%08X", origin);
            const auto gnuImage = GnuFlatImage(*gnu, entry.path(), address, scratch.Path());
            ASSERT_TRUE(gnuImage) << entry.path();
            const std::string& expected = *gnuImage;
            const auto assembly = Assemble(ReadText(entry.path()), origin);
            EXPECT_EQ(assembly->Errors(), "") << entry.path();
            EXPECT_EQ(std::string(assembly->routine.Bytes.begin(), assembly->routine.Bytes.end()),
                      expected)
                << entry.path() << " at " << address;
            ++compared;
        }
    }
    EXPECT_GE(compared, 18);
    // Routines as people write them are made in one pass, read in place where padded.
    EXPECT_EQ(onePassRoutines, compared);
    EXPECT_EQ(paddedRoutines, compared);
}

// Random routines of labels and branches, some out of reach: what the assembler accepts is
// byte for byte what GNU as and ld make, and what it refuses is a target out of reach (where
// GNU as would stretch the branch into several instructions).
TEST(RoutineAssembler, RandomBranchesMatchGnuAsOrAreOutOfReach) {
    const auto gnu = FindGnuLinker();
    if (!gnu) {
        GTEST_SKIP() << "GNU binutils for SH are not installed";
    }
    ScratchDir scratch("random");
    std::mt19937 random(21);
    constexpr int kLabels = 6;
    const char* const branches[] = {"bra", "bsr", "bt", "bf", "bt/s", "bf/s"};
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < 30; ++round) {
        std::string source;
        for (int line = 0; line < 24; ++line) {
            const int kind = static_cast<int>(random() % 6);
            if (line % 4 == 0) {
                source += "L" + std::to_string(line / 4) + ":\n";
            }
            if (kind == 0) {
                // Padding that puts some targets out of reach of bt and bf (256 bytes back,
                // 254 forward).
                source += "\t.space " + std::to_string(2 * (random() % 160)) + "\n";
            } else if (kind <= 2) {
                source += "\t" + std::string(branches[random() % 6]) + " L" +
                          std::to_string(random() % kLabels) + "\n\tnop\n";
            } else {
                source += "\tadd #" + std::to_string(static_cast<int>(random() % 256) - 128) +
                          ",r" + std::to_string(random() % 16) + "\n";
            }
        }
        source += "\trts\n\tnop\n";
        const auto assembly = Assemble(source);
        if (!assembly->routine.Errors.empty()) {
            for (const RoutineError& error : assembly->routine.Errors) {
                EXPECT_NE(error.Message.find("out of reach"), std::string::npos)
                    << error.Message << "\n"
                    << source;
            }
            ++refused;
            continue;
        }
        const fs::path file = scratch.Path() / "random.s";
        std::ofstream(file, std::ios::binary) << source;
        const auto gnuImage = GnuFlatImage(*gnu, file, "0x06004000", scratch.Path());
        ASSERT_TRUE(gnuImage) << source;
        EXPECT_EQ(std::string(assembly->routine.Bytes.begin(), assembly->routine.Bytes.end()),
                  *gnuImage)
            << source;
        ++accepted;
    }
    EXPECT_GE(accepted, 5);
    EXPECT_GE(refused, 5);
}

// Random expressions of every operator, with parentheses, unary operators and blanks, as data
// and as an immediate: byte for byte what GNU as makes of them.
TEST(RoutineAssembler, RandomExpressionsAsGnuAsReadsThem) {
    const auto gnu = FindGnuLinker();
    if (!gnu) {
        GTEST_SKIP() << "GNU binutils for SH are not installed";
    }
    ScratchDir scratch("expressions");
    std::mt19937 random(5);
    // Small operands, and small right operands of the tightest operators, so that every value
    // fits a longword.
    std::function<std::string(int)> expression;
    const std::function<std::string(int)> operand = [&](int depth) -> std::string {
        switch (depth > 2 ? 0 : random() % 5) {
            case 0:
                return std::to_string(random() % 16);
            case 1:
                return std::string(random() % 2 ? "-" : "~") + operand(depth + 1);
            case 2:
                return "(" + expression(depth + 1) + ")";
            case 3:
                return "K";
            default:
                return "0x" + std::to_string(random() % 10);
        }
    };
    expression = [&](int depth) {
        std::string text = operand(depth);
        const char* const operators[] = {"+", "-", "|", "&", "^", "*", "<<", ">>", "/", "%"};
        for (int count = static_cast<int>(random() % 4); count > 0; --count) {
            const std::size_t which = random() % 10;
            const std::string blank = random() % 3 == 0 ? " " : "";
            text += blank + operators[which] + blank +
                    (which >= 5 ? std::to_string(1 + random() % 3) : operand(depth));
        }
        return text;
    };
    // A value past 32 bits (a right shift of a negative number shifts in zeros from bit 63, as
    // in GNU as) is refused where GNU as cuts it to its low bits with a warning: those lines
    // are left out.
    std::vector<std::string> expressions;
    for (int line = 0; line < 400; ++line) {
        const std::string text = expression(0);
        const auto alone = Assemble("\t.equ K, 6\n\t.long " + text + "\n");
        if (alone->routine.Errors.empty()) {
            expressions.push_back(text);
        } else {
            EXPECT_NE(alone->Errors().find("does not fit .long"), std::string::npos)
                << alone->Errors();
        }
    }
    EXPECT_GE(expressions.size(), 350U);
    std::string source = "\t.equ K, 6\n";
    for (const std::string& text : expressions) {
        source += "\t.long " + text + "\n";
    }
    const auto assembly = Assemble(source);
    ASSERT_EQ(assembly->Errors(), "") << source;
    const fs::path file = scratch.Path() / "expressions.s";
    std::ofstream(file, std::ios::binary) << source;
    const auto gnuImage = GnuFlatImage(*gnu, file, "0x06004000", scratch.Path());
    ASSERT_TRUE(gnuImage) << source;
    ASSERT_EQ(gnuImage->size(), 4 * expressions.size());
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        const std::uint32_t address = kOrigin + 4 * static_cast<std::uint32_t>(i);
        const auto byte = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>((*gnuImage)[4 * i + at]));
        };
        EXPECT_EQ(assembly->LongAt(address), byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3))
            << expressions[i];
    }
}

// ---- delay slots

enum class Slot {
    Runs,              // assembled as written
    SlotIllegal,       // refused: the processor raises an exception
    CountsFromTarget,  // a PC-relative load that counts from the branch target + 2
    PcRelativeRefused  // a PC-relative load where the target is not known
};

struct SlotCase {
    const char* branch;
    const char* slot;
    Slot expected;
};

void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.branch << " / " << c.slot;
}

class DelaySlotTable : public testing::TestWithParam<SlotCase> {};

// Where a PC-relative load in the slot at pc reads from when the PC is taken to be base.
std::uint32_t LoadAddress(std::uint16_t code, std::uint32_t base) {
    const std::uint32_t disp = code & 0xFF;
    if ((code & 0xF000) == 0x9000) {  // mov.w @(disp,pc)
        return base + disp * 2;
    }
    return (base & ~std::uint32_t{3}) + disp * 4;  // mov.l @(disp,pc) and mova
}

TEST_P(DelaySlotTable, SlotIsCheckedAndCounted) {
    const SlotCase& c = GetParam();
    // The branch target (2:) and the data (3:) stand after the slot.
    const std::string source = std::string("\t") + c.branch + "\n\t" + c.slot +
                               "\n\tnop\n\t.align 2\n2:\tnop\n\tnop\n3:\t.long 0x11223344\n"
                               "\t.word 0x5566\n";
    const auto assembly = Assemble(source);
    const std::string errors = assembly->Errors();
    switch (c.expected) {
        case Slot::Runs:
            EXPECT_EQ(errors, "");
            break;
        case Slot::SlotIllegal:
            EXPECT_NE(errors.find("2: "), std::string::npos) << errors;
            EXPECT_NE(errors.find("slot-illegal"), std::string::npos) << errors;
            break;
        case Slot::PcRelativeRefused:
            EXPECT_NE(errors.find("2: PC-relative"), std::string::npos) << errors;
            break;
        case Slot::CountsFromTarget: {
            ASSERT_EQ(errors, "");
            const std::uint32_t target = kOrigin + 8;  // 2:
            const std::uint32_t data = kOrigin + 12;   // 3:
            const std::uint16_t load = assembly->WordAt(kOrigin + 2);
            const std::uint32_t read = LoadAddress(load, target + 2);
            const std::string slot = c.slot;
            if (slot.starts_with("mov.l #")) {
                EXPECT_EQ(assembly->LongAt(read), 0x12345678U);
            } else if (slot.starts_with("mov.w")) {
                EXPECT_EQ(read, data + 4);
            } else {
                EXPECT_EQ(read, data);
            }
            EXPECT_NE(assembly->routine.Listing.at(1).Note.find("target + 2"), std::string::npos);
            break;
        }
    }
}

constexpr const char* kBranches[] = {"bra 2f",  "bsr 2f", "braf r1", "bsrf r1", "jmp @r1",
                                     "jsr @r1", "rts",    "rte",     "bt/s 2f", "bf/s 2f"};

std::vector<SlotCase> SlotCases() {
    std::vector<SlotCase> cases;
    for (const char* branch : kBranches) {
        const std::string name = branch;
        const bool known = name.starts_with("bra ") || name.starts_with("bsr ");
        const Slot pcRelative = known ? Slot::CountsFromTarget : Slot::PcRelativeRefused;
        for (const char* plain : {"add #1,r0", "mov.l @r2+,r3", "sts.l pr,@-r15", "nop"}) {
            cases.push_back({branch, plain, Slot::Runs});
        }
        for (const char* illegal :
             {"bra 2f", "bsr 2f", "braf r2", "bsrf r2", "jmp @r2", "jsr @r2", "rts", "rte", "bt 2f",
              "bf 2f", "bt/s 2f", "bf.s 2f", "trapa #1"}) {
            cases.push_back({branch, illegal, Slot::SlotIllegal});
        }
        for (const char* load :
             {"mov.l 3f,r1", "mova 3f,r0", "mov.w 3f+4,r1", "mov.l #0x12345678,r1"}) {
            cases.push_back({branch, load, pcRelative});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryBranchAndSlot, DelaySlotTable, testing::ValuesIn(SlotCases()));

TEST(RoutineAssembler, DelayedBranchNeedsAnInstructionAfterIt) {
    struct Case {
        const char* source;
        const char* error;  // empty when the routine is sound
    };
    const Case cases[] = {
        {"\tnop\n\trts\n", "2: the routine ends after delayed branch rts"},
        {"\tnop\n\tjmp @r1 ! remark\n\n! remark\n", "2: the routine ends after delayed branch jmp"},
        {"\tmov.l #5,r0\n\trts\n", "2: a literal pool follows delayed branch rts"},
        {"\trts\n\tnop\n", ""},
        {"\trts\n\t.word 0x0009\n", ""},
    };
    for (const Case& c : cases) {
        const std::string errors = Assemble(c.source)->Errors();
        if (std::string(c.error).empty()) {
            EXPECT_EQ(errors, "") << c.source;
        } else {
            EXPECT_TRUE(errors.starts_with(c.error)) << c.source << errors;
        }
    }
}

// ---- literal pools

// Every constant a pool load reads is the constant written; equal constants share an entry.
TEST(RoutineAssembler, PoolLoadsReadTheConstantsWritten) {
    const auto assembly = Assemble(
        "start:\tmov.l #0x12345678,r1\n"  // 0
        "\tmov.w #1000,r2\n"              // 2
        "\tmov.l #start,r3\n"             // 4
        "\tmov.l #0x12345678,r4\n"        // 6
        "\tmov.w #-2,r5\n"                // 8
        "\tmov.l #end-start,r6\n"         // A
        "\tbra end\n"                     // C
        "\tmov.w #1000,r7\n"              // E: in the slot, counted from end + 2
        "end:\tmov.l #-1,r8\n"            // 10
        "\trts\n"
        "\tnop\n");
    ASSERT_EQ(assembly->Errors(), "");
    struct Load {
        std::uint32_t at;
        std::uint32_t value;
    };
    const std::uint32_t end = kOrigin + 0x10;
    const Load loads[] = {{0x0, 0x12345678}, {0x2, 1000}, {0x4, kOrigin}, {0x6, 0x12345678},
                          {0x8, 0xFFFE},     {0xA, 0x10}, {0xE, 1000},    {0x10, 0xFFFFFFFF}};
    for (const Load& load : loads) {
        const std::uint32_t pc = kOrigin + load.at;
        const std::uint16_t code = assembly->WordAt(pc);
        const bool word = (code & 0xF000) == 0x9000;
        // The load in the slot of bra counts from the branch target + 2.
        const std::uint32_t base = load.at == 0xE ? end + 2 : pc + 4;
        const std::uint32_t read = LoadAddress(code, base);
        EXPECT_EQ(word ? assembly->WordAt(read) : assembly->LongAt(read), load.value)
            << std::hex << load.at;
    }
    // The pool, after the code at 0x18: 0x12345678 and 1000 stored once each, so 4 longs and
    // 2 words.
    EXPECT_EQ(assembly->routine.Bytes.size(), 0x18U + 4 * 4 + 2 * 2);
}

TEST(RoutineAssembler, PoolLoadsTakeTheNextPool) {
    const auto assembly = Assemble(
        "\tmov.l #0xAABBCCDD,r1\n"
        "\tbra 1f\n"
        "\tnop\n"
        "\t.pool\n"
        "1:\tmov.l #0xAABBCCDD,r2\n"
        "\trts\n"
        "\tnop\n");
    ASSERT_EQ(assembly->Errors(), "");
    const std::uint32_t first = LoadAddress(assembly->WordAt(kOrigin), kOrigin + 4);
    const std::uint32_t second = LoadAddress(assembly->WordAt(kOrigin + 12), kOrigin + 16);
    EXPECT_EQ(first, kOrigin + 8);
    EXPECT_GT(second, kOrigin + 12);
    EXPECT_EQ(assembly->LongAt(first), 0xAABBCCDDU);
    EXPECT_EQ(assembly->LongAt(second), 0xAABBCCDDU);
}

TEST(RoutineAssembler, PoolReachEndsAtTheExactBoundary) {
    struct Case {
        const char* before;  // code before the load
        const char* load;
        int space;  // bytes between the load and the pool
        bool reaches;
        const char* distance;
    };
    const Case cases[] = {
        {"", "mov.l #0x12345678,r1", 1022, true, ""},
        {"", "mov.l #0x12345678,r1", 1026, false, "1024 bytes"},
        {"nop\n", "mov.l #0x12345678,r1", 1020, true, ""},
        {"nop\n", "mov.l #0x12345678,r1", 1024, false, "1024 bytes"},
        {"", "mov.w #1000,r1", 512, true, ""},
        {"", "mov.w #1000,r1", 514, false, "512 bytes"},
        {"nop\n", "mov.w #1000,r1", 512, true, ""},
        {"nop\n", "mov.w #1000,r1", 514, false, "512 bytes"},
    };
    for (const Case& c : cases) {
        const std::string source =
            std::string(c.before) + c.load + "\n.space " + std::to_string(c.space) + "\n";
        const std::string errors = Assemble(source)->Errors();
        const std::string line = std::string(c.before).empty() ? "1: " : "2: ";
        if (c.reaches) {
            EXPECT_EQ(errors, "") << source;
        } else {
            EXPECT_TRUE(errors.starts_with(line)) << errors;
            EXPECT_NE(errors.find(c.distance), std::string::npos) << errors;
            EXPECT_NE(errors.find("out of reach"), std::string::npos) << errors;
        }
    }
}

// ---- errors

TEST(RoutineAssembler, EveryErrorIsReportedWithItsLine) {
    const auto assembly = Assemble(
        "start:\tnop\n"
        "\tbra nowhere\n"
        "start:\tnop\n"
        "\tmov #300,r0\n"
        "\t.frobnicate 1\n"
        "\tmov.l @(3,r1),r0 ; add #1,r16\n"
        "\t.org 0\n"
        "\tmov #010,r0\n"
        "\trts\n"
        "\tnop\n");
    std::vector<std::size_t> lines;
    for (const RoutineError& error : assembly->routine.Errors) {
        lines.push_back(error.Line);
        EXPECT_EQ(error.File, "test.s");
    }
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 3, 4, 5, 6, 6, 7, 8})) << assembly->Errors();
    const std::string errors = assembly->Errors();
    for (const char* part : {"undefined symbol 'nowhere'", "'start' is already defined",
                             "unknown directive '.frobnicate'", "moves back", "ambiguous"}) {
        EXPECT_NE(errors.find(part), std::string::npos) << part << "\n" << errors;
    }
}

TEST(RoutineAssembler, ValueThatDependsOnItselfIsNamedAtItsLine) {
    const auto assembly = Assemble("\tnop\n\tn = n + 1\n\t.byte n\n");
    ASSERT_EQ(assembly->routine.Errors.size(), 1U) << assembly->Errors();
    EXPECT_EQ(assembly->routine.Errors[0].Line, 2U);
    EXPECT_EQ(assembly->routine.Errors[0].Message,
              "the value of 'n' does not settle: it depends on itself");
}

// A chain of equates each set to the next, defined further on, has a value however long it is
// (GNU as takes such chains too); only a cycle is refused.
TEST(RoutineAssembler, ForwardChainsOfEquatesSettle) {
    struct Chain {
        const char* spelling;  // of "name, value" with {n} and {v}
        int links;
    };
    for (const Chain chain : {Chain{".equ {n}, {v}", 16}, Chain{".equ {n}, {v}", 40},
                              Chain{"{n} = {v}", 300}, Chain{".set {n}, {v}", 1000}}) {
        const auto line = [&chain](const std::string& name, const std::string& value) {
            std::string text = chain.spelling;
            text.replace(text.find("{n}"), 3, name);
            text.replace(text.find("{v}"), 3, value);
            return "\t" + text + "\n";
        };
        std::string source = "\t.long k0\n\tmov #k0-" + std::to_string(chain.links) + ",r0\n";
        for (int i = 0; i < chain.links; ++i) {
            source += line("k" + std::to_string(i), "k" + std::to_string(i + 1) + " + 1");
        }
        source += line("k" + std::to_string(chain.links), "after - start + 2");
        source = "start:\n" + source + "\tnop\nafter:\n";
        const auto assembly = Assemble(source);
        ASSERT_TRUE(assembly->routine.Errors.empty())
            << chain.spelling << " x" << chain.links << ": " << assembly->Errors();
        // .long (4 bytes), mov (2), nop (2): k0 is 8 + 2 + links.
        EXPECT_EQ(assembly->LongAt(kOrigin), static_cast<std::uint32_t>(10 + chain.links))
            << chain.spelling << " x" << chain.links;
        EXPECT_EQ(assembly->WordAt(kOrigin + 4), 0xE00A) << chain.spelling << " x" << chain.links;
    }
    // An equate further on whose value is wrong, named by another: the one error, at its line.
    const auto wrong = Assemble("\t.long b\n\t.set b, a + 4\n\t.equ a, 5x10\n");
    EXPECT_EQ(wrong->Errors(), "3: '5x10' is not a number\n");
    const auto cycle = Assemble("\t.equ a, b + 1\n\t.equ b, c + 1\n\t.equ c, a + 1\n\t.long a\n");
    ASSERT_EQ(cycle->routine.Errors.size(), 1U) << cycle->Errors();
    EXPECT_EQ(cycle->routine.Errors[0].Message,
              "the value of 'a' does not settle: it depends on itself");
}

// A value worked out at the end says what its values make wrong, as where they are known at
// once: a division by a name defined further on as 0 comes before the text after it.
TEST(RoutineAssembler, WrongValueOfANameFurtherOnIsSaidAsItsValuesMakeIt) {
    EXPECT_EQ(Assemble("\t.word 6 % n )\n\tn = 0\n")->Errors(),
              "1: division by zero in '6 % n )'\n");
    EXPECT_EQ(Assemble("\tmov #(6 / n) ),r0\n\tn = 0\n")->Errors(),
              "1: division by zero in '(6 / n) ),r0'\n");
}

// ---- pieces at addresses of their own

TEST(RoutineAssembler, AtPlacesPiecesAtTheirAddresses) {
    const auto assembly = Assemble(
        "\tnop\n"
        "\t.at 0x06008000\n"
        "hook:\tmov.l #0x12345678,r1\n"
        "\tbra hook\n"
        "\tnop\n"
        "\t.at 0x06008101\n"
        "\t.byte 1\n"
        "\t.org 3\n"
        "\t.byte 2\n"
        "\t.expect 0x06008000, \"8D80 0009\"\n");
    ASSERT_EQ(assembly->Errors(), "");
    const AssembledRoutine& routine = assembly->routine;
    ASSERT_EQ(routine.Pieces.size(), 3U);
    const std::uint32_t addresses[] = {kOrigin, 0x06008000, 0x06008101};
    const std::size_t sizes[] = {2, 12, 4};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(routine.Pieces[i].Address, addresses[i]);
        EXPECT_EQ(routine.Pieces[i].End - routine.Pieces[i].Begin, sizes[i]);
    }
    EXPECT_EQ(routine.Pieces[1].Line, 2U);
    const auto at = [&routine](std::size_t piece, std::size_t offset) {
        return routine.Bytes.at(routine.Pieces[piece].Begin + offset);
    };
    // The label counts from the piece; the pool stands at the piece's end, aligned.
    EXPECT_EQ(at(1, 0) << 8 | at(1, 1), 0xD101);  // the constant at 0x06008008
    EXPECT_EQ(at(1, 2) << 8 | at(1, 3), 0xAFFD);  // bra 0x06008000
    EXPECT_EQ(at(1, 8) << 24 | at(1, 9) << 16 | at(1, 10) << 8 | at(1, 11), 0x12345678);
    // .org counts from the start of the piece; its gap is no part of what is written.
    EXPECT_EQ(at(2, 0), 1);
    EXPECT_EQ(at(2, 3), 2);
    ASSERT_EQ(routine.Gaps.size(), 1U);
    EXPECT_EQ(routine.Gaps[0].first, routine.Pieces[2].Begin + 1);
    EXPECT_EQ(routine.Gaps[0].second, routine.Pieces[2].Begin + 3);
    ASSERT_EQ(routine.Expectations.size(), 1U);
    EXPECT_EQ(routine.Expectations[0].Address, 0x06008000U);
    EXPECT_EQ(routine.Expectations[0].Bytes, (std::vector<std::uint8_t>{0x8D, 0x80, 0x00, 0x09}));
    EXPECT_EQ(routine.Expectations[0].Line, 10U);
}

TEST(RoutineAssembler, PiecesAndExpectationsRefusedWithTheirLine) {
    struct Case {
        const char* source;
        std::size_t line;
        const char* message;
    };
    const Case cases[] = {
        {"nop\nbra 1f\n.at 0x06004100\n1: nop\n", 2,
         "the piece ends at .at after delayed branch bra: its delay slot holds no instruction"},
        {".at 0x100\n.long 1\n.at 0x102\n.byte 1\n", 3,
         "the piece at 0x00000102..0x00000102 overlaps the one at 0x00000100..0x00000103 (.at on "
         "line 1)"},
        {"nop\n.at 0x06004000\nnop\n", 2,
         "the piece at 0x06004000..0x06004001 overlaps the one at 0x06004000..0x06004001 (from "
         "the origin)"},
        {".at -2\n", 1, ".at '-2' is no address (0..0xFFFFFFFF)"},
        {".at 0x100\n.byte 1,2\n.org 1\n", 3, ".org '1' moves back, to offset 1, from offset 2"},
        {".expect 0x100, 8D80\n", 1,
         ".expect '8D80' is not a quoted string of hex bytes, such as \"8D80 0009\""},
        {".expect 0x100, \"8D8\"\n", 1,
         ".expect '\"8D8\"' is not a quoted string of hex bytes, such as \"8D80 0009\""},
        {".expect 0x100\n", 1, ".expect takes an address and the bytes, \"8D80 0009\""},
    };
    for (const Case& c : cases) {
        const auto assembly = Assemble(c.source);
        ASSERT_EQ(assembly->routine.Errors.size(), 1U) << c.source << assembly->Errors();
        EXPECT_EQ(assembly->routine.Errors[0].Line, c.line) << c.source;
        EXPECT_EQ(assembly->routine.Errors[0].Message, c.message) << c.source;
    }
}

TEST(RoutineAssembler, ListingSaysWhereEachLineStands) {
    const auto assembly = Assemble("loop:\tbra loop\n\tnop\n\t.byte 1\n\t.align 2\n\t.long loop\n");
    ASSERT_EQ(assembly->Errors(), "");
    const auto& listing = assembly->routine.Listing;
    ASSERT_EQ(listing.size(), 5U);
    const std::uint32_t addresses[] = {kOrigin, kOrigin + 2, kOrigin + 4, kOrigin + 5, kOrigin + 8};
    for (std::size_t i = 0; i < listing.size(); ++i) {
        EXPECT_EQ(listing[i].Address, addresses[i]) << listing[i].Text;
    }
    EXPECT_EQ(listing[0].Text, "loop:\tbra loop");
    EXPECT_EQ(listing[4].End - listing[4].Begin, 4U);
}

// Plain lines read in place from a padded text (see ExpectPaddedAsUnpadded, which Assemble runs
// on each of these), next to every kind of line that is not read that way.
TEST(RoutineAssembler, PlainLinesReadInPlaceAsWritten) {
    const char* const sources[] = {
        // Targets written as numbers count from where the line stands.
        "\tnop\n\tmov.l\t0x0600400C,r1\n\tmova\t0x0600400C,r0\n\tmov.w\t0x0600400C,r2\n"
        "\tbra\t0x06004000\n\tadd\t#1,r1\n\t.long 7\n",
        // Delay slots, remarks, trailing blanks, an instruction at the start of a line, ';'.
        "\trts\n\tmov\tr1,r0\n\tadd r1,r2   \n\tadd r1,r2\t! sum\nnop\n\tnop;nop\n"
        "\tjmp @r1 ! far\n\tnop!\n\tBRAF r2\n\tadd #1,r1\n\tbra 0x06004000\n\tmov.l r1,@r2\n",
        // What may not stand in a slot, and a remark ended by a CR, or by the text's end.
        "\trts\n\ttrapa #3\n",
        "\tbra 0x06004000\n\tbt 0x06004000\n",
        "\tjsr @r3\n\tmova 0x06004040,r0\n",
        "\tadd r1,r2 ! a\rnop\n\tadd r2,r3 ! b",
        // Line ends of every kind, a byte-order mark, and no LF at the end.
        "\xEF\xBB\xBF\tnop\r\n\tclrt\r\tsett\n\tnop",
        // A plain line where no instruction may stand: at an odd address.
        "\t.byte 1\n\tnop\n",
        // Labels before instructions, alone, several on a line, numeric, and ones refused.
        "L1:\tnop\nL2: L3 :\tadd r1,r2 ! x\n1:\n\tbt 1b\nL4:!\n  L5: nop\nL6:\t.long L1, L3, 1b\n"
        "\t.word L4-L2, L6-L5\n",
        "r1:\tnop\n",
        "L1:\tnop\nL1:\tnop\n",
        "1x:\tnop\n",
        "L1:\n\t.byte 1\nL2:\tnop\n",
        // Statements cut as the statement reader cuts them: remarks after blanks of every kind,
        // "name = value", strings and character constants that hold ';' and '!', ';', and a
        // remark that a CR ends.
        "\f#remark\n\v\tnop\n",
        "\tx = 5\n  # not an instruction\n\t.word x, x+1 !\n",
        "\t.ascii \"a;b!c\"\n\tnop ; nop\n\t.align 1\n",
        "\t.long 1 ! r\rnop\n",
        "\t.byte 'a, ';'\n",
        // Labels and symbols before and after.
        "start:\n\tmov\t#K,r1\n\tbt\tstart\n\tnop\n\t.equ K, 5\n",
        // A symbol alone where a number stands, and in expressions, before it is defined.
        "1:\tmov\t#-K,r1\n\tmov\t#K+1,r2\n\tmov\t#~K,r3\n\tmov.l\t@(K,r2),r3\n"
        "\tmov.w\tr0,@(K2,gbr)\n\tmov.b\t@(K, r2),r0\n\tbt\t1f\n\tbf\t1b\n\tbra\t.\n\tnop\n"
        "1:\tbt\tend-2\n\tbra\tend\n\tnop\n\tmov\t#(K),r4\n\tmov\t# K,r4\n"
        "end:\t.equ K, 4\n\t.equ K2, 6\n",
    };
    for (const char* source : sources) {
        const auto assembly = Assemble(source);
        (void)assembly;
    }
    const auto assembly = Assemble(sources[0]);
    ASSERT_EQ(assembly->Errors(), "");
    EXPECT_EQ(assembly->WordAt(kOrigin + 2), 0xD102);  // mov.l @(8,pc),r1 from 0x06004002
    EXPECT_EQ(assembly->WordAt(kOrigin + 4), 0xC701);  // mova @(4,pc),r0 from 0x06004004
    EXPECT_EQ(assembly->WordAt(kOrigin + 6), 0x9201);  // mov.w @(2,pc),r2 from 0x06004006
    EXPECT_GE(paddedRoutines, 4);
}

}  // namespace
