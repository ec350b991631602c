// The hex text rules: ParseHex, FormatHex, IsHexKey and NormalizePcLow.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>

#include "field_rules.h"
#include "fuzz_check.h"
#include "hex_text.h"

namespace {

// What ParseHex must give, worked out another way: nothing for empty text, any other
// character than a hex digit, or more than eight digits after the leading zeros.
std::optional<std::uint32_t> ExpectedHex(std::string_view text) {
    // Empty text needs its own test, since a search for a wrong character finds none in it.
    if (text.empty() ||
        text.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t first = text.find_first_not_of('0');
    // Text of zeros alone has no first nonzero digit, and substr at npos would throw, so it is cut
    // to a single "0".
    const std::string_view digits = first == std::string_view::npos ? "0" : text.substr(first);
    // Counted after the leading zeros: "0000012345678" has eight digits and is read, "123456789"
    // has nine and is refused. Eight digits are 32 bits, so stoul below cannot overflow.
    if (digits.size() > 8) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16));
}

// The default is itself a fuzzed value, so a reader that falls back to some fixed number is
// caught. Values from 80000000 up come back negative: "FFFFFFFF" is -1.
void CheckParseHex(const std::string& text, std::int32_t defaultValue) {
    const std::optional<std::uint32_t> expected = ExpectedHex(text);
    FuzzCheck(ParseHex(text, defaultValue) ==
                  (expected ? static_cast<std::int32_t>(*expected) : defaultValue),
              "ParseHex reads hex digits only, at most 32 bits, else gives the default");
}

void CheckFormatHex(std::int32_t value, int minDigits) {
    const std::string text = FormatHex(value, minDigits);
    FuzzCheck(IsUpperHex(text), "FormatHex writes upper-case hex digits only");
    // Together with the next check, a padded text is exactly the minimum long: 1A with a minimum
    // of 4 is "001A", with a minimum of 1 it is "1A". A single "0" is allowed even when the
    // minimum is zero or negative.
    FuzzCheck(text.size() == 1 || text.front() != '0' || static_cast<int>(text.size()) <= minDigits,
              "FormatHex pads with zeros only up to the minimum");
    FuzzCheck(static_cast<int>(text.size()) >= minDigits, "FormatHex writes the minimum digits");
    // The default ~value differs from value in every bit, so a failed read cannot pass as the
    // right answer.
    FuzzCheck(ParseHex(text, ~value) == value, "ParseHex reads back what FormatHex wrote");
    // A 32-bit value needs at most eight digits, so only a larger minimum could ask for more than
    // the buffer holds.
    if (minDigits <= 8) {
        char buffer[8];
        const std::size_t length =
            FormatHexTo(buffer, static_cast<std::uint32_t>(value), minDigits);
        FuzzCheck(std::string_view(buffer, length) == text, "FormatHexTo writes as FormatHex");
    }
}

void CheckIsHexKey(char32_t key) {
    // The range test must come first because the cast to char drops the high bits: U+0141 would
    // turn into 41, the letter A.
    const bool digit = key < 0x80 && ExpectedHex(std::string(1, static_cast<char>(key)));
    FuzzCheck(IsHexKey(key) == (key == BackspaceKey || digit),
              "IsHexKey takes Backspace and the hex digits only");
}

void CheckNormalizePcLow(const std::string& text) {
    const std::string pc = NormalizePcLow(text);
    FuzzCheck(pc.size() == 5 && IsUpperHex(pc), "the PC low is five upper-case hex digits");
    // If the read failed, the default -1 would fail the evenness test below, as -1 % 2 is -1.
    const std::int32_t value = ParseHex(pc, -1);
    FuzzCheck(value % 2 == 0 && value <= 0xFFBFC, "the PC low is even and at most FFBFC");
    FuzzCheck(NormalizePcLow(pc) == pc, "a repaired PC low stays as it is");
    // Text that reads as a number above FFBFC enters neither branch; only the general checks above
    // apply to it.
    if (const std::optional<std::uint32_t> typed = ExpectedHex(text); !typed) {
        FuzzCheck(pc == "04000", "malformed PC low text gives 04000");
    } else if (*typed <= 0xFFBFC) {
        // Clearing the lowest bit rounds down: 12345 becomes 12344.
        FuzzCheck(static_cast<std::uint32_t>(value) == (*typed & ~1U),
                  "a PC low in range keeps its value, made even");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto value = input.ConsumeIntegral<std::int32_t>();
    const int minDigits = input.ConsumeIntegralInRange(-4, 16);
    const auto key = input.ConsumeIntegral<char32_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    CheckParseHex(text, value);
    CheckFormatHex(value, minDigits);
    CheckIsHexKey(key);
    // A random 32-bit key is seldom a hex digit, so the text's first byte is tried too. The
    // unsigned cast keeps bytes from 80 up from being sign-extended into huge keys.
    CheckIsHexKey(static_cast<unsigned char>(text.empty() ? 0 : text.front()));
    CheckNormalizePcLow(text);
    return 0;
}
