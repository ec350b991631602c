#include "asm_line.h"

#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "asm_messages.h"
#include "blank_chars.h"
#include "byte_words.h"
#include "hex_text.h"
#include "number_text.h"

namespace {

constexpr char kCommentMarker = '!';
// The command line writes the pre-decrement of some forms with an en dash ("@ – R15").
constexpr std::string_view kEnDash = "\u2013";
constexpr std::int64_t kLargestNumber = 0xFFFFFFFF;
constexpr std::size_t kLongestRegisterName = 4;
// The one mnemonic whose command line ends in a full stop ("NEG R1, R2.").
constexpr std::uint64_t kNegKey = PackMnemonic("neg");

// What the reader needs to know of a byte, looked up once per character.
enum class CharClass : std::uint8_t { Other, Blank, Word, Comma, Open, Close, DashLead, Comment };

struct CharInfo {
    char lower = 0;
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
            info.kind = CharClass::DashLead;
        } else if (c == kCommentMarker) {
            info.kind = CharClass::Comment;  // the rest of the line is a remark
        }
    }
    return table;
}();

const CharInfo& InfoOf(char c) {
    return kCharInfo[static_cast<unsigned char>(c)];
}

// The text from position at on, for a position known to lie within it: substr checks, and
// costs a call.
std::string_view From(std::string_view text, std::size_t at) {
    text.remove_prefix(at);
    return text;
}

// A blank or the remark marker, where a mnemonic ends.
bool EndsMnemonic(char c) {
    const CharClass kind = InfoOf(c).kind;
    return kind == CharClass::Blank || kind == CharClass::Comment;
}
// The bytes below this are the blanks, the remark marker and control characters.
constexpr unsigned kBlanksAndRemarkBelow = '!' + 1;

// A packed mnemonic key holds this many characters (see PackMnemonic).
constexpr std::size_t kKeyLength = 8;

// The characters text[from..end) as a word, the first in its lowest byte, and zeros past end
// when they are fewer than eight.
std::uint64_t LoadCharacters(std::string_view text, std::size_t from, std::size_t end) {
    const std::size_t count = end - from;
    if (count >= 8) {
        return LoadFirstLow(text.data() + from);
    }
    if (end >= 8) {
        // The eight characters that end at end, the ones before from shifted out.
        return LoadFirstLow(text.data() + end - 8) >> (8 * (8 - count));
    }
    std::uint64_t word = 0;
    for (std::size_t i = count; i > 0; --i) {
        word = word << 8 | static_cast<unsigned char>(text[from + i - 1]);
    }
    return word;
}

// Whether exactly one bit is set. (Not std::has_single_bit, which counts the bits with a call on
// processors without a population count.)
bool OneBit(std::uint32_t bits) {
    return bits != 0 && (bits & (bits - 1)) == 0;
}

// Where the text of each operand lies in parsed.Compact: [Starts[i], Ends[i]). Numbers rather
// than views, so that each is read back as it was written: a view written in two halves and
// read whole cannot take store-to-load forwarding, and the load waits for both stores to
// reach the cache.
struct OperandSpans {
    std::array<std::size_t, MaxParsedOperands> Starts;
    std::array<std::size_t, MaxParsedOperands> Ends;
};

// The longest operands read by PlainOperands, in words of eight characters.
constexpr std::size_t kPlainWords = 4;

// Operands written as GNU's tools write them, without blanks or remarks ("@(60,r2),r4"),
// read eight characters at a time (SWAR, see byte_words.h): their compact text is the text in
// lower case. False, with nothing read, for operands of any other kind (a blank or an en dash
// inside, a remark, more than one pair of parentheses, an empty operand, NEG's full stop...),
// which CompactOperands then reads one character at a time; for operands of this kind it finds
// the same.
bool PlainOperands(std::string_view text, ParsedLine& parsed, OperandSpans& spans, int& count) {
    std::size_t first = 0;
    while (first < text.size() && IsWhiteSpace(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && IsWhiteSpace(text[last - 1])) {
        --last;
    }
    const std::size_t size = last - first;
    if (size == 0 || size > 8 * kPlainWords) {
        return false;
    }
    std::uint64_t odd = 0;  // blanks, control characters, remarks and non-ASCII bytes
    std::uint32_t commas = 0;
    std::uint32_t parentheses = 0;
    char* const compact = parsed.Compact.data();
    for (std::size_t w = 0; w * 8 < size; ++w) {
        const std::uint64_t word = LoadCharacters(text, first + 8 * w, last);
        const std::uint64_t lowered = LowerBytes(word);
        std::memcpy(compact + 8 * w, &lowered, sizeof lowered);
        // The zeros past the end of the text are no characters.
        const std::size_t characters = size - 8 * w;
        const std::uint64_t present =
            characters >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * characters)) - 1;
        odd |= (BytesBelow(word, kBlanksAndRemarkBelow) | (word & HighBits)) & present;
        const auto shift = static_cast<unsigned>(8 * w);
        commas |= BitPerCharacter(BytesEqual(word, ',')) << shift;
        parentheses |= BitPerCharacter(BytesEqual(word, '(') | BytesEqual(word, ')')) << shift;
    }
    if (odd != 0 || compact[size - 1] == '.') {
        return false;
    }
    // The commas inside one pair of parentheses belong to their operand.
    std::uint32_t inside = 0;
    if (parentheses != 0) {
        const std::uint32_t open = parentheses & (0 - parentheses);
        const std::uint32_t close = parentheses & ~open;
        if (!OneBit(close) || compact[std::countr_zero(open)] != '(' ||
            compact[std::countr_zero(close)] != ')') {
            return false;
        }
        inside = (close - 1) & ~(open | (open - 1));
    }
    const std::uint32_t cuts = commas & ~inside;
    const std::uint32_t lastCharacter = std::uint32_t{1} << (size - 1);
    const std::uint32_t cutsAfterFirst = cuts & (cuts - 1);
    static_assert(MaxParsedOperands == 3);
    if ((cutsAfterFirst & (cutsAfterFirst - 1)) != 0 ||
        (cuts & (1 | lastCharacter | cuts >> 1)) != 0) {
        return false;  // too many operands, or an empty one
    }
    count = 0;
    std::size_t start = 0;
    for (std::uint32_t rest = cuts; rest != 0; rest &= rest - 1) {
        const auto cut = static_cast<std::size_t>(std::countr_zero(rest));
        spans.Starts[static_cast<std::size_t>(count)] = start;
        spans.Ends[static_cast<std::size_t>(count++)] = cut;
        start = cut + 1;
    }
    spans.Starts[static_cast<std::size_t>(count)] = start;
    spans.Ends[static_cast<std::size_t>(count++)] = size;
    return true;
}

// The operands' text compacted into parsed.Compact (see ParsedLine) and cut at the commas
// outside parentheses into the texts of the count operands.
bool CompactOperands(std::string_view text, bool endsInFullStop, ParsedLine& parsed,
                     OperandSpans& spans, int& count, std::string& error) {
    // Blanks are left out, so the kept text is never longer than this.
    if (text.size() > parsed.Compact.size()) {
        text = text.substr(0, text.find(kCommentMarker));
        if (text.size() > parsed.Compact.size()) {
            return Fail(error, "the operands are too long");
        }
    }
    if (PlainOperands(text, parsed, spans, count)) {
        return true;
    }
    // Operand i is Compact[ends[i - 1]..ends[i]), ends[-1] being 0.
    std::array<std::size_t, MaxParsedOperands> ends{};
    char* const compact = parsed.Compact.data();
    std::size_t size = 0;
    std::size_t operandStart = 0;
    int depth = 0;
    bool blank = false;           // a blank since the last character kept
    bool afterWord = false;       // the last character kept belongs to a word
    bool stoppedAtComma = false;  // a comma left an operand empty or made one too many
    count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const CharInfo& info = InfoOf(text[i]);
        if (info.kind == CharClass::Word) {
            if (blank && afterWord) {
                std::size_t next = i;
                while (next < text.size() && InfoOf(text[next]).kind == CharClass::Word) {
                    ++next;
                }
                return Fail(error, "a comma is missing between " +
                                       Quote(std::string_view(compact + operandStart,
                                                              size - operandStart)) +
                                       " and " + Quote(text.substr(i, next - i)) +
                                       ", or a blank splits a word or number");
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
                stoppedAtComma = true;
                break;  // an empty operand or one too many: told below
            }
            ends[static_cast<std::size_t>(count++)] = size;
            operandStart = size;
            afterWord = false;
            blank = false;
            continue;
        }
        if (info.kind == CharClass::Open) {
            ++depth;
        } else if (info.kind == CharClass::Close && --depth < 0) {
            return Fail(error, "')' without '(' in " + Quote(TrimBlanks(text)));
        } else if (info.kind == CharClass::DashLead && text.substr(i, kEnDash.size()) == kEnDash) {
            c = '-';
            i += kEnDash.size() - 1;
        }
        compact[size++] = c;
        afterWord = false;
        blank = false;
    }
    if (depth > 0) {
        return Fail(error, "')' is missing in " + Quote(TrimBlanks(text)));
    }
    // The command line of NEG ends in a full stop; no other line does.
    if (endsInFullStop && size > operandStart + 1 && compact[size - 1] == '.') {
        --size;
    }
    if (size == 0 && count == 0 && !stoppedAtComma) {
        return true;
    }
    if (size == operandStart) {
        return Fail(error, "operand " + std::to_string(count + 1) + " is empty");
    }
    if (count == MaxParsedOperands) {
        return Fail(error, "too many operands");
    }
    ends[static_cast<std::size_t>(count++)] = size;
    std::size_t start = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t end = ends[static_cast<std::size_t>(i)];
        spans.Starts[static_cast<std::size_t>(i)] = start;
        spans.Ends[static_cast<std::size_t>(i)] = end;
        start = end;
    }
    return true;
}

// A number, in compact text: the grammar of lines (ReadNumber), with an optional sign.
bool ParseNumber(std::string_view text, std::int64_t& value, std::string& error) {
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    if (const auto decimal = ReadShortDecimal(digits)) {  // nine digits stay below the limit
        const auto magnitude = static_cast<std::int64_t>(*decimal);
        value = negative ? -magnitude : magnitude;
        return true;
    }
    const NumberReading reading = ReadNumber(digits, kLargestNumber);
    switch (reading.Fault) {
        case NumberFault::None: {
            const auto magnitude = static_cast<std::int64_t>(reading.Value);
            value = negative ? -magnitude : magnitude;
            return true;
        }
        case NumberFault::NotANumber:
            return Fail(error, Quote(text) + " is not a number");
        case NumberFault::TooLarge:
            return Fail(error, Quote(text) + " does not fit in 32 bits");
        case NumberFault::LeadingZero:
            break;
    }
    return Fail(error, NumberFaultMessage(digits, reading.Fault, "32 bits"));
}

// The number of "r" and one or two digits, as written, even past r15 ("r16"); -1 for any
// other text. Read at once, with no loop: most operands name a register.
int WrittenRegisterNumber(std::string_view text) {
    const std::size_t size = text.size();
    if (size - 2 > 1 || text[0] != 'r') {
        return -1;
    }
    const unsigned first = static_cast<unsigned char>(text[1]) - '0';
    const unsigned last = static_cast<unsigned char>(text[size - 1]) - '0';  // first in "r4"
    const unsigned number = size == 3 ? first * 10 + last : first;
    return (static_cast<unsigned>(first > 9) | static_cast<unsigned>(last > 9)) != 0
               ? -1
               : static_cast<int>(number);
}

// r0..r15, which most operands name; nothing for any other text.
std::optional<AsmRegister> GeneralRegister(std::string_view text) {
    // -1 wraps past R15.
    const auto number = static_cast<unsigned>(WrittenRegisterNumber(text));
    if (number > static_cast<unsigned>(AsmRegister::R15)) {
        return std::nullopt;
    }
    return static_cast<AsmRegister>(number);
}

// A register name, or nothing. Sets error when the text looks like a register but is none
// ("r16").
std::optional<AsmRegister> ParseRegister(std::string_view text, std::string& error) {
    if (const int number = WrittenRegisterNumber(text); number >= 0) {
        if (number <= static_cast<int>(AsmRegister::R15)) {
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
        if (NamedRegisterKeys[i] == key) {
            return NamedRegisters[i].Register;
        }
    }
    return std::nullopt;
}

// Whether the text starts with a letter, as every register's name does.
bool StartsWithLetter(std::string_view text) {
    return !text.empty() && InfoOf(text[0]).lower >= 'a' && InfoOf(text[0]).lower <= 'z';
}

// A register, or false with the reason in error.
bool RequireRegister(std::string_view text, AsmRegister& reg, std::string& error) {
    if (const auto general = GeneralRegister(text)) {
        reg = *general;  // the register most operands name, read at once
        return true;
    }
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
bool ReadNumberOf(std::string_view number, std::string_view what, ParsedOperand& operand,
                  std::string& error) {
    if (number.empty()) {
        return Fail(error, std::string(what) + " is missing in " + Quote(operand.Text));
    }
    operand.NumberText = number;
    return ParseNumber(number, operand.Number, error);
}

// "@(...)": a displacement, an index, or the command line's absolute PC-relative address.
bool ParseParenthesised(std::string_view inner, ParsedOperand& operand, std::string& error) {
    // A loop, not find: the text is a few characters, shorter than a call to memchr takes.
    std::size_t comma = 0;
    while (comma < inner.size() && inner[comma] != ',') {
        ++comma;
    }
    if (comma == inner.size()) {
        operand.Kind = OperandKind::Target;
        operand.Absolute = true;
        return ReadNumberOf(inner, "an address", operand, error);
    }
    if (!RequireRegister(From(inner, comma + 1), operand.Register, error)) {
        return false;
    }
    if (operand.Register == AsmRegister::Pc) {
        return Fail(error, "write the target's address in place of " + Quote(operand.Text));
    }
    const std::string_view first(inner.data(), comma);
    if (StartsWithLetter(first)) {
        if (const auto index = ParseRegister(first, error)) {
            operand.Kind = OperandKind::Indexed;
            operand.Index = *index;
            return true;
        }
        if (!error.empty()) {
            return false;
        }
    }
    operand.Kind = OperandKind::Displacement;
    return ReadNumberOf(first, "a displacement", operand, error);
}

bool ParseOperand(std::string_view text, ParsedOperand& operand, std::string& error) {
    operand = ParsedOperand{
        OperandKind::Register, false, AsmRegister::None, AsmRegister::None, 0, text, {}};
    if (const auto general = GeneralRegister(text)) {
        operand.Register = *general;  // the operand most lines have
        return true;
    }
    if (text.starts_with('#')) {
        operand.Kind = OperandKind::Immediate;
        if (text.size() == 1) {
            return Fail(error, "'#' needs a number");
        }
        return ReadNumberOf(From(text, 1), "a number", operand, error);
    }
    if (text.starts_with('@')) {
        std::string_view rest = From(text, 1);
        if (rest.starts_with('(')) {
            if (!rest.ends_with(')')) {
                return Fail(error, "')' is missing in " + Quote(text));
            }
            return ParseParenthesised(std::string_view(rest.data() + 1, rest.size() - 2), operand,
                                      error);
        }
        if (rest.starts_with('-')) {
            operand.Kind = OperandKind::PreDecrement;
            rest.remove_prefix(1);
        } else if (rest.ends_with('+')) {
            operand.Kind = OperandKind::PostIncrement;
            rest.remove_suffix(1);
        } else {
            operand.Kind = OperandKind::Indirect;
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
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos && plus > 0) {
        operand.Kind = OperandKind::RegisterPlusNumber;
        if (!RequireRegister(text.substr(0, plus), operand.Register, error)) {
            return false;
        }
        return ReadNumberOf(text.substr(plus + 1), "a number after '+'", operand, error);
    }
    if (text == ".") {
        return Fail(error, "'.' (the line's own address) is not read: write the address itself");
    }
    operand.Kind = OperandKind::Target;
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

std::string_view TrimBlanks(std::string_view text) {
    return TrimWhiteSpace(text);
}

bool ParseAsmLine(std::string_view line, ParsedLine& parsed, std::string& error) {
    parsed.Empty = false;
    parsed.OperandCount = 0;
    std::size_t from = 0;
    while (from < line.size() && IsWhiteSpace(line[from])) {
        ++from;
    }
    // The mnemonic: eight characters at once (SWAR) where the line has them, since nearly every
    // mnemonic ends within them; one by one otherwise.
    std::size_t to = from;
    std::uint64_t key = 0;
    if (line.size() - from >= kKeyLength) {
        const std::uint64_t packed = LoadFirstHigh(line.data() + from);
        const auto length =
            static_cast<std::size_t>(std::countl_zero(BytesBelow(packed, kBlanksAndRemarkBelow))) /
            8;
        if (length < kKeyLength && EndsMnemonic(line[from + length])) {
            to = from + length;
            key = LowerBytes(packed) & ~(~std::uint64_t{0} >> (8 * length));
        }
    }
    if (to == from) {
        while (to < line.size() && !EndsMnemonic(line[to])) {
            ++to;
        }
        for (std::size_t i = from; i < to && to - from <= kKeyLength; ++i) {
            key |= std::uint64_t{static_cast<unsigned char>(InfoOf(line[i]).lower)}
                   << (8 * (kKeyLength - 1 - (i - from)));
        }
    }
    if (to == from) {
        parsed.Empty = true;  // blank, or a remark alone
        return true;
    }
    parsed.Mnemonic = std::string_view(line.data() + from, to - from);
    parsed.MnemonicKey = key;
    OperandSpans spans;
    int count = 0;
    if (!CompactOperands(From(line, to), key == kNegKey, parsed, spans, count, error)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::string_view text(parsed.Compact.data() + spans.Starts[at],
                                    spans.Ends[at] - spans.Starts[at]);
        if (!ParseOperand(text, parsed.Operands[at], error)) {
            return false;
        }
    }
    parsed.OperandCount = count;
    return true;
}
