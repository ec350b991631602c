#include "cli_numbers.h"

#include "hex_digits.h"

namespace {

std::optional<std::uint64_t> ReadDigits(std::string_view digits, int base, std::uint64_t limit) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::optional<std::uint64_t> ParseOptionNumber(std::string_view text, std::uint64_t limit) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ReadDigits(text.substr(2), 16, limit);
    }
    return ReadDigits(text, 10, limit);
}

std::optional<std::uint16_t> ParseHexWord(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '$') {
        text.remove_prefix(1);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.remove_suffix(1);
    }
    const auto value = ReadDigits(text, 16, 0xFFFF);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*value);
}

std::string ReadAddressOption(std::string_view option, std::string_view text,
                              std::uint32_t& address) {
    const auto value = ParseOptionNumber(text, 0xFFFFFFFF);
    const std::string named = std::string(option) + " '" + std::string(text) + "'";
    if (!value) {
        return "bad address " + named + ": give 0x and hex digits, or decimal, up to 0xFFFFFFFF";
    }
    if (*value % 2 != 0) {
        return "bad address " + named + ": instructions stand at even addresses";
    }
    address = static_cast<std::uint32_t>(*value);
    return {};
}
