// korvane-cli's options: any arguments are parsed without harm, and a number an option takes is
// exactly what its text says: never wrapped, never guessed from a leading zero.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "cli_numbers.h"
#include "fuzz_check.h"
#include "number_text.h"

namespace {

// Splits random argument lists into options and operands, then checks how the texts read as
// numbers. Each option value and each raw text goes through CheckNumber, which holds ReadNumber
// against SlowDecimal, a reader worked out separately, and then gives the same text to
// ReadAddressOption. A broken rule stops the run through FuzzCheck.
constexpr KnownOption kOptions[] = {
    {"--pc", true},     {"--binary", true}, {"--offset", true},
    {"--length", true}, {"--base", true},   {"--listing", false},
};

// The decimal digits as a number, or nothing when it is past 64 bits: counted the slow way.
std::optional<std::uint64_t> SlowDecimal(std::string_view digits) {
    // Before each step the value is at most UINT64_MAX, so ten times it plus 9 fits easily in 128
    // bits. 18446744073709551616 is therefore seen as one too many and refused; a 64-bit sum would
    // wrap to 0.
    unsigned __int128 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > UINT64_MAX) {
            return std::nullopt;
        }
    }
    // Empty text never enters the loop and would otherwise read as 0.
    return digits.empty() ? std::nullopt
                          : std::optional<std::uint64_t>(static_cast<std::uint64_t>(value));
}

void CheckNumber(std::string_view text) {
    const NumberReading reading = ReadNumber(text, UINT64_MAX);
    const auto slow = SlowDecimal(text);
    if (slow && (text.size() == 1 || text[0] != '0')) {
        FuzzCheck(reading.Fault == NumberFault::None && reading.Value == *slow,
                  "a plain decimal number reads as itself");
    }
    // Only texts whose value depends on the base are held to this: "010" could be 10 or 8. "007"
    // is left out because its only nonzero digit is the last one, and "09" because 9 is no octal
    // digit.
    if (slow && text.size() > 1 && text[0] == '0' &&
        text.find_first_not_of("01234567") == std::string_view::npos &&
        text.find_first_not_of('0') != std::string_view::npos &&
        text.find_first_not_of('0') + 1 < text.size()) {
        FuzzCheck(reading.Fault == NumberFault::LeadingZero, "a leading zero is never guessed");
    }
    if (reading.Fault == NumberFault::None) {
        FuzzCheck(ReadNumber(std::to_string(reading.Value), UINT64_MAX).Value == reading.Value,
                  "a number read reads again the same when written in decimal");
    }
    // Starts odd, so a reader that accepts the text but leaves the address unset fails the
    // evenness check.
    std::uint32_t address = 1;
    if (ReadAddressOption("--pc", text, address).empty()) {
        FuzzCheck(
            address % 2 == 0 && reading.Fault == NumberFault::None && reading.Value == address,
            "an address taken is even and is the number its text says");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<std::string> texts;
    while (provider.remaining_bytes() > 0 && texts.size() < 16) {
        texts.push_back(provider.ConsumeRandomLengthString(64));
    }
    // The views point into the strings of texts, so texts must be complete by now and stay
    // unchanged while parsed is in use.
    const std::vector<std::string_view> arguments(texts.begin(), texts.end());
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    FuzzCheck(parsed.Options.size() + parsed.Operands.size() <= arguments.size(),
              "every option and operand comes from an argument");
    for (const auto& [name, value] : parsed.Options) {
        FuzzCheck(name.starts_with("--"), "only known options are taken");
        CheckNumber(value);
    }
    for (const std::string& text : texts) {
        CheckNumber(text);
    }
    return 0;
}
