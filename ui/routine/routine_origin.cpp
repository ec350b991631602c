#include "routine_origin.h"

#include "hex_digits.h"
#include "number_text.h"

namespace {

constexpr std::string_view kMark = "korvane:";
constexpr std::string_view kWord = "origin";
constexpr std::uint64_t kLastAddress = 0xFFFFFFFF;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// What follows "! korvane: origin" and blanks; none for another line.
std::optional<std::string_view> RemarkNumber(std::string_view line) {
    line = SkipBlanks(line);
    if (!line.starts_with('!')) {
        return std::nullopt;
    }
    line = SkipBlanks(line.substr(1));
    if (!line.starts_with(kMark)) {
        return std::nullopt;
    }
    line = SkipBlanks(line.substr(kMark.size()));
    if (!line.starts_with(kWord) || (line.size() > kWord.size() && !IsBlank(line[kWord.size()]))) {
        return std::nullopt;
    }
    return TrimEnd(SkipBlanks(line.substr(kWord.size())));
}

}  // namespace

bool IsOriginRemark(std::string_view line) {
    return RemarkNumber(line).has_value();
}

std::optional<std::uint32_t> ReadOriginRemark(std::string_view line) {
    const std::optional<std::string_view> number = RemarkNumber(line);
    if (!number) {
        return std::nullopt;
    }
    const NumberReading reading = ReadNumber(*number, kLastAddress);
    if (reading.Fault != NumberFault::None || reading.Value % 2 != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(reading.Value);
}

std::string OriginRemark(std::uint32_t origin) {
    char digits[kMaxHexDigits];
    const std::size_t length = FormatHexTo(digits, origin, kMaxHexDigits);
    return "! korvane: origin 0x" + std::string(digits, length);
}

std::optional<std::uint32_t> ReadOriginField(std::string_view text) {
    text = TrimEnd(SkipBlanks(text));
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > kMaxHexDigits) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (value % 2 != 0) {
        return std::nullopt;
    }
    return value;
}
