#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The expressions of a routine's operands and directives, as GNU as reads them: numbers (the
// grammar of lines: 123, 0x7B, $7B, 7Bh), 'c' character constants, symbols, "." for the
// current address, numeric label references (1b, 1f), parentheses, unary - ~ and binary
// * / % << >> (tightest), | & ^, then + -.

// What a symbol stands for: its value, or nothing when it is not known (yet). A reference to
// the caller's function, which must outlive it (as it does for the length of a call), so that
// passing one costs no copy and no allocation: expressions are read once for every operand.
class SymbolLookup {
public:
    template <class Function>
    SymbolLookup(const Function& function)  // NOLINT(google-explicit-constructor): as a lambda
        : function_(&function), call_([](const void* f, std::string_view name) {
              return (*static_cast<const Function*>(f))(name);
          }) {}

    std::optional<std::int64_t> operator()(std::string_view name) const {
        return call_(function_, name);
    }

private:
    const void* function_;
    std::optional<std::int64_t> (*call_)(const void*, std::string_view);
};

struct ExpressionValue {
    std::int64_t Value = 0;
    bool Known = false;   // false when a symbol is not known: Value is then a stand-in 0
    std::string Unknown;  // the first symbol not known
    std::string Error;    // why the text is no expression; empty when it is one
};

ExpressionValue EvaluateExpression(std::string_view text, const SymbolLookup& lookup);

// The characters that may stand in a symbol's name: letters, digits, '_', '.' and '$'; looked
// up in a table, as the reader asks it of nearly every character of a routine.
inline constexpr auto kSymbolCharacters = [] {
    std::array<bool, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto c = static_cast<char>(i);
        table[i] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '.' || c == '$';
    }
    return table;
}();

constexpr bool IsSymbolCharacter(char c) {
    return kSymbolCharacters[static_cast<unsigned char>(c)];
}

// Whether a word names a numeric label, "1b" or "1f" (the nearest "1:" before or after), rather
// than being a number.
bool IsNumericLabelReference(std::string_view word);
