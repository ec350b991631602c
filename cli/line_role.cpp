/*
 * Tells labels and directives from lines encode can read, and words the message that refuses them.
 * ClassifyLine looks at the first word only: without a colon it goes to ClassifyDirective, with
 * one it is split into a label and the text after it, which may hold a directive of its own. An
 * empty ClassifiedLine means that neither was found. LineRoleMessage then turns the role into
 * text.
 */
#include "line_role.h"

#include "blank_chars.h"
#include "message_text.h"
#include "routine_assembler.h"

namespace {

constexpr char kCommentMarker = '!';

// The directive encode reads itself.
constexpr std::string_view kWordDirective = ".word";

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// The first word: up to a blank or a remark.
std::string_view FirstWord(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && !IsWhiteSpace(text[end]) && text[end] != kCommentMarker) {
        ++end;
    }
    return text.substr(0, end);
}

ClassifiedLine ClassifyDirective(std::string_view word) {
    // A lone "." is too short to be a directive.
    if (word.size() < 2 || word.front() != '.') {
        return {};
    }
    const std::optional<DirectiveFacts> directive = FindDirectiveFacts(word);
    // Compares the name the lookup found, not the word as written.
    if (directive && directive->Name == kWordDirective) {
        return {};
    }
    // A directive the lookup does not know counts as a plain Directive, the stricter role, because
    // nothing says that it takes no room.
    const bool symbolOnly = directive && directive->SymbolOnly;
    return {symbolOnly ? LineRole::SymbolDirective : LineRole::Directive, word};
}

}  // namespace

ClassifiedLine ClassifyLine(std::string_view line) {
    const std::string_view text = SkipBlanks(line);
    const std::string_view word = FirstWord(text);
    // Only the first word is searched, so a colon in an operand or a remark makes no label.
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        return ClassifyDirective(word);
    }
    const std::string_view label = word.substr(0, colon + 1);
    // Cut from the whole text, not from the word, so "loop:nop" gives the label "loop:" and the
    // rest "nop".
    const std::string_view rest = SkipBlanks(text.substr(colon + 1));
    if (rest.empty() || rest.front() == kCommentMarker) {
        return {LineRole::Label, label};
    }
    // Only a plain Directive outranks the label, as it also leaves the place of later lines
    // unknown. A symbol directive or .word after a label is reported as LabelBeforeInstruction.
    if (const ClassifiedLine directive = ClassifyDirective(FirstWord(rest));
        directive.Role == LineRole::Directive) {
        return directive;
    }
    return {LineRole::LabelBeforeInstruction, label};
}

std::string LineRoleMessage(const ClassifiedLine& line) {
    const std::string word = QuoteText(line.Word);
    switch (line.Role) {
        case LineRole::Instruction:
            break;
        case LineRole::Label:
            return word +
                   " is a label, which encode does not read: it takes no room, and a "
                   "line that jumps to it gives its address in place of its name";
        case LineRole::LabelBeforeInstruction:
            return word +
                   " is a label, which encode does not read: give the instruction "
                   "alone, and the label's address where a line names it";
        case LineRole::SymbolDirective:
            return word + " is a directive, which encode does not read (it takes no room)";
        case LineRole::Directive:
            return word +
                   " is a directive, which encode does not read; the lines after it "
                   "are refused too, since where they stand is not known";
    }
    // Reached for an Instruction, which has nothing to refuse.
    return {};
}
