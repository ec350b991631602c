#include "number_text.h"

#include "blank_chars.h"
#include "hex_digits.h"
#include "message_text.h"

namespace {

constexpr int kOctal = 8;
constexpr int kDecimal = 10;
constexpr int kHex = 16;
constexpr std::size_t kCodeDigits = 4;

// The digits in the base, checked against limit before each step so that nothing wraps. The
// base is a constant, so that no step divides.
template <int Base>
NumberReading ReadDigitsIn(std::string_view digits, std::uint64_t limit) {
    // Starts out as NotANumber, so the early returns for empty text and a bad digit need set
    // nothing.
    NumberReading reading;
    if (digits.empty()) {
        return reading;
    }
    constexpr auto kRadix = static_cast<std::uint64_t>(Base);
    const std::uint64_t largestBeforeStep = limit / kRadix;
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (const char c : digits) {
        const int digit = DigitValue(c, Base);
        if (digit < 0) {
            return reading;
        }
        const auto d = static_cast<std::uint64_t>(digit);
        // The first test keeps value * kRadix from overflowing; the last covers a limit below the
        // digit, where limit - d wraps. With limit 65535, "65536" reaches 6553 and then fails
        // because 65530 > 65529.
        if (value > largestBeforeStep || value * kRadix > limit - d || d > limit) {
            tooLarge = true;  // still read on: a later character may make it no number at all
            continue;
        }
        value = value * kRadix + d;
    }
    reading.Fault = tooLarge ? NumberFault::TooLarge : NumberFault::None;
    reading.Value = tooLarge ? 0 : value;
    return reading;
}

NumberReading ReadDigits(std::string_view digits, int base, std::uint64_t limit) {
    switch (base) {
        case kOctal:
            return ReadDigitsIn<kOctal>(digits, limit);
        case kHex:
            return ReadDigitsIn<kHex>(digits, limit);
        default:
            return ReadDigitsIn<kDecimal>(digits, limit);
    }
}

// The text's digits and base once its radix mark is taken off.
int TakeRadixMark(std::string_view& digits) {
    // The size tests demand at least one character besides the mark, so a bare "0x", "$" or "h"
    // stays whole and is refused as decimal. One mark at most comes off: "0x1Fh" keeps its h,
    // which is then no hex digit.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        return kHex;
    }
    if (digits.size() > 1 && digits[0] == '$') {
        digits.remove_prefix(1);
        return kHex;
    }
    if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        digits.remove_suffix(1);
        return kHex;
    }
    return kDecimal;
}

}  // namespace

NumberReading ReadNumber(std::string_view text, std::uint64_t limit) {
    // Most numbers are a few decimal digits, checked against the limit once.
    if (const auto value = ReadShortDecimal(text)) {
        return *value <= limit ? NumberReading{*value, NumberFault::None}
                               : NumberReading{0, NumberFault::TooLarge};
    }
    std::string_view digits = text;
    const int base = TakeRadixMark(digits);
    NumberReading reading = ReadDigits(digits, base, limit);
    // "010" is 10 in decimal but 8 in octal, and "08" has no octal reading, so both become
    // LeadingZero; "07" is 7 either way. Text that is no number keeps that fault.
    if (base == kDecimal && reading.Fault != NumberFault::NotANumber && digits.size() > 1 &&
        digits[0] == '0') {
        // Read without the caller's limit, so that the comparison depends on the value alone.
        const NumberReading octal = ReadDigits(digits, kOctal, UINT64_MAX);
        // A decimal too large for the limit is also reported as LeadingZero when it starts with 0.
        if (octal.Fault != NumberFault::None || octal.Value != reading.Value ||
            reading.Fault != NumberFault::None) {
            reading.Fault = NumberFault::LeadingZero;
        }
    }
    return reading;
}

std::string NumberFaultMessage(std::string_view text, NumberFault fault,
                               std::string_view limitText) {
    const std::string quoted = QuoteText(text);
    switch (fault) {
        case NumberFault::None:
        case NumberFault::NotANumber:
            break;
        case NumberFault::TooLarge:
            return quoted + " does not fit in " + std::string(limitText);
        case NumberFault::LeadingZero: {
            // The text is read whole, as LeadingZero is given only to text without a radix mark.
            const NumberReading octal = ReadDigits(text, kOctal, UINT64_MAX);
            const std::string asOctal =
                octal.Fault == NumberFault::None
                    ? "octal " + std::to_string(octal.Value) + " as GNU as reads it"
                    : "no number to GNU as, which reads a leading 0 as octal";
            std::string_view decimal = text;
            // Stops at one character, so text made of zeros would still show a digit.
            while (decimal.size() > 1 && decimal.front() == '0') {
                decimal.remove_prefix(1);
            }
            return quoted + " is ambiguous: " + asOctal + ", or decimal " + std::string(decimal) +
                   "; write it without the leading 0, or in hex after 0x";
        }
    }
    return quoted + " is not a number";
}

std::optional<std::uint16_t> ReadCodeWord(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    TakeRadixMark(text);
    if (text.size() > kCodeDigits) {
        return std::nullopt;
    }
    const NumberReading reading = ReadDigits(text, kHex, 0xFFFF);
    if (reading.Fault != NumberFault::None) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(reading.Value);
}
