/*
 * Checks ParseSettingInt() with a table of texts, each with the number it must give or the fact
 * that it must be refused. A number may have leading blanks, then one sign, then a $ or 0x prefix
 * for hexadecimal, then digits up to the very end. The value has to fit a signed 32-bit integer.
 */
#include <QTest>

#include <cstdint>
#include <string_view>

#include "setting_text.h"

// The rule that turns a stored setting's text into a number.
class SettingTextTest : public QObject {
    Q_OBJECT

private slots:
    void parsesWholeNumbersOnly_data();
    void parsesWholeNumbersOnly();
};

void SettingTextTest::parsesWholeNumbersOnly_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");

    const auto number = [](const char* name, const QByteArray& text, int value) {
        QTest::newRow(name) << text << true << value;
    };
    // The 0 only fills the column; the test does not compare it for refused texts.
    const auto rejected = [](const char* name, const QByteArray& text) {
        QTest::newRow(name) << text << false << 0;
    };

    number("decimal", "3", 3);
    number("zero", "0", 0);
    number("leading zeros", "007", 7);
    // The limit is on the value and not on the count of digits.
    number("more leading zeros than fit", "0000000000000000000012", 12);
    number("leading blank", " 2", 2);
    number("several leading blanks", "   2", 2);
    number("plus sign", "+7", 7);
    number("minus sign", "-3", -3);
    number("minus zero", "-0", 0);
    // 1 * 16 + 15 = 31.
    number("dollar hex upper case", "$1F", 31);
    number("dollar hex lower case", "$1f", 31);
    number("0x hex", "0x1f", 31);
    number("0X hex", "0X1F", 31);
    number("mixed case hex digits", "0xaBc", 0xABC);
    number("blank then hex", " $10", 16);
    number("minus before dollar", "-$10", -16);
    number("minus before 0x", "-0x10", -16);
    number("plus before 0x", "+0x10", 16);
    number("largest", "2147483647", 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
    // applied only afterwards.
    number("smallest", "-2147483648", -2147483647 - 1);
    number("largest hex", "$7FFFFFFF", 0x7FFFFFFF);
    // Hexadecimal 80000000 is 2147483648, which fits only with the minus sign; without it the same
    // digits are refused below.
    number("smallest hex", "-$80000000", -2147483647 - 1);
    number("hex with leading zeros", "0x000000001", 1);

    rejected("empty", "");
    rejected("blanks only", "   ");
    rejected("letters", "abc");
    // Blanks are accepted in front of the number only.
    rejected("trailing blank", "2 ");
    rejected("blank between digits", "1 2");
    rejected("blank after sign", "- 3");
    rejected("leading tab", "\t2");
    rejected("sign alone", "-");
    rejected("plus alone", "+");
    rejected("two signs", "--3");
    rejected("sign after dollar", "$-1");
    rejected("sign after 0x", "0x-1");
    rejected("dollar alone", "$");
    rejected("0x alone", "0x");
    rejected("x without 0", "x1F");
    rejected("two prefixes", "$0x1");
    rejected("hex digit without prefix", "1F");
    rejected("non-hex digit after prefix", "$1G");
    rejected("blank after prefix", "$ 1");
    rejected("decimal point", "1.5");
    rejected("exponent", "1e3");
    rejected("one above largest", "2147483648");
    rejected("one below smallest", "-2147483649");
    rejected("far too many digits", "99999999999999999999");
    rejected("hex above largest", "$80000000");
    // The bits must not be taken as a negative number: this is 4294967295 and not -1.
    rejected("hex all ones", "0xFFFFFFFF");
    // The length is given because the text would otherwise end at the NUL and be the valid "1".
    // The octal escape takes three digits, so the bytes are 1, NUL and 2.
    rejected("digit after NUL", QByteArray("1\0002", 3));
    // The three UTF-8 bytes of U+FF12: a digit in Unicode, but not an ASCII one.
    rejected("fullwidth digit", "\xEF\xBC\x92");
}

void SettingTextTest::parsesWholeNumbersOnly() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, expected);

    // The view carries the length, so that bytes after a NUL reach the parser.
    const std::optional<std::int32_t> parsed =
        ParseSettingInt(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, expected);
    }
}

QTEST_APPLESS_MAIN(SettingTextTest)
#include "setting_text_test.moc"
