/*
 * Fixes what counts as a number in typed text and which fault is reported when several apply.
 * ReadNumber takes decimal, or hex with a prefix or suffix mark, up to a limit that is itself
 * allowed. NumberFaultMessage turns its fault into a sentence for the user, and ReadCodeWord reads
 * instruction words by a separate grammar in which bare digits are hex.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "number_text.h"

namespace {

TEST(ReadNumber, ReadsEveryFormAndNeverGuessesALeadingZero) {
    // The rows also fix the order of faults. A stray character wins over size, as in the twenty
    // nines followed by z, and an ambiguous leading zero wins over size too. 0x10000000000000004
    // would wrap to 4 in 64 bits, so overflow has to be caught while reading and not by comparing
    // the final value with the limit.
    const struct {
        const char* text;
        std::uint64_t limit;
        NumberFault fault;
        std::uint64_t value;
    } cases[] = {
        {"0", 255, NumberFault::None, 0},
        {"42", 255, NumberFault::None, 42},
        {"0x1F", 255, NumberFault::None, 0x1F},
        {"0X1f", 255, NumberFault::None, 0x1F},
        {"$1F", 255, NumberFault::None, 0x1F},
        {"1Fh", 255, NumberFault::None, 0x1F},
        {"0FFH", 255, NumberFault::None, 0xFF},  // a radix mark: the 0 is no octal sign
        {"00", 255, NumberFault::None, 0},       // octal and decimal agree
        {"07", 255, NumberFault::None, 7},
        {"010", 255, NumberFault::LeadingZero, 0},
        {"09", 255, NumberFault::LeadingZero, 0},
        {"06004000", 0xFFFFFFFF, NumberFault::LeadingZero, 0},
        {"0999", 255, NumberFault::LeadingZero, 0},  // too large, but ambiguous first
        {"256", 255, NumberFault::TooLarge, 0},
        {"0x100", 255, NumberFault::TooLarge, 0},
        {"18446744073709551615", UINT64_MAX, NumberFault::None, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, NumberFault::TooLarge, 0},
        {"0x10000000000000004", UINT64_MAX, NumberFault::TooLarge, 0},
        {"", 255, NumberFault::NotANumber, 0},
        {"0x", 255, NumberFault::NotANumber, 0},
        {"$", 255, NumberFault::NotANumber, 0},
        {"h", 255, NumberFault::NotANumber, 0},
        {"-1", 255, NumberFault::NotANumber, 0},
        {"1 2", 255, NumberFault::NotANumber, 0},
        {"99999999999999999999z", UINT64_MAX, NumberFault::NotANumber, 0},
    };
    for (const auto& c : cases) {
        const NumberReading reading = ReadNumber(c.text, c.limit);
        EXPECT_EQ(reading.Fault, c.fault) << '"' << c.text << '"';
        // The value is compared only for a successful reading; callers must look at Fault first.
        if (c.fault == NumberFault::None) {
            EXPECT_EQ(reading.Value, c.value) << '"' << c.text << '"';
        }
    }
}

// 010 is 8 in octal and 10 in decimal, so both are shown; 09 has no octal reading, so the text
// says that instead. The range text in the third argument appears in the message for a number that
// is too large.
TEST(NumberFaultMessage, ShowsBothReadingsOfALeadingZero) {
    EXPECT_EQ(NumberFaultMessage("010", NumberFault::LeadingZero, "8 bits"),
              "'010' is ambiguous: octal 8 as GNU as reads it, or decimal 10; write it without "
              "the leading 0, or in hex after 0x");
    EXPECT_EQ(NumberFaultMessage("09", NumberFault::LeadingZero, "8 bits"),
              "'09' is ambiguous: no number to GNU as, which reads a leading 0 as octal, or "
              "decimal 9; write it without the leading 0, or in hex after 0x");
    EXPECT_EQ(NumberFaultMessage("300", NumberFault::TooLarge, "8 bits"),
              "'300' does not fit in 8 bits");
}

// The code grammar that decode and the window's Find dialog share.
TEST(ReadCodeWord, TakesOneToFourHexDigitsWithAnyRadixMark) {
    // Digits are counted, not the value: 0009 is 9, but 00009 is refused for its fifth digit.
    // Blanks may surround the word but not split it.
    const struct {
        const char* text;
        // Empty for refused text, which keeps a refusal apart from the valid code 0.
        std::optional<std::uint16_t> code;
    } cases[] = {
        {"8D80", 0x8D80},    {"8d80", 0x8D80},        {"0x8D80", 0x8D80},      {"$8D80", 0x8D80},
        {"8D80h", 0x8D80},   {" 9\t", 0x9},           {"0009", 0x9},           {"FFFF", 0xFFFF},
        {"", std::nullopt},  {"10000", std::nullopt}, {"00009", std::nullopt}, {"0x", std::nullopt},
        {"$", std::nullopt}, {"8D 80", std::nullopt}, {"nop", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadCodeWord(c.text), c.code) << '"' << c.text << '"';
    }
}

}  // namespace
