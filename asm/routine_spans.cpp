/*
 * Splits one source line into coloured spans by running the assembler's own statement reader over
 * it and mapping the parts back to offsets in the line. The line is cut at each ";" outside
 * quotes; every statement then adds its labels, assigned name, operation and operands from left to
 * right, which keeps the spans in order. A remark ends the scan. Spans are appended to the
 * caller's vector, which is not cleared first.
 */
#include "routine_spans.h"

#include <string>

#include "asm_expression.h"
#include "instr_forms.h"
#include "routine_assembler.h"
#include "routine_parts.h"
#include "routine_statements.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = instr_forms_detail::ToLower(c);
    }
    return lower;
}

// Where the view text stands in line, which it is part of.
std::size_t OffsetIn(std::string_view line, std::string_view text) {
    // Holds just for views into the same buffer: a lowered copy, for instance, would give a
    // meaningless distance. That is why lookups use the copy and offsets the original part.
    return static_cast<std::size_t>(text.data() - line.data());
}

class LineSpans {
public:
    LineSpans(std::string_view line, std::vector<RoutineSpan>& spans)
        : line_(line), spans_(spans) {}

    void Add(std::size_t begin, std::size_t length, RoutineSpanRole role) {
        if (length != 0) {
            spans_.push_back({begin, length, role});
        }
    }

    void Statement(const StatementParts& parts) {
        ForEachLabel(parts.Labels, [&](std::string_view name) {
            const std::size_t begin = OffsetIn(line_, name);
            // Blanks may stand between a name and its colon, so the colon is searched for, and the
            // span covers them: "loop :" is six characters long.
            const std::size_t colon = line_.find(':', begin + name.size());
            Add(begin, colon + 1 - begin, RoutineSpanRole::Label);
        });
        if (!parts.AssignedName.empty()) {
            Add(OffsetIn(line_, parts.AssignedName), parts.AssignedName.size(),
                RoutineSpanRole::Label);
        }
        if (!parts.Operation.empty()) {
            const std::string lower = Lowered(parts.Operation);
            // A word that is neither directive nor mnemonic gets no span, yet its operands are
            // still coloured below.
            if (FindDirectiveFacts(lower).has_value()) {
                Add(OffsetIn(line_, parts.Operation), parts.Operation.size(),
                    RoutineSpanRole::Directive);
            } else if (IsRoutineMnemonic(lower)) {
                Add(OffsetIn(line_, parts.Operation), parts.Operation.size(),
                    RoutineSpanRole::Mnemonic);
            }
        }
        if (!parts.Operands.empty()) {
            Operands(OffsetIn(line_, parts.Operands), parts.Operands.size());
        }
    }

    // The words, numbers and strings of the operands line_[begin, begin + size).
    void Operands(std::size_t begin, std::size_t size) {
        const std::size_t end = begin + size;
        for (std::size_t at = begin; at < end;) {
            const char c = line_[at];
            if (c == '"') {
                std::size_t close = at + 1;
                while (close < end && line_[close] != '"') {
                    // A backslash takes the next character with it, so \" does not close the
                    // string. This can step past end, which the min below corrects; an unclosed
                    // string runs to the end of the operands.
                    close += line_[close] == '\\' ? 2 : 1;
                }
                close = std::min(close + 1, end);
                Add(at, close - at, RoutineSpanRole::String);
                at = close;
            } else if (c == '\'') {
                // 'c', or 'c as GNU as reads it too.
                std::size_t close = std::min(at + 2, end);
                if (close < end && line_[close] == '\'') {
                    ++close;
                }
                Add(at, close - at, RoutineSpanRole::String);
                at = close;
            } else if (c == '#' && at + 1 < end &&
                       (IsDigit(line_[at + 1]) || line_[at + 1] == '-' || line_[at + 1] == '$')) {
                // An immediate: its "#" and its number together, a sign included.
                std::size_t word = at + 1;
                if (line_[word] == '-') {
                    ++word;
                }
                const std::size_t run = SymbolRun(word, end);
                // "#-5" becomes one span of three characters. In "#-size" just the "#" is marked
                // as a number, and the scan resumes after the minus so that the name gets its own
                // span. Testing run first keeps an empty word from IsNumber, which reads its first
                // character.
                if (run == 0 || !IsNumber(line_.substr(word, run))) {
                    Add(at, 1, RoutineSpanRole::Number);
                    at = word;
                    continue;
                }
                Add(at, word + run - at, RoutineSpanRole::Number);
                at = word + run;
            } else if (IsSymbolCharacter(c)) {
                const std::size_t run = SymbolRun(at, end);
                Add(at, run, Word(line_.substr(at, run)));
                at += run;
            } else {
                ++at;
            }
        }
    }

private:
    std::size_t SymbolRun(std::size_t at, std::size_t end) const {
        std::size_t run = 0;
        while (at + run < end && IsSymbolCharacter(line_[at + run])) {
            ++run;
        }
        return run;
    }

    static bool IsNumber(std::string_view word) {
        if (word.front() == '$') {
            return word.size() > 1 && IsHexDigit(word[1]);
        }
        // "1b" starts with a digit but refers to a numeric label, so it is left to be a symbol.
        return IsDigit(word.front()) && !IsNumericLabelReference(word);
    }

    static RoutineSpanRole Word(std::string_view word) {
        if (IsNumber(word)) {
            return RoutineSpanRole::Number;
        }
        if (IsRegisterName(word)) {
            return RoutineSpanRole::Register;
        }
        return RoutineSpanRole::Symbol;
    }

    std::string_view line_;
    std::vector<RoutineSpan>& spans_;
};

}  // namespace

bool IsRoutineMnemonic(std::string_view word) {
    if (word.empty() || word.size() > 8) {
        return false;
    }
    const std::uint64_t key = PackMnemonic(GnuMnemonic(Lowered(word)));
    const FormTable& table = InstrFormTable();
    // Probes slot after slot, wrapping at the table's end, until the key or an empty slot turns
    // up. An unknown word ends the loop just at an empty slot, so the table must never be
    // completely full.
    for (std::size_t slot = MnemonicSlotOf(key);; slot = (slot + 1) % MnemonicSlotCount) {
        const MnemonicSlot& entry = table.MnemonicSlots[slot];
        if (entry.Count == 0) {
            return false;
        }
        if (entry.Key == key) {
            return true;
        }
    }
}

void AppendRoutineLineSpans(std::string_view line, std::vector<RoutineSpan>& spans) {
    LineSpans found(line, spans);
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) {
        ++first;
    }
    if (first == line.size()) {
        return;
    }
    // Tested once, at the line's first character that is not blank; a "#" after a ";" does not
    // start a remark.
    if (line[first] == '#') {
        found.Add(first, line.size() - first, RoutineSpanRole::Remark);
        return;
    }
    StatementParts parts;
    for (std::size_t start = first;;) {
        bool more = false;
        const std::size_t end = StatementEnd(line, start, more);
        if (ReadStatementParts(line.substr(start, end - start), parts)) {
            found.Statement(parts);
        }
        if (!more) {
            // Without a further statement, end is either the line's size or the "!" of a remark.
            // In "nop; rts ! back" the first cut is at 3, the second at 9, and the remark covers
            // the last six characters.
            if (end < line.size() && line[end] == '!') {
                found.Add(end, line.size() - end, RoutineSpanRole::Remark);
            }
            return;
        }
        // After a final ";" start equals the line's size; the next round then reads an empty
        // statement, adds nothing and returns.
        start = end + 1;
    }
}
