/*
 * Checks IsHexKey and NormalizePcLow against literal input: two loops feed single character codes
 * that must be taken or refused, and a table of before and after texts runs through the
 * normalizer, one test per row.
 */
#include <gtest/gtest.h>

#include <string>

#include "field_rules.h"

namespace {

TEST(IsHexKey, AcceptsBackspaceAndHexDigitsOnly) {
    // The loop also visits the literal's closing NUL, which has to be skipped because the list
    // below expects 0 to be refused.
    for (const char32_t c : U"0123456789ABCDEFabcdef\b") {
        if (c != 0) {
            EXPECT_TRUE(IsHexKey(c)) << static_cast<int>(c);
        }
    }
    // Paste, copy, cut, undo, Ctrl+Backspace, Enter, Escape, and ordinary non-hex characters.
    for (const char32_t c : std::initializer_list<char32_t>{
             22,  3,   24,  26,  127, 13,  27,  9,   0,   ' ',    '-',
             '+', 'g', 'G', 'x', '$', '/', ':', '@', '`', 0x2013, 0xFF10}) {
        // '/', ':', '@', '`', 'G' and 'g' lie right beside the accepted ranges, so a bound that is
        // off by one fails here.
        EXPECT_FALSE(IsHexKey(c)) << static_cast<int>(c);
    }
}

struct PcLowCase {
    const char* name;
    const char* before;
    const char* after;
};

void PrintTo(const PcLowCase& c, std::ostream* os) {
    *os << c.name;
}

class NormalizePcLowTable : public testing::TestWithParam<PcLowCase> {};

TEST_P(NormalizePcLowTable, GivesFiveDigitsOfAnEvenAddressInRange) {
    // Two outcomes are easy to confuse: a number past the top is lowered to FFBFC, as FFC00 is,
    // while unreadable text or nine digits fall back to 04000.
    EXPECT_EQ(NormalizePcLow(GetParam().before), GetParam().after);
}

// clang-format off
const PcLowCase kPcLowCases[] = {
    {"Default",            "04000",  "04000"},
    {"OddFiveDigits",      "04001",  "04000"},
    {"OddFiveDigitsAgain", "04003",  "04002"},
    {"OddFourDigits",      "4001",   "04000"},
    {"OddOneDigit",        "3",      "00002"},
    {"FourDigitsPadded",   "0400",   "00400"},
    {"LowerCase",          "abc",    "00ABC"},
    {"OddEndsInFive",      "12345",  "12344"},
    {"Highest",            "FFBFC",  "FFBFC"},
    {"AboveHighestOdd",    "FFBFD",  "FFBFC"},
    {"AboveHighest",       "FFC00",  "FFBFC"},
    {"AllF",               "FFFFF",  "FFBFC"},
    {"Empty",              "",       "04000"},
    {"Pasted",             "zz",     "04000"},
    {"PastedWithBlank",    " 4000",  "04000"},
    {"EightDigitsTopBit",  "FFFFFFFF", "FFBFC"},
    {"WiderThan32Bits",    "123456789", "04000"},
    {"Zero",               "0",      "00000"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, NormalizePcLowTable, testing::ValuesIn(kPcLowCases),
                         [](const testing::TestParamInfo<PcLowCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
