#include "routine_statements.h"

#include "asm_expression.h"
#include "blank_chars.h"
#include "symbol_run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// What the reader asks of a character, one table for all: a line holds a routine's every byte.
enum CharBits : std::uint8_t {
    kBlank = 1,       // between the parts of a statement
    kSymbol = 2,      // of a name: see IsSymbolCharacter
    kCutsLine = 4,    // may end a statement or start a quoted text: " ' ! ;
    kCutsOperand = 8  // may end an operand or start a quoted text: " ' ( ) ,
};

constexpr auto kCharBits = [] {
    std::array<std::uint8_t, 256> bits{};
    for (const char c : std::string_view(" \t\r\f\v")) {
        bits[static_cast<unsigned char>(c)] |= kBlank;
    }
    for (std::size_t c = 0; c < bits.size(); ++c) {
        if (IsSymbolCharacter(static_cast<char>(c))) {
            bits[c] |= kSymbol;
        }
    }
    for (const char c : std::string_view("\"'!;")) {
        bits[static_cast<unsigned char>(c)] |= kCutsLine;
    }
    for (const char c : std::string_view("\"'(),")) {
        bits[static_cast<unsigned char>(c)] |= kCutsOperand;
    }
    return bits;
}();

bool Is(char c, CharBits bit) {
    return (kCharBits[static_cast<unsigned char>(c)] & bit) != 0;
}

bool IsBlank(char c) {
    return Is(c, kBlank);
}

// Where the next character that may cut a line (see kCutsLine) stands, from at on; the line's
// size when there is none. Eight characters at a time (SWAR: a zero byte of x ^ pattern marks
// the character), as most lines hold none of them.
std::size_t NextCut(std::string_view line, std::size_t at) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    for (; at + 8 <= line.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, line.data() + at, sizeof word);
        if ((hasZeroByte(word ^ (kOnes * '"')) | hasZeroByte(word ^ (kOnes * '\'')) |
             hasZeroByte(word ^ (kOnes * '!')) | hasZeroByte(word ^ (kOnes * ';'))) != 0) {
            break;  // one of the eight: found below
        }
    }
    while (at < line.size() && !Is(line[at], kCutsLine)) {
        ++at;
    }
    return at;
}

// How many of the characters from at on are of the kind.
std::size_t RunOf(std::string_view text, std::size_t at, CharBits bit) {
    std::size_t end = at;
    while (end < text.size() && Is(text[end], bit)) {
        ++end;
    }
    return end - at;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Steps over what a string or a character constant holds, so that a separator inside one
// ("a;b", ',', '!') is not read as such. True when text[at] belongs to one; at then stands on the
// last character taken.
bool InQuotedText(std::string_view text, std::size_t& at, bool& inString) {
    const char c = text[at];
    if (inString) {
        if (c == '\\') {
            ++at;
        } else if (c == '"') {
            inString = false;
        }
        return true;
    }
    if (c == '"') {
        inString = true;
        return true;
    }
    if (c == '\'') {
        // A character constant: the next character is its value, and a quote right after it
        // closes it ('a', ';', ','), as GNU as reads it.
        ++at;
        if (at + 1 < text.size() && text[at + 1] == '\'') {
            ++at;
        }
        return true;
    }
    return false;
}

}  // namespace

std::string_view TrimStatement(std::string_view text) {
    return TrimWhiteSpace(text);
}

std::size_t StatementEnd(std::string_view line, std::size_t start, bool& more) {
    more = false;
    bool inString = false;
    for (std::size_t at = start; at < line.size(); ++at) {
        if (!inString) {
            at = NextCut(line, at);
            if (at >= line.size()) {
                break;
            }
        }
        const char c = line[at];
        // Most characters neither cut the line nor start or end a quoted text.
        if (!inString && !Is(c, kCutsLine)) {
            continue;
        }
        if (InQuotedText(line, at, inString)) {
            continue;
        }
        more = c == ';';
        return at;
    }
    return line.size();
}

std::size_t ReadLabel(std::string_view text, std::string_view& name) {
    const std::size_t end = RunOf(text, 0, kSymbol);
    const std::size_t colon = end + RunOf(text, end, kBlank);
    if (end == 0 || colon >= text.size() || text[colon] != ':') {
        return 0;
    }
    name = text.substr(0, end);
    return colon + 1 + RunOf(text, colon + 1, kBlank);
}

namespace {

// The statement's parts (see ReadStatementParts); Padded: the text is one that 16 readable
// bytes follow wherever a name in it ends, and names are measured sixteen characters at a time.
template <bool Padded>
bool ReadParts(std::string_view text, StatementParts& parts) {
    parts = StatementParts{};
    text = TrimStatement(text);
    // Labels: a name and a colon, any number of them. The name that is no label's tells
    // whether the statement is "name = value".
    const std::string_view labels = text;
    std::size_t nameEnd = 0;
    std::size_t equals = 0;
    for (;;) {
        nameEnd =
            Padded ? std::min(SymbolRunAt(text.data()), text.size()) : RunOf(text, 0, kSymbol);
        equals = nameEnd + RunOf(text, nameEnd, kBlank);
        if (nameEnd == 0 || equals >= text.size() || text[equals] != ':') {
            break;
        }
        text.remove_prefix(equals + 1 + RunOf(text, equals + 1, kBlank));
    }
    parts.Labels = labels.substr(0, labels.size() - text.size());
    // "name = value" (but not "name == ...").
    if (nameEnd > 0 && equals < text.size() && text[equals] == '=' &&
        (equals + 1 >= text.size() || text[equals + 1] != '=')) {
        parts.AssignedName = text.substr(0, nameEnd);
        parts.Operands = TrimStatement(text.substr(equals + 1));
        return true;
    }
    // The first word, up to a blank: the name, and what follows it without a blank ("cmp/eq").
    std::size_t word = nameEnd;
    while (word < text.size() && !IsBlank(text[word])) {
        ++word;
    }
    const std::size_t after = word + RunOf(text, word, kBlank);
    parts.Operation = text.substr(0, word);
    parts.Operands = text.substr(after);  // the text's end has no blanks
    parts.Statement = text;
    return !parts.Labels.empty() || !parts.Operation.empty();
}

}  // namespace

bool ReadStatementParts(std::string_view text, StatementParts& parts) {
    return ReadParts<false>(text, parts);
}

bool ReadPaddedStatementParts(std::string_view text, StatementParts& parts) {
    return ReadParts<true>(text, parts);
}

void ReadStatements(std::string_view line, std::size_t lineIndex,
                    std::vector<RoutineStatement>& statements) {
    ForEachStatement(line, [&](const StatementParts& parts) {
        RoutineStatement statement;
        statement.Line = lineIndex;
        ForEachLabel(parts.Labels,
                     [&](std::string_view label) { statement.Labels.push_back(label); });
        statement.Operation = std::string(parts.Operation);
        for (char& c : statement.Operation) {
            c = Lower(c);
        }
        statement.Operands = parts.Operands;
        statement.AssignedName = parts.AssignedName;
        statements.push_back(std::move(statement));
    });
}

std::vector<std::string_view> SplitOperands(std::string_view operands) {
    std::vector<std::string_view> parts;
    SplitOperands(operands, parts);
    return parts;
}

void SplitOperands(std::string_view operands, std::vector<std::string_view>& parts) {
    if (TrimStatement(operands).empty()) {
        return;
    }
    std::size_t start = 0;
    int depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < operands.size(); ++at) {
        if (!inString && !Is(operands[at], kCutsOperand)) {
            continue;
        }
        if (InQuotedText(operands, at, inString)) {
            continue;
        }
        const char c = operands[at];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(TrimStatement(operands.substr(start, at - start)));
            start = at + 1;
        }
    }
    parts.push_back(TrimStatement(operands.substr(std::min(start, operands.size()))));
}
