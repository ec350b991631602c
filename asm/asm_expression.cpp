/*
 * Works out the 64-bit value of one assembler expression by recursive descent. EvaluateExpression
 * makes a reader for the one text, and the reader moves a single position forward through it:
 * Binary climbs the operator levels, Unary takes signs and parentheses, and Term reads a number,
 * character or symbol. Faults do not throw: the first message is kept in the shared result, and
 * the methods go on returning numbers until Read gives 0 in their place. A symbol without a value
 * is no fault; it counts as 0 and clears Known, so a caller has to look at both Error and Known
 * before using Value.
 */
#include "asm_expression.h"

#include <algorithm>
#include <utility>

#include "asm_messages.h"
#include "number_text.h"

namespace {

// The outermost level is 0, so 64 nested parentheses are read and the 65th is refused, which
// bounds the recursion and the stack it takes.
constexpr int kMaxDepth = 64;  // parentheses and unary operators nested deeper are refused

// Good for one Read: the position is not set back and the result is moved out. It keeps only a
// view of the text and a reference to the lookup, so both must outlive it.
class ExpressionReader {
public:
    ExpressionReader(std::string_view text, const SymbolLookup& lookup)
        : text_(text), lookup_(lookup) {}

    ExpressionValue Read() {
        result_.Known = true;
        // A number or a symbol alone, as most operands are, is read as a term at once: no
        // operator stands in it.
        const bool lone =
            !text_.empty() && std::all_of(text_.begin(), text_.end(), IsSymbolCharacter);
        // An empty text is not lone and goes through Sum, where Term reports the missing
        // expression.
        const std::int64_t value = lone ? Term() : Sum(0);
        SkipBlanks();
        // Whatever the grammar left unread is an error, such as the second number of "1 2".
        if (result_.Error.empty() && at_ < text_.size()) {
            Refuse("unexpected " + Quote(text_.substr(at_)) + " in expression " + Quote(text_));
        }
        // Known can still be true beside an error, so Error has to be tested first.
        result_.Value = result_.Error.empty() ? value : 0;
        return std::move(result_);
    }

private:
    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
            ++at_;
        }
    }

    // Only the first message stays, as later ones merely follow from it: for "(" Term says that
    // the expression ends early, and the missing ')' noticed on the way back is dropped.
    void Refuse(std::string message) {
        if (result_.Error.empty()) {
            result_.Error = std::move(message);
        }
    }

    // Takes the operator, one or two characters, after blanks: a character compared, not a
    // text, as every level of the grammar asks for its operators at every step.
    bool Take(std::string_view token) {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != token[0]) {
            return false;
        }
        if (token.size() == 2 && (at_ + 1 >= text_.size() || text_[at_ + 1] != token[1])) {
            return false;
        }
        at_ += token.size();
        return true;
    }

    // The binary operators, from the loosest: + -, then | & ^, then << >> * / % (tightest).
    enum class Operator : std::uint8_t {
        None,
        Add,
        Subtract,
        Or,
        And,
        Xor,
        Left,
        Right,
        Times,
        Divide,
        Remainder
    };

    static int LevelOf(Operator op) {
        switch (op) {
            case Operator::Add:
            case Operator::Subtract:
                return 0;
            case Operator::Or:
            case Operator::And:
            case Operator::Xor:
                return 1;
            case Operator::None:
                // Below every level that Binary asks for, so the end of the text or a character
                // that is no operator ends its loop.
                return -1;
            default:
                return 2;
        }
    }

    // The operator after blanks, not taken; how many characters it has.
    Operator PeekOperator(std::size_t& length) {
        SkipBlanks();
        length = 1;
        if (at_ >= text_.size()) {
            return Operator::None;
        }
        const char next = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
        switch (text_[at_]) {
            case '+':
                return Operator::Add;
            case '-':
                return Operator::Subtract;
            case '|':
                return Operator::Or;
            case '&':
                return Operator::And;
            case '^':
                return Operator::Xor;
            case '*':
                return Operator::Times;
            case '/':
                return Operator::Divide;
            case '%':
                return Operator::Remainder;
            case '<':
                length = 2;
                // A single '<' is no operator; it stays unread, and the length of 2 is not used
                // then.
                return next == '<' ? Operator::Left : Operator::None;
            case '>':
                length = 2;
                return next == '>' ? Operator::Right : Operator::None;
            default:
                return Operator::None;
        }
    }

    // Operands joined by the operators of level lowest and tighter, each level's from the left.
    std::int64_t Binary(int lowest, int depth) {
        std::int64_t value = Unary(depth);
        while (result_.Error.empty()) {
            std::size_t length = 0;
            const Operator op = PeekOperator(length);
            const int level = LevelOf(op);
            if (level < lowest) {
                break;
            }
            at_ += length;
            const std::int64_t right = level == 2 ? Unary(depth) : Binary(level + 1, depth);
            value = Apply(op, value, right);
        }
        return value;
    }

    std::int64_t Apply(Operator op, std::int64_t value, std::int64_t right) {
        // Sums, differences and products are made without sign and wrap at 64 bits, since overflow
        // of signed numbers is undefined in C++.
        const auto wrapping = [](std::uint64_t result) {
            return static_cast<std::int64_t>(result);
        };
        switch (op) {
            case Operator::Add:
                return wrapping(static_cast<std::uint64_t>(value) +
                                static_cast<std::uint64_t>(right));
            case Operator::Subtract:
                return wrapping(static_cast<std::uint64_t>(value) -
                                static_cast<std::uint64_t>(right));
            case Operator::Or:
                return value | right;
            case Operator::And:
                return value & right;
            case Operator::Xor:
                return value ^ right;
            case Operator::Left:
                // C++ leaves a shift of 64 bits by a count outside 0..63 undefined, so such counts
                // give 0 here.
                return right < 0 || right > 63
                           ? 0
                           : wrapping(static_cast<std::uint64_t>(value) << right);
            case Operator::Right:
                // Of the value's 64 bits as a number without sign, as GNU as shifts.
                return right < 0 || right > 63
                           ? 0
                           : wrapping(static_cast<std::uint64_t>(value) >> right);
            case Operator::Times:
                return wrapping(static_cast<std::uint64_t>(value) *
                                static_cast<std::uint64_t>(right));
            case Operator::Divide:
            case Operator::Remainder: {
                const bool remainder = op == Operator::Remainder;
                if (right == 0) {
                    if (result_.Known) {
                        Refuse("division by zero in " + Quote(text_));
                    }
                    return 0;
                }
                // Kept from the processor's division, because the lowest 64-bit number divided by
                // -1 overflows; the negation wraps instead.
                if (right == -1) {
                    return remainder ? 0 : wrapping(0 - static_cast<std::uint64_t>(value));
                }
                // Division rounds toward zero and the remainder takes the sign of the left
                // operand: -7/2 is -3 and -7%2 is -1.
                return remainder ? value % right : value / right;
            }
            case Operator::None:
                break;
        }
        return value;
    }

    std::int64_t Sum(int depth) { return Binary(0, depth); }

    // A sign applies to the next operand alone, before any binary operator: "~0&15" is (~0)&15 =
    // 15. Each sign or parenthesis adds one to the depth.
    std::int64_t Unary(int depth) {
        if (depth > kMaxDepth) {
            Refuse("expression nested too deeply");
            return 0;
        }
        SkipBlanks();
        // The end of the text reads as a zero character here and falls through to Term, which
        // reports it.
        switch (at_ < text_.size() ? text_[at_] : '\0') {
            case '-':
                ++at_;
                return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(Unary(depth + 1)));
            case '~':
                ++at_;
                return ~Unary(depth + 1);
            case '+':
                ++at_;
                return Unary(depth + 1);
            case '(': {
                ++at_;
                const std::int64_t value = Sum(depth + 1);
                if (!Take(")")) {
                    Refuse("missing ')' in " + Quote(text_));
                }
                return value;
            }
            default:
                return Term();
        }
    }

    // Reads one operand and leaves the position just after it. The order of the tests matters: '$'
    // and digits are symbol characters too, so numbers must be told apart before the word is taken
    // for a name.
    std::int64_t Term() {
        SkipBlanks();
        if (at_ >= text_.size()) {
            Refuse(text_.empty() || TrimmedEmpty() ? std::string("missing expression")
                                                   : "expression " + Quote(text_) + " ends early");
            return 0;
        }
        if (text_[at_] == '\'') {
            // 'c as GNU as reads it, with an optional closing quote.
            if (at_ + 1 >= text_.size()) {
                Refuse("missing character after ' in " + Quote(text_));
                return 0;
            }
            // Through unsigned char, so that a byte above 127 gives 128..255 and not a negative
            // value. Both 'A and 'A' give 65.
            const auto value = static_cast<unsigned char>(text_[at_ + 1]);
            at_ += 2;
            if (at_ < text_.size() && text_[at_] == '\'') {
                ++at_;
            }
            return value;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && IsSymbolCharacter(text_[at_])) {
            ++at_;
        }
        const std::string_view word = text_.substr(start, at_ - start);
        // An operator or a stray character stands where an operand should, as the '*' in "2+*3".
        if (word.empty()) {
            Refuse("unexpected " + Quote(text_.substr(start)) + " in expression " + Quote(text_));
            return 0;
        }
        if (word == ".") {
            return Symbol(word);
        }
        const char first = word.front();
        if (first >= '0' && first <= '9') {
            // "1f" goes to the lookup as a label, while "0x1f" is a number, as its 'x' is no
            // digit.
            return IsNumericLabelReference(word) ? Symbol(word) : Number(word);
        }
        if (first == '$') {
            return Number(word);
        }
        return Symbol(word);
    }

    bool TrimmedEmpty() const { return text_.find_first_not_of(" \t") == std::string_view::npos; }

    std::int64_t Number(std::string_view word) {
        if (const auto decimal = ReadShortDecimal(word)) {
            return static_cast<std::int64_t>(*decimal);  // as most numbers are
        }
        // The limit applies to the digits without their sign, which Unary handles, so
        // "-0xFFFFFFFF" is accepted and fits the 64-bit value.
        const NumberReading reading = ReadNumber(word, 0xFFFFFFFFULL);
        if (reading.Fault != NumberFault::None) {
            Refuse(NumberFaultMessage(word, reading.Fault, "32 bits"));
            return 0;
        }
        return static_cast<std::int64_t>(reading.Value);
    }

    // Reading goes on after an unknown name, so a fault in the rest of the text is still found;
    // only the first such name is kept.
    std::int64_t Symbol(std::string_view name) {
        if (const auto value = lookup_(name)) {
            return *value;
        }
        if (result_.Known) {
            result_.Known = false;
            result_.Unknown = std::string(name);
        }
        return 0;
    }

    std::string_view text_;
    const SymbolLookup& lookup_;
    std::size_t at_ = 0;
    ExpressionValue result_;
};

}  // namespace

// At least one decimal digit and then b or f in either case: "12F" is a reference, "f" and "1Bh"
// are not.
bool IsNumericLabelReference(std::string_view word) {
    if (word.size() < 2) {
        return false;
    }
    const char last = word.back();
    return (last == 'b' || last == 'f' || last == 'B' || last == 'F') &&
           word.substr(0, word.size() - 1).find_first_not_of("0123456789") ==
               std::string_view::npos;
}

// The lookup is needed only during the call, and the result holds its own strings, so it may
// outlive the text.
ExpressionValue EvaluateExpression(std::string_view text, const SymbolLookup& lookup) {
    return ExpressionReader(text, lookup).Read();
}
