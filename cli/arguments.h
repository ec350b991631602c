#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A command's arguments: options ("--pc 0x06004000" or "--pc=0x06004000", flags such as
// "--listing") and operands, in any order; "--" ends the options; "-" is an operand.

struct KnownOption {
    std::string_view Name;  // with its dashes: "--pc"
    bool TakesValue = false;
};

struct ParsedArguments {
    std::vector<std::pair<std::string_view, std::string_view>> Options;  // name, value
    std::vector<std::string_view> Operands;
    bool Help = false;     // --help or -h
    bool Version = false;  // --version
    std::string Error;     // a usage error, empty when there is none

    bool Has(std::string_view name) const;
    // The value of the option's last occurrence.
    std::optional<std::string_view> Value(std::string_view name) const;
};

ParsedArguments ParseArguments(std::span<const std::string_view> arguments,
                               std::span<const KnownOption> known);
