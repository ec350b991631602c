#include "asm_line.h"

#include <optional>

namespace {

constexpr char kCommentMarker = '!';
// The command line writes the pre-decrement of some forms with an en dash ("@ – R15").
constexpr std::string_view kEnDash = "\u2013";
constexpr std::int64_t kLargestNumber = 0xFFFFFFFF;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

int DigitValue(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (Lower(c) >= 'a' && Lower(c) <= 'f') {
        value = Lower(c) - 'a' + 10;
    }
    return value < base ? value : -1;
}

// "-" or the en dash at the front of text: removes it and says so.
bool TakeMinus(std::string_view& text) {
    if (text.starts_with('-')) {
        text.remove_prefix(1);
        return true;
    }
    if (text.starts_with(kEnDash)) {
        text.remove_prefix(kEnDash.size());
        return true;
    }
    return false;
}

std::string Quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append("'").append(text).append("'");
    return quoted;
}

std::optional<AsmRegister> GeneralRegister(std::string_view text) {
    if (text.size() < 2 || text.size() > 3 || Lower(text[0]) != 'r') {
        return std::nullopt;
    }
    int number = 0;
    for (const char c : text.substr(1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return static_cast<AsmRegister>(number);
}

// A register name; sets message when text looks like one but is none ("r16").
std::optional<AsmRegister> ParseRegister(std::string_view text, std::string& message) {
    if (const auto general = GeneralRegister(text)) {
        if (*general <= AsmRegister::R15) {
            return general;
        }
        message = Quote(text) + " is not a register (r0..r15)";
        return std::nullopt;
    }
    for (const TNamedRegister& named : NamedRegisters) {
        if (EqualsIgnoringCase(text, named.Name)) {
            return named.Register;
        }
    }
    return std::nullopt;
}

// A register, or a message that says why text is none.
std::optional<AsmRegister> RequireRegister(std::string_view text, std::string& message) {
    const auto reg = ParseRegister(text, message);
    if (!reg && message.empty()) {
        message = text.empty() ? std::string("a register is missing")
                               : Quote(text) + " is not a register";
    }
    return reg;
}

std::string ParseOperand(std::string_view text, TParsedOperand& operand) {
    operand.Text = text;
    std::string message;
    if (text.starts_with('#')) {
        operand.Shape = ParsedShape::Immediate;
        const std::string_view number = Trim(text.substr(1));
        if (number.empty()) {
            return "'#' needs a number";
        }
        operand.NumberText = number;
        return ParseAsmNumber(number, operand.Number);
    }
    if (text.starts_with('@')) {
        std::string_view rest = Trim(text.substr(1));
        if (rest.starts_with('(')) {
            if (!rest.ends_with(')')) {
                return "')' is missing in " + Quote(text);
            }
            const std::string_view inner = Trim(rest.substr(1, rest.size() - 2));
            const std::size_t comma = inner.find(',');
            if (comma == std::string_view::npos) {
                operand.Shape = ParsedShape::Absolute;
                if (inner.empty()) {
                    return "an address is missing in " + Quote(text);
                }
                operand.NumberText = inner;
                return ParseAsmNumber(inner, operand.Number);
            }
            const std::string_view first = Trim(inner.substr(0, comma));
            const auto base = RequireRegister(Trim(inner.substr(comma + 1)), message);
            if (!base) {
                return message;
            }
            operand.Register = *base;
            if (*base == AsmRegister::Pc) {
                return "write the target's address in place of " + Quote(text);
            }
            if (const auto index = ParseRegister(first, message)) {
                operand.Shape = ParsedShape::Indexed;
                operand.Index = *index;
                return {};
            }
            if (!message.empty()) {
                return message;
            }
            operand.Shape = ParsedShape::Displacement;
            if (first.empty()) {
                return "a displacement is missing in " + Quote(text);
            }
            operand.NumberText = first;
            return ParseAsmNumber(first, operand.Number);
        }
        if (TakeMinus(rest)) {
            operand.Shape = ParsedShape::PreDecrement;
            rest = Trim(rest);
        } else if (rest.ends_with('+')) {
            operand.Shape = ParsedShape::PostIncrement;
            rest = Trim(rest.substr(0, rest.size() - 1));
        } else {
            operand.Shape = ParsedShape::Indirect;
        }
        const auto reg = RequireRegister(rest, message);
        operand.Register = reg.value_or(AsmRegister::None);
        return message;
    }
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos && plus > 0) {
        operand.Shape = ParsedShape::RegisterPlusNumber;
        const auto reg = RequireRegister(Trim(text.substr(0, plus)), message);
        if (!reg) {
            return message;
        }
        operand.Register = *reg;
        const std::string_view number = Trim(text.substr(plus + 1));
        if (number.empty()) {
            return "a number is missing after '+' in " + Quote(text);
        }
        operand.NumberText = number;
        return ParseAsmNumber(number, operand.Number);
    }
    if (const auto reg = ParseRegister(text, message)) {
        operand.Shape = ParsedShape::Register;
        operand.Register = *reg;
        return {};
    }
    if (!message.empty()) {
        return message;
    }
    operand.Shape = ParsedShape::Number;
    operand.NumberText = text;
    message = ParseAsmNumber(text, operand.Number);
    // A word that starts like a number gets the number's message; any other word is neither.
    const char first = text.front();
    const bool numberLike = (first >= '0' && first <= '9') || first == '$' || first == '-' ||
                            first == '+' || text.starts_with(kEnDash);
    if (!message.empty() && !numberLike) {
        return Quote(text) + " is neither a register nor a number";
    }
    return message;
}

}  // namespace

std::string ParseAsmNumber(std::string_view text, std::int64_t& value) {
    std::string_view digits = text;
    bool negative = false;
    if (TakeMinus(digits)) {
        negative = true;
        digits = Trim(digits);
    } else if (digits.starts_with('+')) {
        digits = Trim(digits.substr(1));
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && Lower(digits[1]) == 'x') {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '$') {
        base = 16;
        digits.remove_prefix(1);
    } else if (digits.size() > 1 && Lower(digits.back()) == 'h') {
        base = 16;
        digits.remove_suffix(1);
    }
    if (digits.empty()) {
        return Quote(text) + " is not a number";
    }
    std::int64_t magnitude = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            return Quote(text) + " is not a number";
        }
        magnitude = magnitude * base + digit;
        if (magnitude > kLargestNumber) {
            return Quote(text) + " does not fit in 32 bits";
        }
    }
    value = negative ? -magnitude : magnitude;
    return {};
}

std::string ParseAsmLine(std::string_view line, TParsedLine& parsed) {
    parsed = TParsedLine{};
    if (const std::size_t comment = line.find(kCommentMarker); comment != std::string_view::npos) {
        line = line.substr(0, comment);
    }
    line = Trim(line);
    if (line.empty()) {
        parsed.Empty = true;
        return {};
    }
    std::size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) {
        ++blank;
    }
    parsed.Mnemonic = line.substr(0, blank);
    std::string_view rest = Trim(line.substr(blank));
    // The command line of NEG ends in a full stop.
    if (rest.ends_with('.')) {
        rest = Trim(rest.substr(0, rest.size() - 1));
    }
    while (!rest.empty()) {
        std::size_t end = 0;
        int depth = 0;
        for (; end < rest.size() && (rest[end] != ',' || depth > 0); ++end) {
            if (rest[end] == '(') {
                ++depth;
            } else if (rest[end] == ')' && --depth < 0) {
                return "')' without '(' in " + Quote(rest);
            }
        }
        if (depth > 0) {
            return "')' is missing in " + Quote(rest);
        }
        const std::string_view text = Trim(rest.substr(0, end));
        const int number = parsed.OperandCount + 1;
        if (text.empty()) {
            return "operand " + std::to_string(number) + " is empty";
        }
        if (parsed.OperandCount == MaxParsedOperands) {
            return "too many operands";
        }
        TParsedOperand& operand = parsed.Operands[static_cast<std::size_t>(parsed.OperandCount)];
        if (std::string message = ParseOperand(text, operand); !message.empty()) {
            return message;
        }
        ++parsed.OperandCount;
        if (end == rest.size()) {
            break;
        }
        rest = Trim(rest.substr(end + 1));
        if (rest.empty()) {
            return "operand " + std::to_string(number + 1) + " is empty";
        }
    }
    return {};
}
