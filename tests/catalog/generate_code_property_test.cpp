// Properties that hold for every catalogue entry and any field text, good or bad: random
// texts from a fixed seed, so a failure can be replayed.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>

#include "code_generator.h"
#include "field_rules.h"
#include "instr_catalog.h"

namespace {

constexpr int kRoundsPerEntry = 200;
constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";
constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";

bool IsUpperHex(std::string_view text) {
    return !text.empty() && text.find_first_not_of(kUpperHexDigits) == std::string_view::npos;
}

// A field text as a failure message shows it: bytes outside printable ASCII escaped, and a
// long text cut after its first 40 characters.
std::string Shown(std::string_view text) {
    constexpr std::size_t kShownChars = 40;
    std::string shown = "\"";
    for (const char c : text.substr(0, kShownChars)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            static constexpr std::string_view kDigits = "0123456789ABCDEF";
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 0xF];
        }
    }
    shown += "\"";
    if (text.size() > kShownChars) {
        shown += "... (" + std::to_string(text.size()) + " characters)";
    }
    return shown;
}

class TextSource {
public:
    explicit TextSource(unsigned seed) : rng_(seed) {}

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::string HexDigits(int count, std::string_view digits = kHexDigits) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text +=
                digits[static_cast<std::size_t>(Between(0, static_cast<int>(digits.size()) - 1))];
        }
        return text;
    }

    // A text of the kinds a field may hold: typical values, and the malformed texts that
    // pasting, a broken caller or a future change might bring.
    std::string Text() {
        static constexpr std::array<std::string_view, 6> kNonAscii = {
            "\u2013", "\u00E9", "\uFF10", "\uFF11\uFF12", "\U0001F600", "\u00A0"};
        switch (Between(0, 9)) {
            case 0:
                return "";
            case 1:  // typical: one to three upper-case digits
                return HexDigits(Between(1, 3), kUpperHexDigits);
            case 2:  // lower and mixed case, up to eight digits
                return HexDigits(Between(1, 8));
            case 3: {  // random bytes, NUL and high bytes included
                std::string text;
                for (int i = Between(1, 12); i > 0; --i) {
                    text += static_cast<char>(Between(0, 255));
                }
                return text;
            }
            case 4: {  // digits with blanks and signs around or between them
                static constexpr std::string_view kNoise = " +-\t";
                std::string text = HexDigits(Between(0, 4));
                text.insert(static_cast<std::size_t>(Between(0, static_cast<int>(text.size()))), 1,
                            kNoise[static_cast<std::size_t>(Between(0, 3))]);
                return text;
            }
            case 5: {  // very long: up to thousands of digits
                const std::string chunk = HexDigits(8);
                std::string text;
                for (int i = Between(2, 500); i > 0; --i) {
                    text += chunk;
                }
                return text;
            }
            case 6:  // long runs of leading zeros before a small value
                return std::string(static_cast<std::size_t>(Between(3, 300)), '0') +
                       HexDigits(Between(1, 3));
            case 7:  // non-ASCII UTF-8 next to digits
                return HexDigits(Between(0, 2)) +
                       std::string(kNonAscii[static_cast<std::size_t>(Between(0, 5))]) +
                       HexDigits(Between(0, 2));
            case 8:  // prefixes other notations use
                return std::string(Between(0, 1) == 0 ? "0x" : "$") + HexDigits(Between(1, 3));
            default:  // eight digits, often with the top bit set
                return HexDigits(8);
        }
    }

private:
    std::mt19937 rng_;
};

// What is wrong with one generation, or an empty text when nothing is. The properties:
// - Code is four upper-case hex digits;
// - OperandText is upper-case hex without leading zeros, no wider than the template's field,
//   and it is exactly the value the code carries in that field;
// - the command line never keeps the remark marker;
// - generating again from OperandText gives the same three texts (the field shows the value
//   the code holds, so pressing "Generate code" twice changes nothing).
std::string Violation(std::string_view codeTemplate, const TGenRequest& request,
                      const TGenResult& result) {
    if (result.Code.size() != 4 || !IsUpperHex(result.Code)) {
        return "code " + result.Code;
    }
    const std::string& operand = result.OperandText;
    const std::size_t widest = 5 - codeTemplate.size();  // digits the operand field holds
    if (!IsUpperHex(operand) || (operand.size() > 1 && operand.front() == '0') ||
        operand.size() > widest) {
        return "operand text " + operand;
    }
    if (const std::size_t field = codeTemplate.find_first_of("#@*");
        field != std::string_view::npos &&
        std::stoul(result.Code.substr(field), nullptr, 16) != std::stoul(operand, nullptr, 16)) {
        return "code " + result.Code + " does not hold operand " + operand;
    }
    if (result.CommandLine.find('*') != std::string::npos) {
        return "command line " + result.CommandLine;
    }
    TGenRequest again = request;
    again.OperandText = operand;
    const TGenResult second = GenerateCode(again);
    if (second.Code != result.Code || second.CommandLine != result.CommandLine ||
        second.OperandText != operand) {
        return "generating again from " + operand + " gives " + second.Code + " \"" +
               second.CommandLine + "\" " + second.OperandText;
    }
    return {};
}

TEST(GenerateCodeProperty, AnyInputGivesWellFormedCodeAndStableOperand) {
    TextSource source(20240611U);
    const TInstrCatalog& catalog = InstrCatalog();
    int entries = 0;
    for (std::size_t g = 0; g < catalog.Groups.size(); ++g) {
        for (std::size_t p = 0; p < catalog.Groups[g].Pages.size(); ++p) {
            const auto& page = catalog.Groups[g].Pages[p];
            for (std::size_t e = 0; e < page.Entries.size(); ++e, ++entries) {
                for (int round = 0; round < kRoundsPerEntry; ++round) {
                    TGenRequest request;
                    request.Group = static_cast<int>(g);
                    request.Page = static_cast<int>(p);
                    request.Entry = static_cast<int>(e);
                    request.RnIndex = source.Between(-2, 17);
                    request.RmIndex = source.Between(-2, 17);
                    request.OperandText = source.Text();
                    request.PcLowText = source.Text();
                    if (source.Between(0, 3) == 0) {
                        request.PcHighText = source.Text();
                    }
                    const TGenResult result = GenerateCode(request);
                    ASSERT_EQ(Violation(page.Entries[e].CodeTemplate, request, result), "")
                        << "\"" << page.Entries[e].Caption << "\" operand "
                        << Shown(request.OperandText) << " PC " << Shown(request.PcHighText) << " "
                        << Shown(request.PcLowText) << " Rn " << request.RnIndex << " Rm "
                        << request.RmIndex;
                }
            }
        }
    }
    EXPECT_EQ(entries, 142);
}

// Whatever the PC low field holds when the focus leaves it, it then holds five upper-case
// digits of an even address no higher than FFBFC, and leaving it again changes nothing.
TEST(NormalizePcLowProperty, AnyTextGivesFiveDigitsOfAnEvenAddressInRange) {
    TextSource source(7U);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = source.Text();
        const std::string normal = NormalizePcLow(text);
        const bool wellFormed = normal.size() == 5 && IsUpperHex(normal) &&
                                std::stoul(normal, nullptr, 16) % 2 == 0 &&
                                std::stoul(normal, nullptr, 16) <= 0xFFBFC;
        ASSERT_TRUE(wellFormed) << Shown(text) << " gives " << normal;
        ASSERT_EQ(NormalizePcLow(normal), normal) << Shown(text);
    }
}

}  // namespace
