#include "code_generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "hex_text.h"
#include "instr_catalog.h"

namespace {

// The numbers a caption can ask for. All arithmetic is done on 32-bit patterns so that any
// PC text, however odd, wraps instead of overflowing.
enum class CaptionValue {
    Rn,
    Rm,
    LongBranchTarget,  // signed 12-bit displacement x 2 + PC + 4
    WordPcTarget,      // displacement x 2 + PC + 4
    LongwordPcTarget,  // displacement x 4 + (PC & ~3) + 4
    PcPlus4,
    ShortBranchTarget,  // signed 8-bit displacement x 2 + PC + 4
    Operand,
    OperandX2,
    OperandX4,
    Count
};

struct CaptionStep {
    std::string_view pattern;
    std::string_view prefix;
    CaptionValue value;
    int hexDigits;  // 0: written in decimal
    std::string_view suffix;
};

// Applied in this order, each to the first occurrence of its pattern only. The order matters:
// "disp x 2, PC " (with its blank) is the signed 12-bit branch form and must be tried before
// "disp x 2, PC", and the PC-relative patterns before the shorter "disp x 2," they contain.
constexpr CaptionStep kCaptionSteps[] = {
    {"Rn", "R", CaptionValue::Rn, 0, ""},
    {"Rm", "R", CaptionValue::Rm, 0, ""},
    {"disp x 2, PC ", "0x", CaptionValue::LongBranchTarget, 8, ""},
    {"disp x 2, PC", "0x", CaptionValue::WordPcTarget, 8, ""},
    {"disp x 4, PC", "0x", CaptionValue::LongwordPcTarget, 8, ""},
    {"+ PC", "+ 0x", CaptionValue::PcPlus4, 8, ""},
    {"label", "0x", CaptionValue::ShortBranchTarget, 8, ""},
    {"disp,", "0x", CaptionValue::Operand, 3, ","},
    {"disp x 2,", "0x", CaptionValue::OperandX2, 3, ","},
    {"disp x 4,", "0x", CaptionValue::OperandX4, 3, ","},
    {"#imm x 4", "#0x", CaptionValue::OperandX4, 3, ""},
    {"#imm", "#0x", CaptionValue::Operand, 2, ""},
};

constexpr char kRemarkMarker = '*';

// Largest operand a template of each length takes: four characters carry a 4-bit field (or
// none), three an 8-bit field, two a 12-bit branch displacement.
std::uint32_t OperandLimit(std::size_t templateLength) {
    if (templateLength > 3) {
        return 0xF;
    }
    if (templateLength > 2) {
        return 0xFF;
    }
    return 0xFFF;
}

std::size_t WriteDecimal(char* buffer, std::uint32_t value) {
    std::array<char, 10> reversed{};
    std::size_t length = 0;
    do {
        reversed[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::reverse_copy(reversed.begin(), reversed.begin() + static_cast<std::ptrdiff_t>(length),
                      buffer);
    return length;
}

std::string FillCodeTemplate(std::string_view codeTemplate, std::uint32_t rn, std::uint32_t rm,
                             std::uint32_t operand) {
    std::string code;
    char digits[8];
    for (const char c : codeTemplate) {
        switch (c) {
            case 'n':
                code.append(digits, FormatHexTo(digits, rn, 0));
                break;
            case 'm':
                code.append(digits, FormatHexTo(digits, rm, 0));
                break;
            case '*':
                code.append(digits, FormatHexTo(digits, operand, 3));
                break;
            case '@':
                code.append(digits, FormatHexTo(digits, operand, 2));
                break;
            case '#':
                code.append(digits, FormatHexTo(digits, operand, 0));
                break;
            default:
                code.push_back(c);
        }
    }
    return code;
}

std::uint32_t RegisterIndex(int index) {
    return static_cast<std::uint32_t>(std::clamp(index, 0, 15));
}

}  // namespace

TGenResult GenerateCode(const TGenRequest& request) {
    TGenResult result;
    const std::uint32_t typed = static_cast<std::uint32_t>(ParseHex(request.OperandText, 0));

    const TInstrEntry* entry = InstrEntryAt(request.Group, request.Page, request.Entry);
    if (entry == nullptr) {
        result.Code = FillerTemplate;
        result.OperandText = FormatHex(static_cast<std::int32_t>(typed), 0);
        return result;
    }

    std::string pcText;
    pcText.reserve(request.PcHighText.size() + request.PcLowText.size());
    pcText.append(request.PcHighText).append(request.PcLowText);
    const std::uint32_t pc = static_cast<std::uint32_t>(ParseHex(pcText, 0));

    // Clamp the operand to the width of the template's field. Values typed as eight digits
    // with the top bit set count as too large, not as negative.
    const std::string_view codeTemplate = entry->CodeTemplate;
    const std::uint32_t value = std::min(typed, OperandLimit(codeTemplate.size()));
    const std::uint32_t longDisp = value > 0x7FF ? value - 0x1000 : value;
    const std::uint32_t shortDisp = (value & 0xFF) >= 0x80 ? (value & 0xFF) - 0x100 : value & 0xFF;
    const std::uint32_t rn = RegisterIndex(request.RnIndex);
    const std::uint32_t rm = RegisterIndex(request.RmIndex);

    result.OperandText = FormatHex(static_cast<std::int32_t>(value), 0);
    result.Code = FillCodeTemplate(codeTemplate, rn, rm, value);

    std::array<std::uint32_t, static_cast<std::size_t>(CaptionValue::Count)> values{};
    const auto set = [&values](CaptionValue which, std::uint32_t v) {
        values[static_cast<std::size_t>(which)] = v;
    };
    set(CaptionValue::Rn, rn);
    set(CaptionValue::Rm, rm);
    set(CaptionValue::LongBranchTarget, longDisp * 2 + pc + 4);
    set(CaptionValue::WordPcTarget, value * 2 + pc + 4);
    set(CaptionValue::LongwordPcTarget, value * 4 + (pc & ~std::uint32_t{3}) + 4);
    set(CaptionValue::PcPlus4, pc + 4);
    set(CaptionValue::ShortBranchTarget, shortDisp * 2 + pc + 4);
    set(CaptionValue::Operand, value);
    set(CaptionValue::OperandX2, value * 2);
    set(CaptionValue::OperandX4, value * 4);

    std::string& line = result.CommandLine;
    line.reserve(entry->Caption.size() + 16);
    line.assign(entry->Caption);
    for (const CaptionStep& step : kCaptionSteps) {
        const std::size_t at = line.find(step.pattern);
        if (at == std::string::npos) {
            continue;
        }
        std::array<char, 24> replacement{};
        std::size_t length = step.prefix.copy(replacement.data(), step.prefix.size());
        const std::uint32_t v = values[static_cast<std::size_t>(step.value)];
        length += step.hexDigits == 0 ? WriteDecimal(replacement.data() + length, v)
                                      : FormatHexTo(replacement.data() + length, v, step.hexDigits);
        length += step.suffix.copy(replacement.data() + length, step.suffix.size());
        line.replace(at, step.pattern.size(), replacement.data(), length);
    }

    // The remark marker points the reader to the page's remark; it is no part of the command.
    if (const std::size_t marker = line.find(kRemarkMarker); marker != std::string::npos) {
        line.erase(marker);
    }
    return result;
}
