/*
 * Cuts one source line into statements in a single pass from left to right. ReadStatements finds
 * the separators and the remark and hands each stretch between them to ReadStatement, which peels
 * off the labels and then tells an assignment from an operation. SplitOperands cuts an operand
 * text further. Both scans ask InQuotedText first and keep its inString flag from one character to
 * the next. Apart from the lower-cased operation, the texts are views, so the line must outlive
 * its statements.
 */
#include "routine_statements.h"

#include "asm_expression.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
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
        // The character after a backslash is passed over, so an escaped quote does not end the
        // string. If the backslash comes last, at ends one past the text, which the callers' loop
        // conditions allow for.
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
        ++at;  // a character constant: the next character is its value
        return true;
    }
    return false;
}

void ReadStatement(std::string_view text, std::size_t lineIndex,
                   std::vector<RoutineStatement>& statements) {
    RoutineStatement statement;
    statement.Line = lineIndex;
    text = TrimStatement(text);
    // Labels: a name and a colon, any number of them.
    for (;;) {
        std::size_t end = 0;
        while (end < text.size() && IsSymbolCharacter(text[end])) {
            ++end;
        }
        std::size_t colon = end;
        while (colon < text.size() && IsBlank(text[colon])) {
            ++colon;
        }
        // With "a: b : nop" two passes take a and b; the third finds no colon after nop and leaves
        // it for the code below.
        if (end == 0 || colon >= text.size() || text[colon] != ':') {
            break;
        }
        statement.Labels.emplace_back(text.substr(0, end));
        text = TrimStatement(text.substr(colon + 1));
    }
    std::size_t word = 0;
    while (word < text.size() && !IsBlank(text[word])) {
        ++word;
    }
    std::size_t after = word;
    while (after < text.size() && IsBlank(text[after])) {
        ++after;
    }
    // "name = value" (but not "name == ...").
    std::size_t nameEnd = 0;
    while (nameEnd < text.size() && IsSymbolCharacter(text[nameEnd])) {
        ++nameEnd;
    }
    std::size_t equals = nameEnd;
    while (equals < text.size() && IsBlank(text[equals])) {
        ++equals;
    }
    // Tested before the operation is stored, because "x=5" without blanks is a single word: the
    // name ends at index 1, '=' stands there, and 5 becomes the operand. In "x == 5" the second
    // '=' fails the test, and x is read as an operation.
    if (nameEnd > 0 && equals < text.size() && text[equals] == '=' &&
        (equals + 1 >= text.size() || text[equals + 1] != '=')) {
        statement.AssignedName = text.substr(0, nameEnd);
        statement.Operands = TrimStatement(text.substr(equals + 1));
        statements.push_back(std::move(statement));
        return;
    }
    statement.Operation = std::string(text.substr(0, word));
    for (char& c : statement.Operation) {
        c = Lower(c);
    }
    statement.Operands = TrimStatement(text.substr(after));
    // Labels alone still make a statement, with an empty operation; an empty stretch, as in ";;",
    // makes none.
    if (!statement.Labels.empty() || !statement.Operation.empty()) {
        statements.push_back(std::move(statement));
    }
}

}  // namespace

std::string_view TrimStatement(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

void ReadStatements(std::string_view line, std::size_t lineIndex,
                    std::vector<RoutineStatement>& statements) {
    // Only the start of the whole line counts: a '#' further on, as in an immediate operand, stays
    // in its statement.
    if (const std::string_view trimmed = TrimStatement(line); trimmed.starts_with('#')) {
        return;
    }
    std::size_t start = 0;
    bool inString = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        // Most characters neither cut the line nor start or end a quoted text.
        if (!inString && c != '"' && c != '\'' && c != '!' && c != ';') {
            continue;
        }
        if (InQuotedText(line, at, inString)) {
            continue;
        }
        if (c == '!') {
            ReadStatement(line.substr(start, at - start), lineIndex, statements);
            return;
        } else if (c == ';') {
            ReadStatement(line.substr(start, at - start), lineIndex, statements);
            start = at + 1;
        }
    }
    // After a final ';' the rest is empty and adds nothing. A string left open takes the rest of
    // the line, any ';' or '!' included.
    if (start <= line.size()) {
        ReadStatement(line.substr(start), lineIndex, statements);
    }
}

std::vector<std::string_view> SplitOperands(std::string_view operands) {
    std::vector<std::string_view> parts;
    SplitOperands(operands, parts);
    return parts;
}

void SplitOperands(std::string_view operands, std::vector<std::string_view>& parts) {
    // Without this, blanks would give one empty operand through the last push_back.
    if (TrimStatement(operands).empty()) {
        return;
    }
    std::size_t start = 0;
    // In "@(4,r1),r2" the first comma is met at depth 1 and stays; the second, at depth 0, cuts,
    // giving "@(4,r1)" and "r2".
    int depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < operands.size(); ++at) {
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
