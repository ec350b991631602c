#pragma once

#include <span>
#include <string_view>

// The SH-2 instruction catalogue: seven groups of one to three pages, each page an ordered
// list of instruction forms. Everything here is constant data with static lifetime.

inline constexpr int MaxGroups = 7;
inline constexpr int MaxPages = 3;
inline constexpr int MaxEntries = 18;
inline constexpr int CodeTemplateCells = MaxGroups * MaxPages * MaxEntries;

// The template of every cell of CodeTemplates that holds no instruction.
inline constexpr std::string_view FillerTemplate = "----";

struct TInstrEntry {
    std::string_view Caption;       // assembler syntax; also the command-line template
    std::string_view CodeTemplate;  // hex digits plus the placeholders n m # @ *
    std::string_view Description;
};

struct TInstrPage {
    std::string_view Caption;
    int ButtonWidth = 0;
    std::span<const std::string_view> RemarkLines;  // empty when the page has no remark
    std::span<const TInstrEntry> Entries;
};

struct TInstrGroup {
    std::string_view Caption;
    std::span<const TInstrPage> Pages;
};

struct TInstrCatalog {
    std::span<const TInstrGroup> Groups;
    std::span<const std::string_view> NotationLegend;
};

const TInstrCatalog& InstrCatalog();

// The whole 7 x 3 x 18 table, group-major: cell (g, p, e) is at g * 54 + p * 18 + e.
std::span<const std::string_view, CodeTemplateCells> CodeTemplates();

// The cell at (group, page, entry); FillerTemplate for any position without an entry,
// including positions outside the table.
std::string_view CodeTemplateAt(int group, int page, int entry);

// The entry at a position, or nullptr when the position holds none.
const TInstrEntry* InstrEntryAt(int group, int page, int entry);
