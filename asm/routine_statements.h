#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A routine's lines cut into statements: remarks left out ("!" anywhere outside a string, "#"
// as a line's first character), ';' between statements, labels before them, and what is left:
// an instruction or directive and its operands, or "name = expression".

// One statement as views of its line's text.
struct StatementParts {
    std::string_view Labels;        // the "name:" before it, as written: see ForEachLabel
    std::string_view Operation;     // the mnemonic or directive as written; may be empty
    std::string_view Operands;      // as written, blanks at either end left out
    std::string_view AssignedName;  // of "name = expression"; Operands holds the expression
    std::string_view Statement;     // the operation and its operands, as written
};

// The texts are views of the line's.
struct RoutineStatement {
    std::size_t Line = 0;                  // index of its source line
    std::vector<std::string_view> Labels;  // "name" of each "name:" before it, "1" for "1:"
    std::string Operation;                 // the mnemonic or directive in lower case; may be empty
    std::string_view Operands;             // as written, blanks at either end left out
    std::string_view AssignedName;         // of "name = expression"; Operands holds the expression
};

// Hands each statement of the line that holds a label or an operation to use(parts), in
// order.
template <class Use>
void ForEachStatement(std::string_view line, Use&& use);

// Hands the name of each label of StatementParts::Labels to use(name), "1" for "1:".
template <class Use>
void ForEachLabel(std::string_view labels, Use&& use);

// The statements of one line, in order, added to statements.
void ReadStatements(std::string_view line, std::size_t lineIndex,
                    std::vector<RoutineStatement>& statements);

// The operands cut at the commas that stand outside parentheses, strings and character
// constants, each without blanks at either end. None for a text of blanks.
std::vector<std::string_view> SplitOperands(std::string_view operands);
// The same, added to parts.
void SplitOperands(std::string_view operands, std::vector<std::string_view>& parts);

std::string_view TrimStatement(std::string_view text);

// ---- what the templates above are made of

// Where the next statement of the line ends, from start on: at a ';' or a remark outside
// quotes, or at the line's end. more: whether another statement follows it on the line.
std::size_t StatementEnd(std::string_view line, std::size_t start, bool& more);

// The parts of one statement's text; false when it holds neither a label nor an operation.
bool ReadStatementParts(std::string_view text, StatementParts& parts);
// The same, for a text that 16 readable bytes follow wherever a name in it ends (a statement
// of a padded source, up to the character that ends it): names are measured sixteen
// characters at a time.
bool ReadPaddedStatementParts(std::string_view text, StatementParts& parts);

// A label at the start of text: its name, and how much of the text it takes with the blanks
// after it; 0 when text starts with none.
std::size_t ReadLabel(std::string_view text, std::string_view& name);

template <class Use>
void ForEachStatement(std::string_view line, Use&& use) {
    std::size_t first = 0;
    while (first < line.size() &&
           (line[first] == ' ' || line[first] == '\t' || line[first] == '\r' ||
            line[first] == '\f' || line[first] == '\v')) {
        ++first;
    }
    if (first == line.size() || line[first] == '#') {
        return;  // a blank line, or a remark
    }
    StatementParts parts;
    for (std::size_t start = first;;) {
        bool more = false;
        const std::size_t end = StatementEnd(line, start, more);
        if (ReadStatementParts(line.substr(start, end - start), parts)) {
            use(parts);
        }
        if (!more) {
            return;
        }
        start = end + 1;
    }
}

template <class Use>
void ForEachLabel(std::string_view labels, Use&& use) {
    std::string_view name;
    for (std::size_t taken = ReadLabel(labels, name); taken != 0; taken = ReadLabel(labels, name)) {
        use(name);
        labels.remove_prefix(taken);
    }
}
