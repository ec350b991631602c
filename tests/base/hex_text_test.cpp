/*
 * Pins down the conversions between 32-bit integers and their hex or decimal text. Negative
 * numbers count as their two's complement bit pattern in hex, in both directions, while the
 * decimal writer uses a minus sign. Parsing takes bare digits or falls back to the caller's
 * default, and the functions ending in "To" write into a buffer that the caller provides.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "hex_text.h"

namespace {

TEST(ParseHex, ReadsDigitsOrGivesTheDefault) {
    // No row spells -5 in digits, so a result of -5 shows that the text was refused and not read
    // as some number.
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"0", 0},
        {"7ff", 0x7FF},
        {"7FF", 0x7FF},
        {"aBc", 0xABC},
        {"06004000", 0x06004000},
        {"000000000000FFFFFFFF", -1},  // leading zeros don't count toward 32 bits
        {"80000000", INT32_MIN},
        {"100000000", -5},  // needs 33 bits: the default
        {"", -5},
        {" 1", -5},
        {"1 ", -5},
        {"-1", -5},
        {"$10", -5},
        {"0x10", -5},
        {"g", -5},
        {"\xe2\x80\x93", -5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHex(c.text, -5), c.expected) << '"' << c.text << '"';
    }
}

TEST(FormatHex, WritesUpperCaseDigitsPaddedNeverCut) {
    EXPECT_EQ(FormatHex(0, 0), "0");
    EXPECT_EQ(FormatHex(0, 3), "000");
    EXPECT_EQ(FormatHex(0xAB, 0), "AB");
    EXPECT_EQ(FormatHex(0xAB, 2), "AB");
    // The width is a minimum: three digits asked into two stay three, and -2048 below fills all
    // eight as FFFFF800 although three were asked.
    EXPECT_EQ(FormatHex(0x3FC, 2), "3FC");
    EXPECT_EQ(FormatHex(0x6004000, 8), "06004000");
    EXPECT_EQ(FormatHex(0x4000, 5), "04000");
    EXPECT_EQ(FormatHex(-1, 0), "FFFFFFFF");
    EXPECT_EQ(FormatHex(-2048, 3), "FFFFF800");
    EXPECT_EQ(FormatHex(0x1F, 12), "00000000001F");
}

TEST(FormatHex, RoundTripsThroughParseHex) {
    // The default 12345 is not in the list, so a refused text can't pass for a round trip.
    for (const std::int32_t v : {0, 1, 15, 16, 255, 0x7FF, 0x1000, INT32_MAX, INT32_MIN, -1}) {
        EXPECT_EQ(ParseHex(FormatHex(v, 0), 12345), v);
    }
}

TEST(FormatDecimalTo, WritesTheSignAndEveryDigit) {
    const struct {
        std::int32_t value;
        std::string_view expected;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {-4, "-4"},
        {1020, "1020"},
        {-128, "-128"},
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        // The longest case, -2147483648, needs 11 characters. The view ends where the call's
        // result says, so no closing null is needed.
        char buffer[kMaxDecimalChars];
        EXPECT_EQ(std::string_view(buffer, FormatDecimalTo(buffer, c.value)), c.expected);
    }
}

TEST(FormatHexTo, WritesLowerCaseWhenAsked) {
    char buffer[kMaxHexDigits];
    EXPECT_EQ(std::string_view(buffer, FormatHexTo(buffer, 0x6004ABC, 0, HexLetters::Lower)),
              "6004abc");
    EXPECT_EQ(std::string_view(buffer, FormatHexTo(buffer, 0xAB, 4, HexLetters::Lower)), "00ab");
    EXPECT_EQ(std::string_view(buffer, FormatHexTo(buffer, 0xAB, 4)), "00AB");
}

}  // namespace
