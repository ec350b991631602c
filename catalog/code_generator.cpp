#include "code_generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "hex_text.h"
#include "instr_catalog.h"
#include "instr_forms.h"

namespace {

// What a caption's placeholder is filled in with. All arithmetic is done on 32-bit patterns so
// that any PC text, however odd, wraps instead of overflowing.
enum class CaptionValue {
    Rn,
    Rm,
    Number,  // of the form's one operand that gives a number (see NumberOperandOf)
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
    {"disp x 2, PC ", "0x", CaptionValue::Number, 8, ""},
    {"disp x 2, PC", "0x", CaptionValue::Number, 8, ""},
    {"disp x 4, PC", "0x", CaptionValue::Number, 8, ""},
    {"+ PC", "+ 0x", CaptionValue::Number, 8, ""},
    {"label", "0x", CaptionValue::Number, 8, ""},
    {"disp,", "0x", CaptionValue::Number, 3, ","},
    {"disp x 2,", "0x", CaptionValue::Number, 3, ","},
    {"disp x 4,", "0x", CaptionValue::Number, 3, ","},
    {"#imm x 4", "#0x", CaptionValue::Number, 3, ""},
    {"#imm", "#0x", CaptionValue::Number, 2, ""},
};

constexpr char kRemarkMarker = '*';

// Largest operand a form takes: its operand field's largest value, and one hex digit for a form
// without a field (the code ignores it).
std::uint32_t OperandLimit(const InstrForm& form) {
    return static_cast<std::uint32_t>(std::max(OperandFieldMax(form), 0xF));
}

// The number the command line writes for an operand: a target's or the PC's address, a
// displacement in bytes, a trap's offset in the vector table, an immediate's field as typed.
std::uint32_t CommandLineNumber(const InstrForm& form, const OperandPattern& pattern, int field,
                                std::uint32_t pc) {
    switch (pattern.Shape) {
        case OperandShape::PcRelative:
        case OperandShape::BranchTarget:
            return TargetOf(form, pattern, field, pc);
        case OperandShape::RegisterPlusPc:
            return PcOrigin(pattern, pc);
        case OperandShape::Displacement:
        case OperandShape::TrapVector:
        case OperandShape::Immediate:
        case OperandShape::Register:
        case OperandShape::Indirect:
        case OperandShape::PostIncrement:
        case OperandShape::PreDecrement:
        case OperandShape::Indexed:
            break;
    }
    return static_cast<std::uint32_t>(BytesOf(pattern, field));
}

int RegisterIndex(int index) {
    return std::clamp(index, 0, 15);
}

}  // namespace

TGenResult GenerateCode(const TGenRequest& request) {
    TGenResult result;
    const std::uint32_t typed = static_cast<std::uint32_t>(ParseHex(request.OperandText, 0));

    const InstrForm* form = InstrFormAt(request.Group, request.Page, request.Entry);
    if (form == nullptr) {
        result.Code = FillerTemplate;
        result.OperandText = FormatHex(static_cast<std::int32_t>(typed), 0);
        return result;
    }

    std::string pcText;
    pcText.reserve(request.PcHighText.size() + request.PcLowText.size());
    pcText.append(request.PcHighText).append(request.PcLowText);
    const std::uint32_t pc = static_cast<std::uint32_t>(ParseHex(pcText, 0));

    // Clamp the operand to the width of the form's field. Values typed as eight digits with
    // the top bit set count as too large, not as negative.
    const auto value = static_cast<int>(std::min(typed, OperandLimit(*form)));
    FormFields fields;
    fields.Rn = RegisterIndex(request.RnIndex);
    fields.Rm = RegisterIndex(request.RmIndex);
    fields.Operand = value & OperandFieldMax(*form);

    result.OperandText = FormatHex(value, 0);
    char digits[kMaxHexDigits];
    result.Code.assign(digits, FormatHexTo(digits, WordOf(*form, fields), 4));

    std::array<std::uint32_t, static_cast<std::size_t>(CaptionValue::Count)> values{};
    values[static_cast<std::size_t>(CaptionValue::Rn)] = static_cast<std::uint32_t>(fields.Rn);
    values[static_cast<std::size_t>(CaptionValue::Rm)] = static_cast<std::uint32_t>(fields.Rm);
    if (const OperandPattern* number = NumberOperandOf(*form)) {
        values[static_cast<std::size_t>(CaptionValue::Number)] =
            CommandLineNumber(*form, *number, value, pc);
    }

    std::string& line = result.CommandLine;
    line.reserve(form->Caption.size() + 16);
    line.assign(form->Caption);
    for (const CaptionStep& step : kCaptionSteps) {
        const std::size_t at = line.find(step.pattern);
        if (at == std::string::npos) {
            continue;
        }
        std::array<char, 24> replacement{};
        std::size_t length = step.prefix.copy(replacement.data(), step.prefix.size());
        const std::uint32_t v = values[static_cast<std::size_t>(step.value)];
        length += step.hexDigits == 0
                      ? FormatDecimalTo(replacement.data() + length, static_cast<std::int32_t>(v))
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
