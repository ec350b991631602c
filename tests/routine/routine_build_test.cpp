// What the routine window shows beside each source line, and its problems: the rows made from
// one assembly, and the messages as korvane-cli gives them for the same file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "routine_build.h"

namespace {

// Feeds small assembly sources to BuildRoutine and checks the result in two ways. For the first
// table, Rows flattens the build's rows into strings that are compared with the expected ones. For
// the second, the same source is also written to a file and run through the command-line program,
// whose error output and exit status are the expectation, so that table holds no messages. Both
// sides must assemble at one address: kOrigin is repeated as text in the program's command, and
// the two have to change together.
constexpr std::uint32_t kOrigin = 0x06004000;

// "ADDRESS|WORDS|NOTE" for each row, "-" for a refused row's words.
std::vector<std::string> Rows(const RoutineBuild& build) {
    std::vector<std::string> rows;
    for (const ListingRow& row : build.Rows) {
        // An accepted row without words, such as a label's, gives an empty middle field, so the
        // dash is what tells a refused row from it. A blank line comes out as "||".
        rows.push_back(row.Address + "|" + (row.Refused ? "-" : row.Words) + "|" + row.Note);
    }
    return rows;
}

struct RowsCase {
    const char* name;
    const char* source;
    std::vector<std::string> rows;
};

class ListingRows : public testing::TestWithParam<RowsCase> {};

TEST_P(ListingRows, StandBesideTheirLines) {
    const auto build = BuildRoutine("t.s", GetParam().source, kOrigin);
    EXPECT_EQ(Rows(*build), GetParam().rows) << GetParam().source;
}

// A source that ends in a line end has a last empty row, and a pool left over comes after it. In
// the first pool case D401 sits at 06004000 and loads from 06004000 + 4 + 1 * 4 = 06004008, so the
// pool starts at 06004006 with one filler word, 0009, to bring the long onto a multiple of four.
// In the slot of bra the base is the target + 2, 06004002, rounded down to 06004000: D202 adds 2 *
// 4 and reads 06004008 as well.
const RowsCase kRowsCases[] = {
    {"EveryLineHasItsRow",
     "! a remark\n"
     "start:\tmov #1,r0\n"
     "\n"
     "\trts\n"
     "\tnop\n",
     {"||", "06004000|E001|", "||", "06004002|000B|", "06004004|0009|in the delay slot of rts",
      "||"}},
    {"LabelsAndEquatesHaveAnAddressOnly",
     "\t.equ X, 4\n"
     "here:\n"
     "\tadd #X,r1\n",
     {"06004000||", "06004000||", "06004000|7104|", "||"}},
    {"PoolLoadsSayWhatTheyReadAndThePoolFollowsTheLastLine",
     "\tmov.l #0x06080000,r4\n"
     "\trts\n"
     "\tnop\n",
     {"06004000|D401|0x06080000", "06004002|000B|", "06004004|0009|in the delay slot of rts", "||",
      "06004006|0009 0608 0000|(literal pool)"}},
    {"APoolDirectiveShowsItsOwnWords",
     "\tmov.w #0x1234,r2\n"
     "\trts\n"
     "\tnop\n"
     "\t.pool\n"
     "\tmov #1,r1\n",
     {"06004000|9201|0x1234", "06004002|000B|", "06004004|0009|in the delay slot of rts",
      "06004006|1234|", "06004008|E101|", "||"}},
    {"ALoadInTheSlotOfBraCountsFromTheTarget",
     "start:\tmov.l .Lc,r1\n"
     "\tbra start\n"
     "\tmov.l .Lc,r2\n"
     "\t.align 2\n"
     ".Lc:\t.long 0x12345678\n",
     {"06004000|D101|0x12345678", "06004002|AFFD|",
      "06004004|D202|in the delay slot of bra: PC-relative from its target + 2, 0x6004002: loads "
      "0x12345678 from 0x6004008",
      "06004006|0009|", "06004008|1234 5678|", "||"}},
    {"DataThatLooksLikeCodeHasNoNotes",
     "\t.word 0x000B, 0xD001\n"
     "\t.long 0x12345678\n",
     {"06004000|000B D001|", "06004004|1234 5678|", "||"}},
    {"LongDataShowsFourWordsAndItsSize",
     "\t.long 1,2,3,4,5\n",
     {"06004000|0000 0001 0000 0002 \xE2\x80\xA6 (20 bytes)|", "||"}},
    {"APieceEndsWithItsPoolBesideTheAtThatFollows",
     "\tmov.l #1,r1\n"
     "\trts\n"
     "\tnop\n"
     "\t.at 0x06008000\n"
     "\tmov #2,r2\n",
     {"06004000|D101|0x00000001", "06004002|000B|", "06004004|0009|in the delay slot of rts",
      "06004006|0009 0000 0001|(literal pool)", "06008000|E202|", "||"}},
    {"AnErrorRefusesItsLineWithTheMessage",
     "a:\tbra a\n"
     "\tbt a\n"
     "\tmovv r1\n",
     {"06004000|AFFE|",
      "06004002|-|bt in the delay slot of bra (line 1) is a slot-illegal instruction: the "
      "processor raises an exception instead of running it",
      "06004004|-|unknown instruction 'movv'", "||"}},
    {"CrLfLinesAreLinesToo",
     "\tnop\r\n\trts\r\n\tnop\r\n",
     {"06004000|0009|", "06004002|000B|", "06004004|0009|in the delay slot of rts", "||"}},
    {"AnEmptyRoutineHasNoRows", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Routines, ListingRows, testing::ValuesIn(kRowsCases),
                         [](const testing::TestParamInfo<RowsCase>& row) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

TEST(ListingRows, ReadAsAPersonReadsThem) {
    const auto build =
        BuildRoutine("t.s", "\tmov.l #0x06080000,r4\n\tbra 1f\n\tbt 1f\n1:\n", kOrigin);
    // Rows 0 and 2 are indexed below, so a shorter list has to end the test here.
    ASSERT_GE(build->Rows.size(), 3U);
    EXPECT_EQ(build->Rows[0].Text(), "06004000  D401  ! 0x06080000");
    EXPECT_EQ(build->Rows[2].Text(),
              "06004004  bt in the delay slot of bra (line 2) is a slot-illegal instruction: the "
              "processor raises an exception instead of running it");
    // A row with nothing in it gives no stray blanks or remark sign.
    EXPECT_EQ(ListingRow{}.Text(), "");
}

// The problems read as korvane-cli asm prints them for the same source in a file of that name.
struct ProblemCase {
    const char* name;
    const char* source;
};

class RoutineProblems : public testing::TestWithParam<ProblemCase> {};

TEST_P(RoutineProblems, ReadAsKorvaneCliReportsThem) {
    // A folder for each case: the cases may run at once.
    const gnu_tools::fs::path folder =
        gnu_tools::fs::path(testing::TempDir()) / "routine_problems" / GetParam().name;
    gnu_tools::fs::create_directories(folder);
    const gnu_tools::fs::path file = folder / "routine.s";
    {
        // The inner block closes the stream, so the whole source is on disk before the program
        // reads it. Binary mode keeps the line ends as given.
        std::ofstream out(file, std::ios::binary);
        out << GetParam().source;
    }
    const cli_process::CliRun run = cli_process::RunRedirected(
        cli_process::ShellQuoted(cli_process::Program()) + " asm --origin 0x06004000 " +
            cli_process::ShellQuoted(file.string()),
        folder);
    // The build gets the same path string as the program, because the messages begin with it and
    // are compared whole.
    const auto build = BuildRoutine(file.string(), GetParam().source, kOrigin);
    std::string problems;
    for (const RoutineProblem& problem : build->Problems) {
        problems += problem.Text + "\n";
    }
    EXPECT_EQ(problems, run.err);
    EXPECT_EQ(build->Clean(), run.status == 0);
    for (const RoutineProblem& problem : build->Problems) {
        // Searching backwards from position 0 can match only at the start, so 0 means that the
        // text begins with path, line number and colon.
        EXPECT_EQ(problem.Text.rfind(file.string() + ":" + std::to_string(problem.Line) + ": ", 0),
                  0U)
            << problem.Text;
    }
}

// In OutOfReach the label lands 2000 bytes past the base of mova, whose displacement reaches 255 *
// 4 = 1020. In SeveralOnSeveralLines 300 does not fit the signed byte of mov, and jmp ends the
// source with nothing in its delay slot.
const ProblemCase kProblemCases[] = {
    {"Clean", "\tmov #1,r0\n\trts\n\tnop\n"},
    {"SlotIllegal", "a:\tbra a\n\tbt a\n"},
    {"SeveralOnSeveralLines", "\tmovv r1\n\tmov #300,r0\n\tmov.l @(1,pc),r0\n\tjmp @r1\n"},
    {"OutOfReach", "\tmova far,r0\n\t.space 2000\n\t.align 2\nfar:\t.long 0\n"},
    {"UnknownSymbol", "\tbra nowhere\n\tnop\n"},
    {"DelayedBranchAtTheEnd", "\trts\n"},
};

INSTANTIATE_TEST_SUITE_P(Routines, RoutineProblems, testing::ValuesIn(kProblemCases),
                         [](const testing::TestParamInfo<ProblemCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(RoutineBuild, KeepsWhatItWasMadeFrom) {
    const auto build = BuildRoutine("hook.s", "\tnop\n", 0x06010000, 7);
    EXPECT_EQ(build->Name, "hook.s");
    EXPECT_EQ(build->Text, "\tnop\n");
    EXPECT_EQ(build->Origin, 0x06010000U);
    EXPECT_EQ(build->Generation, 7U);
    EXPECT_EQ(build->Routine.Origin, 0x06010000U);
    // The listing points into the text the build keeps.
    ASSERT_EQ(build->Routine.Listing.size(), 1U);
    // Byte 0 is the tab, so the statement begins at byte 1. Comparing addresses instead of
    // characters shows that the listing holds no copy: it is good only while the build lives and
    // its Text stays where it is.
    EXPECT_EQ(build->Routine.Listing[0].Text.data(), build->Text.data() + 1);
}

}  // namespace
