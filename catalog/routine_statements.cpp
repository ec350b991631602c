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

std::size_t StatementEnd(std::string_view line, std::size_t start, bool& more) {
    more = false;
    bool inString = false;
    for (std::size_t at = start; at < line.size(); ++at) {
        const char c = line[at];
        // Most characters neither cut the line nor start or end a quoted text.
        if (!inString && c != '"' && c != '\'' && c != '!' && c != ';') {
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
    std::size_t end = 0;
    while (end < text.size() && IsSymbolCharacter(text[end])) {
        ++end;
    }
    std::size_t colon = end;
    while (colon < text.size() && IsBlank(text[colon])) {
        ++colon;
    }
    if (end == 0 || colon >= text.size() || text[colon] != ':') {
        return 0;
    }
    name = text.substr(0, end);
    std::size_t next = colon + 1;
    while (next < text.size() && IsBlank(text[next])) {
        ++next;
    }
    return next;
}

bool ReadStatementParts(std::string_view text, StatementParts& parts) {
    parts = StatementParts{};
    text = TrimStatement(text);
    // Labels: a name and a colon, any number of them.
    const std::string_view labels = text;
    std::string_view name;
    for (std::size_t taken = ReadLabel(text, name); taken != 0; taken = ReadLabel(text, name)) {
        text.remove_prefix(taken);
    }
    parts.Labels = labels.substr(0, labels.size() - text.size());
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
    if (nameEnd > 0 && equals < text.size() && text[equals] == '=' &&
        (equals + 1 >= text.size() || text[equals + 1] != '=')) {
        parts.AssignedName = text.substr(0, nameEnd);
        parts.Operands = TrimStatement(text.substr(equals + 1));
        return true;
    }
    parts.Operation = text.substr(0, word);
    parts.Operands = TrimStatement(text.substr(after));
    parts.Statement = text;
    return !parts.Labels.empty() || !parts.Operation.empty();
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
