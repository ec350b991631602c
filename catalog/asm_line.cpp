/*
 * Splits one assembly line into its mnemonic and operands, giving the reason in error when it
 * cannot. ParseAsmLine finds the mnemonic, then CompactOperands copies the rest into
 * parsed.Compact in lower case, without blanks or remark, and notes where each operand ends.
 * ParseOperand takes those pieces from left to right and chooses a shape from their punctuation,
 * trying a register before a plain number. The readers below it rely on the compact form, so they
 * make no allowance for blanks, capitals or en dashes. Whether the operands suit the mnemonic is
 * not checked here.
 */
#include "asm_line.h"

#include <array>
#include <optional>

#include "asm_messages.h"
#include "hex_text.h"

namespace {

constexpr char kCommentMarker = '!';
// The command line writes the pre-decrement of some forms with an en dash ("@ – R15").
constexpr std::string_view kEnDash = "\u2013";
// The limit is on the magnitude, before the sign is applied, so ParseNumber takes -0xFFFFFFFF to
// 0xFFFFFFFF.
constexpr std::int64_t kLargestNumber = 0xFFFFFFFF;
// ParseRegister turns longer words away before packing them, so a longer name added to
// NamedRegisters is not found until this is raised.
constexpr std::size_t kLongestRegisterName = 4;

// The named registers' names packed, so that a name is found by comparing numbers.
constexpr auto kNamedRegisterKeys = [] {
    // The keys keep the order of NamedRegisters, because ParseRegister uses the index of a
    // matching key to fetch the register.
    std::array<std::uint64_t, std::size(NamedRegisters)> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = PackMnemonic(NamedRegisters[i].Name);
    }
    return keys;
}();

// What the reader needs to know of a byte, looked up once per character.
enum class CharClass : std::uint8_t { Other, Blank, Word, Comma, Open, Close, DashLead, Comment };

struct CharInfo {
    char lower = 0;
    // Signs, '@', '#' and '.' stay Other, so blanks beside them are simply dropped: "@ - R15"
    // becomes "@-r15".
    CharClass kind = CharClass::Other;
};

constexpr auto kCharInfo = [] {
    std::array<CharInfo, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto c = static_cast<char>(i);
        CharInfo& info = table[i];
        info.lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const char l = info.lower;
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            info.kind = CharClass::Blank;  // blank, tab, and the line and page ends
        } else if ((l >= '0' && l <= '9') || (l >= 'a' && l <= 'z') || l == '$' || l == '_') {
            info.kind = CharClass::Word;  // of a word or number, which no blank may split
        } else if (c == ',') {
            info.kind = CharClass::Comma;
        } else if (c == '(') {
            info.kind = CharClass::Open;
        } else if (c == ')') {
            info.kind = CharClass::Close;
        } else if (i == static_cast<unsigned char>(kEnDash[0])) {
            // Only the dash's first byte is marked, and other characters can begin with the same
            // byte, so CompactOperands still compares the whole sequence.
            info.kind = CharClass::DashLead;
        } else if (c == kCommentMarker) {
            info.kind = CharClass::Comment;  // the rest of the line is a remark
        }
    }
    return table;
}();

const CharInfo& InfoOf(char c) {
    // Where char is signed, the bytes of an en dash are negative; the cast keeps the index within
    // 0..255.
    return kCharInfo[static_cast<unsigned char>(c)];
}

bool IsBlank(char c) {
    return InfoOf(c).kind == CharClass::Blank;
}

// The operands' text compacted into parsed.Compact (see TParsedLine), cut at the commas
// outside parentheses: operand i is Compact[ends[i - 1]..ends[i]), ends[-1] being 0.
bool CompactOperands(std::string_view text, TParsedLine& parsed,
                     std::array<std::size_t, MaxParsedOperands>& ends, int& count,
                     std::string& error) {
    // Blanks are left out, so the kept text is never longer than this.
    if (text.size() > parsed.Compact.size()) {
        // The loop below stops at the remark anyway; the cut is made here so that a long remark
        // does not get short operands refused. What is left is measured with its blanks still in
        // it.
        text = text.substr(0, text.find(kCommentMarker));
        if (text.size() > parsed.Compact.size()) {
            return Fail(error, "the operands are too long");
        }
    }
    // For " @(4, R2), R1" the buffer ends up as "@(4,r2)r1" with ends {7, 9}: the comma inside the
    // parentheses is kept as text, while the one between the operands is left out and survives
    // only as an offset.
    char* const compact = parsed.Compact.data();
    std::size_t size = 0;
    std::size_t operandStart = 0;
    int depth = 0;
    bool blank = false;      // a blank since the last character kept
    bool afterWord = false;  // the last character kept belongs to a word
    count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const CharInfo& info = InfoOf(text[i]);
        if (info.kind == CharClass::Word) {
            // A blank matters only between two word characters: "r1 r2" fails, but "r1 , r2" and
            // "@ r2" pass, since any other kept character or separating comma clears both flags.
            if (blank && afterWord) {
                return Fail(error, "a blank splits a word or number in " + Quote(TrimBlanks(text)));
            }
            compact[size++] = info.lower;
            afterWord = true;
            blank = false;
            continue;
        }
        if (info.kind == CharClass::Blank) {
            blank = true;
            continue;
        }
        if (info.kind == CharClass::Comment) {
            break;
        }
        char c = info.lower;
        if (info.kind == CharClass::Comma && depth == 0) {
            if (size == operandStart || count == MaxParsedOperands) {
                break;  // an empty operand or one too many: told below
            }
            ends[static_cast<std::size_t>(count++)] = size;
            operandStart = size;
            afterWord = false;
            blank = false;
            continue;
        }
        if (info.kind == CharClass::Open) {
            // The depth is lowered inside the next condition, which is evaluated for a ')' alone,
            // so the order of these tests matters.
            ++depth;
        } else if (info.kind == CharClass::Close && --depth < 0) {
            return Fail(error, "')' without '(' in " + Quote(TrimBlanks(text)));
        } else if (info.kind == CharClass::DashLead && text.substr(i, kEnDash.size()) == kEnDash) {
            c = '-';
            // The loop's own ++i steps over the last byte of the dash.
            i += kEnDash.size() - 1;
        }
        compact[size++] = c;
        afterWord = false;
        blank = false;
    }
    if (depth > 0) {
        return Fail(error, "')' is missing in " + Quote(TrimBlanks(text)));
    }
    // The command line of NEG ends in a full stop.
    if (size > operandStart && compact[size - 1] == '.') {
        // The stop is taken only from the operand being read, never from one already closed:
        // "r1,r2." leaves "r1r2".
        --size;
    }
    if (size == 0 && count == 0) {
        return true;
    }
    if (size == operandStart) {
        return Fail(error, "operand " + std::to_string(count + 1) + " is empty");
    }
    // This must come before the store below: with the array full, one more operand would be
    // written past the end of ends.
    if (count == MaxParsedOperands) {
        return Fail(error, "too many operands");
    }
    ends[static_cast<std::size_t>(count++)] = size;
    return true;
}

// A number, in compact text: decimal or hex written 0x1f, $1f or 1fh, with an optional sign.
bool ParseNumber(std::string_view text, std::int64_t& value, std::string& error) {
    // The prefix tests know only a lower-case 'x' and 'h', which the compact text guarantees. The
    // sign comes off first, so "-0x10" gives -16, "10h" gives 16 and "10" gives 10.
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && digits[1] == 'x') {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '$') {
        base = 16;
        digits.remove_prefix(1);
    } else if (digits.size() > 1 && digits.back() == 'h') {
        base = 16;
        digits.remove_suffix(1);
    }
    // Only an empty text or a sign alone gets here with no digits; the prefix tests each require
    // something besides the marker.
    if (digits.empty()) {
        return Fail(error, Quote(text) + " is not a number");
    }
    std::int64_t magnitude = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            return Fail(error, Quote(text) + " is not a number");
        }
        magnitude = magnitude * base + digit;
        // Testing after each digit keeps the product far inside 64 bits however long the text is.
        // 0x100000000 is refused at its ninth digit. The caller's value is left untouched on
        // failure.
        if (magnitude > kLargestNumber) {
            return Fail(error, Quote(text) + " does not fit in 32 bits");
        }
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// A register name, or nothing. Sets error when the text looks like a register but is none
// ("r16").
std::optional<AsmRegister> ParseRegister(std::string_view text, std::string& error) {
    // Three outcomes: "r5" gives a register, "r16" gives nothing and sets error, "r1x" gives
    // nothing and leaves error alone so that the caller may try another reading.
    if (text.size() >= 2 && text.size() <= 3 && text[0] == 'r' && text[1] >= '0' &&
        text[1] <= '9') {
        int number = text[1] - '0';
        if (text.size() == 3) {
            if (text[2] < '0' || text[2] > '9') {
                return std::nullopt;
            }
            number = number * 10 + (text[2] - '0');
        }
        if (number <= static_cast<int>(AsmRegister::R15)) {
            // The cast takes the number as the enumerator's value, so R0 to R15 must stay numbered
            // in order from 0.
            return static_cast<AsmRegister>(number);
        }
        error = Quote(text) + " is not a register (r0..r15)";
        return std::nullopt;
    }
    if (text.empty() || text.size() > kLongestRegisterName || InfoOf(text[0]).lower < 'a' ||
        InfoOf(text[0]).lower > 'z') {
        return std::nullopt;
    }
    const std::uint64_t key = PackMnemonic(text);
    for (std::size_t i = 0; i < std::size(NamedRegisters); ++i) {
        if (kNamedRegisterKeys[i] == key) {
            return NamedRegisters[i].Register;
        }
    }
    return std::nullopt;
}

// A register, or false with the reason in error.
bool RequireRegister(std::string_view text, AsmRegister& reg, std::string& error) {
    // An error already set by ParseRegister is the more exact one and is kept; the general message
    // is written only when error is still empty.
    if (const auto found = ParseRegister(text, error)) {
        reg = *found;
        return true;
    }
    if (error.empty()) {
        error = text.empty() ? std::string("a register is missing")
                             : Quote(text) + " is not a register";
    }
    return false;
}

// The number of an operand; what names the number for the message when it is missing.
bool ReadNumberOf(std::string_view number, std::string_view what, TParsedOperand& operand,
                  std::string& error) {
    if (number.empty()) {
        return Fail(error, std::string(what) + " is missing in " + Quote(operand.Text));
    }
    operand.NumberText = number;
    return ParseNumber(number, operand.Number, error);
}

// "@(...)": a displacement, an index, or the command line's absolute PC-relative address.
bool ParseParenthesised(std::string_view inner, TParsedOperand& operand, std::string& error) {
    // The split is at the first comma, so in "@(4,r2,r3)" the text "r2,r3" is refused as a
    // register.
    const std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos) {
        operand.Shape = ParsedShape::Absolute;
        return ReadNumberOf(inner, "an address", operand, error);
    }
    // The register after the comma is read first, as both remaining shapes need it. What stands
    // before it then decides: "@(r0,r2)" is Indexed with Index r0, "@(4,r2)" is a Displacement of
    // 4.
    if (!RequireRegister(inner.substr(comma + 1), operand.Register, error)) {
        return false;
    }
    if (operand.Register == AsmRegister::Pc) {
        return Fail(error, "write the target's address in place of " + Quote(operand.Text));
    }
    const std::string_view first = inner.substr(0, comma);
    if (const auto index = ParseRegister(first, error)) {
        operand.Shape = ParsedShape::Indexed;
        operand.Index = *index;
        return true;
    }
    // A near miss such as "r16" stops here with its own message instead of being tried as a
    // number.
    if (!error.empty()) {
        return false;
    }
    operand.Shape = ParsedShape::Displacement;
    return ReadNumberOf(first, "a displacement", operand, error);
}

bool ParseOperand(std::string_view text, TParsedOperand& operand, std::string& error) {
    // Everything is reset first, since parsed may still hold an earlier line's operands; Register
    // is the shape that stands when no later branch changes it.
    operand =
        TParsedOperand{ParsedShape::Register, AsmRegister::None, AsmRegister::None, 0, text, {}};
    if (text.starts_with('#')) {
        operand.Shape = ParsedShape::Immediate;
        if (text.size() == 1) {
            return Fail(error, "'#' needs a number");
        }
        return ReadNumberOf(text.substr(1), "a number", operand, error);
    }
    if (text.starts_with('@')) {
        std::string_view rest = text.substr(1);
        if (rest.starts_with('(')) {
            // CompactOperands has already checked that the parentheses balance, so this catches
            // text after the closing one, as in "@(4,r2)+".
            if (!rest.ends_with(')')) {
                return Fail(error, "')' is missing in " + Quote(text));
            }
            return ParseParenthesised(rest.substr(1, rest.size() - 2), operand, error);
        }
        if (rest.starts_with('-')) {
            operand.Shape = ParsedShape::PreDecrement;
            rest.remove_prefix(1);
        } else if (rest.ends_with('+')) {
            operand.Shape = ParsedShape::PostIncrement;
            rest.remove_suffix(1);
        } else {
            operand.Shape = ParsedShape::Indirect;
        }
        return RequireRegister(rest, operand.Register, error);
    }
    if (const auto reg = ParseRegister(text, error)) {
        operand.Register = *reg;
        return true;
    }
    if (!error.empty()) {
        return false;
    }
    // A '+' in first place is a sign and goes on to ParseNumber: "+5" is a Number, while "r1+4" is
    // r1 with the number 4.
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos && plus > 0) {
        operand.Shape = ParsedShape::RegisterPlusNumber;
        if (!RequireRegister(text.substr(0, plus), operand.Register, error)) {
            return false;
        }
        return ReadNumberOf(text.substr(plus + 1), "a number after '+'", operand, error);
    }
    operand.Shape = ParsedShape::Number;
    operand.NumberText = text;
    if (ParseNumber(text, operand.Number, error)) {
        return true;
    }
    // A word that starts like a number keeps the number's message; any other word is neither.
    const char first = text.front();
    if (!((first >= '0' && first <= '9') || first == '$' || first == '-' || first == '+')) {
        error = Quote(text) + " is neither a register nor a number";
    }
    return false;
}

}  // namespace

// The result is a view into the caller's text, not a copy, and is empty when the text is all
// blanks.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The caller must pass an empty error: ParseOperand takes any text in it as a failed register, so
// a message left from an earlier line would make a plain number fail.
bool ParseAsmLine(std::string_view line, TParsedLine& parsed, std::string& error) {
    parsed.Empty = false;
    parsed.OperandCount = 0;
    std::size_t from = 0;
    while (from < line.size() && IsBlank(line[from])) {
        ++from;
    }
    std::size_t to = from;
    while (to < line.size() && !IsBlank(line[to]) && line[to] != kCommentMarker) {
        ++to;
    }
    if (to == from) {
        // Mnemonic is not written for such a line and may hold an earlier one, so Empty has to be
        // looked at first.
        parsed.Empty = true;  // blank, or a remark alone
        return true;
    }
    // The mnemonic keeps the case it was written in, unlike the operands. A '!' ends it without a
    // blank, so "nop!x" gives "nop".
    parsed.Mnemonic = line.substr(from, to - from);
    const std::size_t blank = to;
    std::array<std::size_t, MaxParsedOperands> ends{};
    int count = 0;
    if (!CompactOperands(line.substr(blank), parsed, ends, count, error)) {
        return false;
    }
    std::size_t start = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t end = ends[static_cast<std::size_t>(i)];
        const std::string_view text(parsed.Compact.data() + start, end - start);
        if (!ParseOperand(text, parsed.Operands[static_cast<std::size_t>(i)], error)) {
            return false;
        }
        start = end;
    }
    // The count is set only once all operands are read; after a failure it stays 0, even if some
    // entries of Operands were filled.
    parsed.OperandCount = count;
    return true;
}
