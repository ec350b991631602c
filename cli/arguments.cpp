/*
 * Sorts a command's arguments into options and operands in one pass, checking option names against
 * the table the command supplies. The first usage error stops the pass and is left in Error, so a
 * caller has to look there before it uses the rest. Names, values and operands are views of the
 * arguments, which must outlive the result.
 */
#include "arguments.h"

#include <algorithm>

#include "message_text.h"

namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kStandardInput = "-";

}  // namespace

bool ParsedArguments::Has(std::string_view name) const {
    return std::any_of(Options.begin(), Options.end(),
                       [name](const auto& option) { return option.first == name; });
}

std::optional<std::string_view> ParsedArguments::Value(std::string_view name) const {
    // Searched from the back, so a repeated option overrides the earlier ones. A flag that was
    // given yields an empty text, not nullopt.
    for (auto option = Options.rbegin(); option != Options.rend(); ++option) {
        if (option->first == name) {
            return option->second;
        }
    }
    return std::nullopt;
}

ParsedArguments ParseArguments(std::span<const std::string_view> arguments,
                               std::span<const KnownOption> known) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // This test comes first, so that after "--" even "--help" is an operand. An empty argument
        // is an operand too.
        if (optionsEnded || argument == kStandardInput || !argument.starts_with('-')) {
            parsed.Operands.push_back(argument);
            continue;
        }
        if (argument == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            parsed.Help = true;
            continue;
        }
        if (argument == "--version") {
            parsed.Version = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        // Cut at the first '=' only: "-o=a=b" gives the name "-o" and the value "a=b". Without
        // '=', find returns npos and substr takes the whole argument.
        const std::string_view name = argument.substr(0, equals);
        const auto option = std::find_if(known.begin(), known.end(),
                                         [name](const KnownOption& o) { return o.Name == name; });
        if (option == known.end()) {
            parsed.Error = "unknown option " + QuoteText(name);
            return parsed;
        }
        if (!option->TakesValue) {
            if (equals != std::string_view::npos) {
                parsed.Error = "option " + QuoteText(name) + " takes no value";
                return parsed;
            }
            parsed.Options.emplace_back(name, std::string_view{});
            continue;
        }
        if (equals != std::string_view::npos) {
            parsed.Options.emplace_back(name, argument.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // Stepping i keeps the value from being read again as an argument of its own; it is
            // taken even when it starts with '-'.
            parsed.Options.emplace_back(name, arguments[++i]);
        } else {
            parsed.Error = "option " + QuoteText(name) + " needs a value";
            return parsed;
        }
    }
    return parsed;
}
