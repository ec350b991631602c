#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The expressions of a routine's operands and directives, as GNU as reads them: numbers (the
// grammar of lines: 123, 0x7B, $7B, 7Bh), 'c' character constants, symbols, "." for the
// current address, numeric label references (1b, 1f), parentheses, unary - ~ and binary
// * / % << >> (tightest), | & ^, then + -.

// What a symbol stands for: its value, or nothing when it is not known (yet).
using SymbolLookup = std::function<std::optional<std::int64_t>(std::string_view name)>;

struct ExpressionValue {
    std::int64_t Value = 0;
    bool Known = false;   // false when a symbol is not known: Value is then a stand-in 0
    std::string Unknown;  // the first symbol not known
    std::string Error;    // why the text is no expression; empty when it is one
};

ExpressionValue EvaluateExpression(std::string_view text, const SymbolLookup& lookup);

// Whether c may stand in a symbol's name: letters, digits, '_', '.' and '$'.
bool IsSymbolCharacter(char c);
