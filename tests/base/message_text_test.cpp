#include <gtest/gtest.h>

#include <string>

#include "message_text.h"

namespace {

TEST(QuoteText, CutsLongTextAndShowsWhatATerminalWouldObey) {
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"mvo", "'mvo'"},
        {".Lstack_top", "'.Lstack_top'"},
        {"caf\xC3\xA9 \xE2\x80\x93", "'caf\xC3\xA9 \xE2\x80\x93'"},  // valid UTF-8 stays
        {"\x1B[2J", "'\\x1b[2J'"},
        {std::string("a\0b", 3), "'a\\x00b'"},
        {"\x7F\r\t", "'\\x7f\\x0d\\x09'"},
        {"\xC2\x9B", "'\\xc2\\x9b'"},           // a C1 control: the terminal's escape
        {"\xFF\xFE", "'\\xff\\xfe'"},           // no UTF-8 at all
        {"\xC0\xAF", "'\\xc0\\xaf'"},           // overlong
        {"\xED\xA0\x80", "'\\xed\\xa0\\x80'"},  // a surrogate
        {"\xE2\x80", "'\\xe2\\x80'"},           // cut off
        {std::string(60, 'x'), "'" + std::string(60, 'x') + "'"},
        {std::string(1000000, 'x'),
         "'" + std::string(44, 'x') + "..." + std::string(16, 'x') + "'"},
        // A cut never splits a character.
        {std::string(43, 'x') + "\xC3\xA9" + std::string(100, 'y'),
         "'" + std::string(43, 'x') + "..." + std::string(16, 'y') + "'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteText(c.text), c.quoted) << c.quoted;
    }
}

}  // namespace
