/*
 * Checks the catalogue's structure and its code templates, the rules that other code relies on
 * when it finds an entry by group, page and position. One test compares the pages with a list in
 * tab order, and another derives from each caption which fields its template must carry. The rest
 * probe the borders of the lookup table and hold texts whose odd spacing or punctuation must
 * survive editing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "instr_catalog.h"

namespace {

// Plain, case-sensitive byte search, which also finds a multi-byte character such as the en dash.
bool Contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

TEST(CatalogShape, GroupsPagesAndCountsInTabOrder) {
    // One row per page; the group caption repeats on each so that the nested lists can be compared
    // with a flat one.
    struct PageShape {
        const char* group;
        const char* page;
        std::size_t entries;
        int buttonWidth;
        std::size_t remarkLines;
    };
    const std::vector<PageShape> expected = {
        {"Arithmetic", "Simple calculations", 13, 210, 0},
        {"Arithmetic", "Division / Multiplication", 10, 315, 0},
        {"Branch", "Branch to", 11, 105, 1},
        {"Comparison", "Compare with", 10, 126, 1},
        {"Logic", "Logical operations", 14, 210, 4},
        {"Shift", "Shift to", 14, 90, 2},
        {"System", "Load", 12, 210, 0},
        {"System", "Store", 12, 210, 0},
        {"System", "Others", 7, 315, 0},
        {"Transfer", "Load from", 18, 158, 4},
        {"Transfer", "Write to", 15, 210, 0},
        {"Transfer", "Assign", 6, 315, 0},
    };
    // Counts pages across all groups. The assertion in the loop stops before a surplus page would
    // index past the list, and the comparison after the loop catches missing pages.
    std::size_t i = 0;
    for (const TInstrGroup& group : InstrCatalog().Groups) {
        for (const TInstrPage& page : group.Pages) {
            ASSERT_LT(i, expected.size());
            SCOPED_TRACE(page.Caption);
            EXPECT_EQ(group.Caption, expected[i].group);
            EXPECT_EQ(page.Caption, expected[i].page);
            EXPECT_EQ(page.Entries.size(), expected[i].entries);
            EXPECT_EQ(page.ButtonWidth, expected[i].buttonWidth);
            EXPECT_EQ(page.RemarkLines.size(), expected[i].remarkLines);
            for (const TInstrEntry& entry : page.Entries) {
                EXPECT_FALSE(entry.Description.empty());
                EXPECT_EQ(entry.Description.find('\n'), std::string_view::npos);
            }
            ++i;
        }
    }
    EXPECT_EQ(i, expected.size());
}

TEST(CatalogShape, CaptionsNameExactlyTheFieldsTheirTemplatesCarry) {
    std::vector<std::string_view> captions;
    for (const TInstrGroup& group : InstrCatalog().Groups) {
        for (const TInstrPage& page : group.Pages) {
            for (const TInstrEntry& entry : page.Entries) {
                SCOPED_TRACE(entry.Caption);
                const std::string_view t = entry.CodeTemplate;
                // In a template, n and m stand for register digits, and #, @ and * for operand
                // fields of one, two and three hex digits.
                const bool operandField = Contains(t, "#") || Contains(t, "@") || Contains(t, "*");
                // These three words are how captions announce an operand, so a new caption with an
                // operand must use one of them.
                const bool operandWord = Contains(entry.Caption, "disp") ||
                                         Contains(entry.Caption, "#imm") ||
                                         Contains(entry.Caption, "label");
                EXPECT_EQ(Contains(entry.Caption, "Rn"), Contains(t, "n"));
                EXPECT_EQ(Contains(entry.Caption, "Rm"), Contains(t, "m"));
                EXPECT_EQ(operandWord, operandField);
                // Filled in, every template gives exactly four digits, and its length tells the
                // width of its operand field.
                std::size_t digits = 0;
                // "C7@" counts 1 + 1 + 2 = 4 and "3nmC" counts 1 + 1 + 1 + 1 = 4, the four hex
                // digits of a 16-bit word.
                for (const char c : t) {
                    digits += c == '@' ? 2 : c == '*' ? 3 : 1;
                }
                EXPECT_EQ(digits, 4U);
                // The operand mark must come last, so the field fills the low digits of the word.
                // The length follows from the mark: four characters with #, three with @, two with
                // *.
                EXPECT_EQ(Contains(t, "#"), t.size() == 4 && t.back() == '#');
                EXPECT_EQ(Contains(t, "@"), t.size() == 3 && t.back() == '@');
                EXPECT_EQ(Contains(t, "*"), t.size() == 2 && t.back() == '*');
                captions.push_back(entry.Caption);
            }
        }
    }
    // Sorting brings equal captions together, which is what adjacent_find needs. Only the
    // collected views move; the catalogue keeps its order.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(std::adjacent_find(captions.begin(), captions.end()), captions.end())
        << "two entries share a caption";
}

TEST(CatalogShape, LookupsAtTheEdgesOfTheTable) {
    EXPECT_EQ(CodeTemplateAt(0, 0, 0), "3nmC");
    EXPECT_EQ(CodeTemplateAt(0, 0, 12), "3nmB");
    // The first page has 13 entries, so position 13 is its first filler. Group 1 has a single
    // page, so all of its page 1 is filler.
    EXPECT_EQ(CodeTemplateAt(0, 0, 13), "----");
    EXPECT_EQ(CodeTemplateAt(1, 1, 0), "----");
    EXPECT_EQ(CodeTemplateAt(6, 0, 17), "C7@");
    // The flat table runs by group, then page, then entry, with 3 pages to a group and 18 entries
    // to a page: 6 * 3 * 18 + 0 * 18 + 17 = 341.
    EXPECT_EQ(CodeTemplates()[341], "C7@");
    EXPECT_EQ(CodeTemplateAt(6, 2, 17), "----");
    EXPECT_EQ(CodeTemplateAt(4, 0, 0), "4n04");
    EXPECT_EQ(CodeTemplateAt(4, 0, 1), "4n05");
    EXPECT_EQ(CodeTemplateAt(4, 0, 2), "4n24");
    EXPECT_EQ(CodeTemplateAt(4, 0, 3), "4n25");
    // Each index is tried just outside its range on its own. Checking only the flat position would
    // not do: (0, 0, 18) would land on the first cell of page 1, and (0, 3, 0) on the first cell
    // of group 1.
    for (const auto& [g, p, e] : {std::tuple{-1, 0, 0},
                                  {0, -1, 0},
                                  {0, 0, -1},
                                  {7, 0, 0},
                                  {0, 3, 0},
                                  {0, 0, 18},
                                  {1000000, 5, 5}}) {
        EXPECT_EQ(CodeTemplateAt(g, p, e), "----") << g << "," << p << "," << e;
        EXPECT_EQ(InstrEntryAt(g, p, e), nullptr);
    }
}

TEST(CatalogText, IrregularTextsAreKeptExactly) {
    const auto& groups = InstrCatalog().Groups;
    EXPECT_EQ(groups[0].Pages[1].Entries[2].Caption, "DIV0U ");
    EXPECT_EQ(groups[1].Pages[0].Entries[1].Caption, "BF/S  label *");
    EXPECT_EQ(groups[1].Pages[0].Entries[4].Caption, "BRA disp x 2, PC ");
    EXPECT_EQ(groups[3].Pages[0].Entries[0].Caption, "AND Rm,Rn");
    EXPECT_EQ(groups[0].Pages[0].Entries[8].Caption, "NEG Rm, Rn.");
    // A plain hyphen here, but an en dash in entry 9 of the same page, so a search for one misses
    // the other.
    EXPECT_EQ(groups[5].Pages[1].Entries[3].Caption, "STC.L SR, @ - Rn");
    EXPECT_EQ(groups[5].Pages[1].Entries[9].Caption, "STS.L MACH, @ \u2013 Rn");
    EXPECT_EQ(groups[6].Pages[1].Entries[3].Caption, "MOV.B Rm, @ \u2013 Rn");
    EXPECT_EQ(groups[0].Pages[0].Entries[8].Description,
              "Takes two\u2019s complement of data in (Rm) & stores result into (Rn)");
    EXPECT_EQ(groups[1].Pages[0].Entries[8].Description,
              "Delayed unconditional branching to (Rm) ");
    EXPECT_EQ(groups[6].Pages[0].Entries[17].Description,
              "Load value of @(disp x 4 + PC + 4) into (R0)");
    EXPECT_EQ(groups[3].Pages[0].RemarkLines[0], "* Worse result in ");
    // The length makes the closing blank visible; without it the text would have 17 characters.
    EXPECT_EQ(groups[3].Pages[0].RemarkLines[0].size(), 18U);

    const auto legend = InstrCatalog().NotationLegend;
    // Stops the test here on a wrong count, because the lines below index up to 10.
    ASSERT_EQ(legend.size(), 11U);
    EXPECT_EQ(legend[0], "@ - Address indicator");
    EXPECT_EQ(legend[10], "MACL - Multiply & accumulate  register low");

    // Six captions carry the en dash, thirteen the remark marker.
    int enDash = 0;
    int marked = 0;
    for (const TInstrGroup& group : groups) {
        for (const TInstrPage& page : group.Pages) {
            for (const TInstrEntry& entry : page.Entries) {
                // An entry adds at most one to either count, however often the mark occurs in its
                // caption.
                enDash += Contains(entry.Caption, "\u2013") ? 1 : 0;
                marked += entry.Caption.ends_with(" *") ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(enDash, 6);
    EXPECT_EQ(marked, 13);
}

}  // namespace
