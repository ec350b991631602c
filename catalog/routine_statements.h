#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A routine's lines cut into statements: remarks left out ("!" anywhere outside a string, "#"
// as a line's first character), ';' between statements, labels before them, and what is left:
// an instruction or directive and its operands, or "name = expression".

// The texts are views of the line's.
struct RoutineStatement {
    std::size_t Line = 0;                  // index of its source line
    std::vector<std::string_view> Labels;  // "name" of each "name:" before it, "1" for "1:"
    std::string Operation;                 // the mnemonic or directive in lower case; may be empty
    std::string_view Operands;             // as written, blanks at either end left out
    std::string_view AssignedName;         // of "name = expression"; Operands holds the expression
};

// The statements of one line, in order, added to statements.
void ReadStatements(std::string_view line, std::size_t lineIndex,
                    std::vector<RoutineStatement>& statements);

// The operands cut at the commas that stand outside parentheses, strings and character
// constants, each without blanks at either end. None for a text of blanks.
std::vector<std::string_view> SplitOperands(std::string_view operands);
// The same, added to parts.
void SplitOperands(std::string_view operands, std::vector<std::string_view>& parts);

std::string_view TrimStatement(std::string_view text);
