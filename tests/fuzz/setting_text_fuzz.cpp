// The rule that turns a stored setting's text into a number.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "setting_text.h"

namespace {

// What the rule must give, worked out another way with the standard library's number reader.
std::optional<std::int32_t> Expected(std::string_view text) {
    // When the text is all blanks the search gives npos, and min turns that into the full length,
    // leaving empty text. Only the space counts as a blank, not the tab.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    const bool negative = text.starts_with('-');
    // The sign stands before the prefix, so "-$10" is -16.
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        text.remove_prefix(1);
        base = 16;
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars takes a sign of its own; the rule takes only the one before the prefix.
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // from_chars stops quietly at the first character it cannot use, so "12x" reads as 12 with the
    // end short of the text. The end is compared as well as the error, which covers magnitudes
    // past 64 bits.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // 2147483648 itself is let through because it is valid with a minus sign.
    if (magnitude > (std::uint64_t{1} << 31)) {
        return std::nullopt;
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // Refuses 2147483648 without a minus sign. The lower limit needs no test, as the magnitude
    // check already stops at -2147483648.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The whole input is the text, NUL bytes included, since the length is passed along.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> value = ParseSettingInt(text);

    FuzzCheck(value == Expected(text), "the rule reads exactly whole 32-bit numbers");
    FuzzCheck(ParseSettingInt(" " + text) == value, "leading blanks do not count");
    // The added NUL and "1" make sure there is something to ignore: "12" is stored as 12, NUL, 1
    // and must read as 12, not 121. If the fuzzed text has a NUL of its own, the first one counts.
    FuzzCheck(ParseStoredSettingInt(text + '\0' + "1") ==
                  ParseSettingInt(std::string_view(text).substr(0, text.find('\0'))),
              "a stored text counts up to its first NUL");
    if (value) {
        // Any accepted spelling must agree with its decimal one: "$10" gives 16, and "16" must
        // give 16 again.
        FuzzCheck(ParseSettingInt(std::to_string(*value)) == value,
                  "a number reads back from its decimal text");
        FuzzCheck(!ParseSettingInt(text + " "), "nothing may follow the digits");
    }
    return 0;
}
