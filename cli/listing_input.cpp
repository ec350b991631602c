/*
 * Splits a listing line into address, code and instruction text, and rewrites operands whose bare
 * numbers are hex. ReadListingLine accepts an address only together with a valid code column; if
 * either fails, Text stays the whole line. Its BareNumbersAreHex is set by objdump's spaced code
 * bytes or by a "<symbol>" mark. WithHexTargets puts "0x" before such numbers, so that they no
 * longer read as decimal.
 */
#include "listing_input.h"

#include "hex_digits.h"

namespace {

constexpr std::size_t kCodeDigits = 4;
constexpr std::size_t kMaxAddressDigits = 8;
constexpr char kColumnSeparator = '\t';

bool IsHex(char c) {
    return HexDigitValue(c) >= 0;
}

// The hex number at the front of text, taken off it: at most maxDigits digits.
std::optional<std::uint32_t> TakeHex(std::string_view& text, std::size_t maxDigits) {
    std::size_t digits = 0;
    std::uint32_t value = 0;
    while (digits < text.size() && IsHex(text[digits])) {
        // One digit too many fails the whole number instead of cutting it, and text is left as it
        // was.
        if (++digits > maxDigits) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint32_t>(HexDigitValue(text[digits - 1]));
    }
    if (digits == 0) {
        return std::nullopt;
    }
    text.remove_prefix(digits);
    return value;
}

// The code column: four hex digits (korvane-cli, the log), or objdump's two bytes "af fe" in
// the order the SH-2 holds them, padded with blanks; then a TAB.
std::optional<std::uint16_t> TakeCodeColumn(std::string_view& text, bool& objdumpBytes) {
    std::string_view rest = text;
    std::optional<std::uint16_t> code;
    if (rest.size() > kCodeDigits && rest[kCodeDigits] == kColumnSeparator) {
        std::string_view digits = rest.substr(0, kCodeDigits);
        // The digits must be used up: "00 0" before a TAB has the right width but stops at the
        // blank.
        if (const auto value = TakeHex(digits, kCodeDigits); value && digits.empty()) {
            text.remove_prefix(kCodeDigits + 1);
            objdumpBytes = false;
            return static_cast<std::uint16_t>(*value);
        }
    }
    std::string_view first = rest.substr(0, 2);
    std::string_view second = rest.size() >= 5 && rest[2] == ' ' ? rest.substr(3, 2) : "";
    const auto high = TakeHex(first, 2);
    const auto low = TakeHex(second, 2);
    if (!high || !low || !first.empty() || !second.empty()) {
        return std::nullopt;
    }
    // A low byte was found, so rest has at least the five characters of "af fe", which become
    // 0xAFFE.
    rest.remove_prefix(5);
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    // The TAB tells a listing from a dump of single bytes: in "00 0b 00 09" a digit follows the
    // blanks, and the column is refused.
    if (rest.empty() || rest.front() != kColumnSeparator) {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    text = rest;
    objdumpBytes = true;
    code = static_cast<std::uint16_t>(*high << 8 | *low);
    return code;
}

bool IsBareNumber(std::string_view operand) {
    while (!operand.empty() && (operand.front() == ' ' || operand.front() == '\t')) {
        operand.remove_prefix(1);
    }
    while (!operand.empty() && (operand.back() == ' ' || operand.back() == '\t')) {
        operand.remove_suffix(1);
    }
    // An empty operand is no number, which also assures the caller of a character that is not
    // blank.
    if (operand.empty()) {
        return false;
    }
    for (const char c : operand) {
        // The x of "0x10" is no hex digit, so a number with a prefix does not get a second one.
        if (!IsHex(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ListingInput ReadListingLine(std::string_view line, bool mayHaveAddress, bool mayHaveMark) {
    ListingInput input;
    input.Text = line;
    std::string_view rest = line;
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    bool objdumpBytes = false;
    // Only a line with a colon among its first characters can start with an address: most
    // lines are passed over here at once.
    mayHaveAddress =
        mayHaveAddress && rest.substr(0, kMaxAddressDigits + 1).find(':') != std::string_view::npos;
    if (const auto address = mayHaveAddress ? TakeHex(rest, kMaxAddressDigits) : std::nullopt;
        address && rest.starts_with(":\t")) {
        rest.remove_prefix(2);
        if (const auto code = TakeCodeColumn(rest, objdumpBytes)) {
            input.Address = address;
            input.Code = code;
            input.Text = rest;
            input.BareNumbersAreHex = objdumpBytes;
        }
    } else if (line.size() > kCodeDigits && line[kCodeDigits] == kColumnSeparator) {
        // Starts again from the whole line, since TakeHex may have taken digits off rest. The code
        // must stand in the very first column here.
        rest = line;
        if (const auto code = TakeCodeColumn(rest, objdumpBytes); code && !objdumpBytes) {
            input.Code = code;
            input.Text = rest;
        }
    }
    if (mayHaveMark && input.Text.find('<') != std::string_view::npos &&
        input.Text.find('>') != std::string_view::npos) {
        input.BareNumbersAreHex = true;
    }
    return input;
}

std::string WithHexTargets(std::string_view text) {
    // The mnemonic, then the operands split at the commas outside parentheses.
    std::string out;
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        out += text[at++];
    }
    // The mnemonic goes to out directly and not through flush: "add" consists of hex digits and
    // would become "0xadd".
    while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '!') {
        out += text[at++];
    }
    std::string operand;
    int depth = 0;
    bool inMark = false;
    const auto flush = [&] {
        if (IsBareNumber(operand)) {
            // The prefix goes after the leading blanks, which keeps the columns: "\t6003f16 "
            // becomes "\t0x6003f16 ".
            const std::size_t first = operand.find_first_not_of(" \t");
            operand.insert(first, "0x");
        }
        out += operand;
        operand.clear();
    };
    for (; at < text.size(); ++at) {
        const char c = text[at];
        // Everything up to '>' is dropped, so commas and parentheses inside a symbol's name
        // neither split operands nor change depth.
        if (inMark) {
            inMark = c != '>';
            continue;
        }
        if (c == '<') {
            inMark = true;
            continue;
        }
        if (c == '!' && depth == 0) {
            break;  // a remark: objdump's value of a loaded word
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
        // A comma inside parentheses belongs to its operand: "@(4,r1),r0" has two operands, not
        // three.
        if (c == ',' && depth == 0) {
            flush();
            out += c;
            continue;
        }
        operand += c;
    }
    // No comma follows the last operand, so it is still waiting here; without operands this adds
    // nothing.
    flush();
    return out;
}
