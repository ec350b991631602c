#include "line_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <vector>

#include "asm_line.h"
#include "asm_messages.h"
#include "hex_digits.h"
#include "instr_forms.h"
#include "plain_line.h"

namespace {

constexpr std::string_view kWordDirective = ".word";
constexpr std::int64_t kWordLow = -32768;
constexpr std::int64_t kWordHigh = 0xFFFF;

// "0x" and the value in hex, at least digits of them.
std::string Hex(std::uint32_t value, int digits) {
    char text[kMaxHexDigits];
    return std::string("0x").append(text, FormatHexTo(text, value, digits));
}

std::string Address(std::uint32_t value) {
    return Hex(value, kMaxHexDigits);
}

// The line's mnemonic key (see ParsedLine) with "bt/s" read as "bt.s": the two characters
// found and the slash changed inside the packed key, with no loop over characters (SWAR, SIMD
// within a register).
std::uint64_t MnemonicKeyOf(const ParsedLine& parsed) {
    constexpr std::uint64_t kSlashS = std::uint64_t{'/'} << 8 | 's';
    const std::uint64_t key = parsed.MnemonicKey;
    const std::size_t length = parsed.Mnemonic.size();
    if (key == 0 || length < 2) {
        return key;
    }
    const std::size_t lastShift = 8 * (8 - length);  // where the last character sits
    if ((key >> lastShift & 0xFFFF) != kSlashS) {
        return key;
    }
    return key ^ (std::uint64_t{'/' ^ '.'} << (lastShift + 8));
}

// The forms spelt with this mnemonic, in catalogue order.
std::span<const std::uint8_t> FormsNamed(std::uint64_t key) {
    const FormTable& table = InstrFormTable();
    for (std::size_t slot = MnemonicSlotOf(key); table.MnemonicSlots[slot].Count != 0;
         slot = (slot + 1) & (MnemonicSlotCount - 1)) {
        const MnemonicSlot& found = table.MnemonicSlots[slot];
        if (found.Key == key) {
            return std::span(table.ByMnemonic).subspan(found.First, found.Count);
        }
    }
    return {};
}

// The spellings with this mnemonic and these operand kinds.
std::span<const Spelling> SpellingsOf(std::uint64_t key, std::uint32_t signature) {
    const FormTable& table = InstrFormTable();
    for (std::size_t slot = SpellingSlotOf(key, signature); table.SpellingSlots[slot].Count != 0;
         slot = (slot + 1) & (SpellingSlotCount - 1)) {
        const SpellingSlot& found = table.SpellingSlots[slot];
        if (found.Key == key && found.Signature == signature) {
            return std::span(table.Spellings).subspan(found.First, found.Count);
        }
    }
    return {};
}

bool RegisterFits(const OperandPattern& pattern, AsmRegister reg) {
    return pattern.Field == RegisterField::Fixed ? reg == pattern.Fixed : reg <= AsmRegister::R15;
}

constexpr unsigned ShapeBit(OperandShape shape) {
    return 1U << static_cast<unsigned>(shape);
}

// The shapes whose operand names a register, and those among them that give nothing else.
constexpr unsigned kShapesWithRegister =
    ShapeBit(OperandShape::Register) | ShapeBit(OperandShape::Indirect) |
    ShapeBit(OperandShape::PostIncrement) | ShapeBit(OperandShape::PreDecrement) |
    ShapeBit(OperandShape::Displacement) | ShapeBit(OperandShape::Indexed) |
    ShapeBit(OperandShape::RegisterPlusPc);
constexpr unsigned kShapesOfRegisterAlone = kShapesWithRegister &
                                            ~ShapeBit(OperandShape::Displacement) &
                                            ~ShapeBit(OperandShape::RegisterPlusPc);

// Whether an operand written as the pattern's are fits it: its register, its index, its
// target. Worked out branch-free, by arithmetic rather than a branch on the shape: the shapes
// of a run of lines follow no pattern a branch predictor could learn, and each misprediction
// costs more than the arithmetic.
bool DetailsFit(const OperandPattern& pattern, const ParsedOperand& operand) {
    const bool registerFits = (ShapeBit(pattern.Shape) & kShapesWithRegister) == 0 ||
                              RegisterFits(pattern, operand.Register);
    // The index of @(r0,rn) is r0; a branch takes its target as a number, not as @(...).
    const bool indexFits =
        pattern.Shape != OperandShape::Indexed || operand.Index == AsmRegister::R0;
    const bool targetFits = pattern.Shape != OperandShape::BranchTarget || !operand.Absolute;
    return registerFits & indexFits & targetFits;
}

// Whether an operand is written the way the pattern's operands are, whatever its registers.
bool SameKind(const OperandPattern& pattern, const ParsedOperand& operand) {
    return KindOf(pattern.Shape) == operand.Kind;
}

bool ShapeFits(const OperandPattern& pattern, const ParsedOperand& operand) {
    return SameKind(pattern, operand) && DetailsFit(pattern, operand);
}

// What an operand of this pattern looks like, for a message.
std::string Describe(const OperandPattern& pattern) {
    std::string reg = "rn";
    if (pattern.Field == RegisterField::Fixed) {
        reg = pattern.Fixed <= AsmRegister::R15
                  ? std::string("r").append(std::to_string(static_cast<int>(pattern.Fixed)))
                  : std::string();
        for (const NamedRegister& named : NamedRegisters) {
            if (named.Register == pattern.Fixed) {
                reg = named.Name;
            }
        }
    }
    switch (pattern.Shape) {
        case OperandShape::Register:
            return pattern.Field == RegisterField::Fixed ? reg : "a register r0..r15";
        case OperandShape::Indirect:
            return "@" + reg;
        case OperandShape::PostIncrement:
            return "@" + reg + "+";
        case OperandShape::PreDecrement:
            return "@-" + reg;
        case OperandShape::Displacement:
            return "@(disp," + reg + ")";
        case OperandShape::Indexed:
            return "@(r0," + reg + ")";
        case OperandShape::PcRelative:
        case OperandShape::BranchTarget:
            return "a target address";
        case OperandShape::Immediate:
        case OperandShape::TrapVector:
            return "an immediate #imm";
        case OperandShape::RegisterPlusPc:
            return "rn + PC + 4";
    }
    return {};
}

void SetRegister(const OperandPattern& pattern, AsmRegister reg, FormFields& fields) {
    const int number = static_cast<int>(reg);
    fields.Rn = pattern.Field == RegisterField::N ? number : fields.Rn;
    fields.Rm = pattern.Field == RegisterField::M ? number : fields.Rm;
}

// For messages only: building it costs time a line that encodes should not pay.
std::string MnemonicOf(const InstrForm& form) {
    return std::string(form.Mnemonic());
}

// Steps are 1, 2 or 4 bytes: a shift, not a division, turns bytes into steps.
int StepShift(const OperandPattern& pattern) {
    return std::countr_zero(static_cast<unsigned>(pattern.Scale));
}

// The displacement from pc to an absolute target, in steps of the form; false, with the reason
// in error, when there is none.
bool TargetSteps(const InstrForm& form, const OperandPattern& pattern, const ParsedOperand& operand,
                 std::uint32_t pc, int& steps, std::string& error) {
    if (operand.Number < 0) {
        return Fail(error, "target " + Quote(operand.NumberText) + " is not an address");
    }
    const auto target = static_cast<std::uint32_t>(operand.Number);
    const std::uint32_t origin = PcOrigin(pattern, pc);
    const auto distance = static_cast<std::int32_t>(target - origin);
    if ((distance & (pattern.Scale - 1)) != 0) {
        return Fail(error, pattern.Scale == 2
                               ? std::string("target must be even")
                               : MnemonicOf(form) + " needs a target on a 4-byte boundary");
    }
    const auto [lowest, highest] = TargetStepsOf(form, pattern);
    steps = distance >> StepShift(pattern);
    if (steps < lowest || steps > highest) {
        const auto scale = static_cast<std::uint32_t>(pattern.Scale);
        return Fail(error, "target " + Address(target) + " is out of reach of " + MnemonicOf(form) +
                               " at " + Address(pc) + " (" +
                               Address(origin + static_cast<std::uint32_t>(lowest) * scale) + ".." +
                               Address(origin + static_cast<std::uint32_t>(highest) * scale) + ")");
    }
    return true;
}

// Fills the fields from an operand whose shape fits; false, with the reason in error, when its
// value does not.
bool FillFields(const InstrForm& form, const OperandPattern& pattern, const ParsedOperand& operand,
                std::uint32_t pc, FormFields& fields, std::string& error) {
    const int fieldMax = OperandFieldMax(form);
    switch (pattern.Shape) {
        case OperandShape::Register:
        case OperandShape::Indirect:
        case OperandShape::PostIncrement:
        case OperandShape::PreDecrement:
        case OperandShape::Indexed:
            SetRegister(pattern, operand.Register, fields);
            return true;
        case OperandShape::Displacement: {
            SetRegister(pattern, operand.Register, fields);
            const std::int64_t bytes = operand.Number;
            if ((bytes & (pattern.Scale - 1)) != 0) {
                return Fail(error, "displacement " + std::string(operand.NumberText) + " of " +
                                       MnemonicOf(form) + " must be a multiple of " +
                                       std::to_string(pattern.Scale));
            }
            if (bytes < 0 || bytes > BytesOf(pattern, fieldMax)) {
                return Fail(error, "displacement " + std::string(operand.NumberText) +
                                       " does not fit " + MnemonicOf(form) + " @(disp," +
                                       (pattern.Field == RegisterField::Fixed ? "gbr" : "rn") +
                                       ") (0.." + std::to_string(BytesOf(pattern, fieldMax)) + ")");
            }
            fields.Operand = static_cast<int>(bytes >> StepShift(pattern));
            return true;
        }
        case OperandShape::Immediate:
            if (operand.Number < ImmediateLowest || operand.Number > ImmediateHighest) {
                return Fail(error,
                            std::string(operand.Text) + " does not fit in 8 bits (-128..255)");
            }
            fields.Operand = static_cast<int>(operand.Number & 0xFF);
            return true;
        case OperandShape::TrapVector:
            // The command line gives the trap's offset in the vector table, 4 bytes a trap.
            if ((operand.Number & (pattern.Scale - 1)) != 0) {
                return Fail(error, std::string(operand.Text) + " must be a multiple of 4 (" +
                                       MnemonicOf(form) + "'s offset in the vector table)");
            }
            if (operand.Number < 0 || operand.Number > BytesOf(pattern, fieldMax)) {
                const auto highest = static_cast<std::uint32_t>(BytesOf(pattern, fieldMax));
                return Fail(error, std::string(operand.Text) + " does not fit " + MnemonicOf(form) +
                                       "'s vector table (0x000.." + Hex(highest, 3) + ")");
            }
            fields.Operand = static_cast<int>(operand.Number >> StepShift(pattern));
            return true;
        case OperandShape::PcRelative:
        case OperandShape::BranchTarget: {
            int steps = 0;
            if (!TargetSteps(form, pattern, operand, pc, steps, error)) {
                return false;
            }
            fields.Operand = steps & fieldMax;
            return true;
        }
        case OperandShape::RegisterPlusPc: {
            SetRegister(pattern, operand.Register, fields);
            const std::uint32_t base = PcOrigin(pattern, pc);
            if (operand.Number != std::int64_t{base}) {
                return Fail(error, MnemonicOf(form) + " at " + Address(pc) + " adds PC + 4 = " +
                                       Address(base) + ", not " + std::string(operand.NumberText));
            }
            return true;
        }
    }
    return true;
}

EncodedLine Refused(std::string message) {
    EncodedLine line;
    line.Message = std::move(message);
    return line;
}

EncodedLine Encoded(std::uint16_t code) {
    EncodedLine line;
    line.Status = EncodeStatus::Encoded;
    line.Code = code;
    return line;
}

EncodedLine EncodeWordDirective(const ParsedLine& parsed) {
    const ParsedOperand& operand = parsed.Operands[0];
    if (parsed.OperandCount != 1 || operand.Kind != OperandKind::Target || operand.Absolute) {
        return Refused(".word takes one number");
    }
    if (operand.Number < kWordLow || operand.Number > kWordHigh) {
        return Refused(Quote(operand.Text) + " does not fit in 16 bits (-32768..65535)");
    }
    return Encoded(static_cast<std::uint16_t>(operand.Number & 0xFFFF));
}

// Why no form of the mnemonic takes these operands: the operand count, or the first operand
// that fits none of the forms that take this many, with what would fit there (only the
// operands written the same way, when there are such: "must be r0", not every register).
std::string NoFormTakes(std::span<const std::uint8_t> candidates, const ParsedLine& parsed) {
    const auto& forms = InstrFormTable().Forms;
    const std::string mnemonic(forms[candidates.front()].Mnemonic());
    std::vector<int> counts;
    int furthest = -1;
    std::vector<std::string> expected;
    std::vector<std::string> expectedOfKind;
    const auto addOnce = [](std::vector<std::string>& list, std::string description) {
        if (std::find(list.begin(), list.end(), description) == list.end()) {
            list.push_back(std::move(description));
        }
    };
    for (const std::uint8_t index : candidates) {
        const InstrForm& form = forms[index];
        for (const bool gnu : {true, false}) {
            const int count = gnu ? form.GnuOperandCount : form.CaptionOperandCount;
            const auto& patterns = gnu ? form.GnuOperands : form.CaptionOperands;
            counts.push_back(count);
            if (count != parsed.OperandCount) {
                continue;
            }
            int at = 0;
            while (at < count && ShapeFits(patterns[static_cast<std::size_t>(at)],
                                           parsed.Operands[static_cast<std::size_t>(at)])) {
                ++at;
            }
            if (at > furthest) {
                furthest = at;
                expected.clear();
                expectedOfKind.clear();
            }
            if (at == furthest) {
                const OperandPattern& pattern = patterns[static_cast<std::size_t>(at)];
                addOnce(expected, Describe(pattern));
                if (SameKind(pattern, parsed.Operands[static_cast<std::size_t>(at)])) {
                    addOnce(expectedOfKind, Describe(pattern));
                }
            }
        }
    }
    if (furthest < 0) {
        std::sort(counts.begin(), counts.end());
        counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
        if (counts.size() == 1 && counts.front() == 0) {
            return mnemonic + " takes no operands";
        }
        std::string takes;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            takes += (i == 0 ? "" : " or ") + std::to_string(counts[i]);
        }
        return mnemonic + " takes " + takes + (takes == "1" ? " operand" : " operands") + ", not " +
               std::to_string(parsed.OperandCount);
    }
    if (!expectedOfKind.empty()) {
        expected = std::move(expectedOfKind);
    }
    std::string message =
        "operand " + std::to_string(furthest + 1) + " of " + mnemonic + " must be ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        message += (i == 0 ? "" : " or ") + expected[i];
    }
    return message + ", not " + Quote(parsed.Operands[static_cast<std::size_t>(furthest)].Text);
}

}  // namespace

namespace {

// Case-insensitive equality of two texts of the same length.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The message with each part of the line it quotes in the line's own spelling: the reader
// quotes the operands as it compares them, in lower case.
std::string AsTyped(std::string message, std::string_view line) {
    constexpr std::size_t kLongestLineSearched = 4096;  // quotes are cut shorter than this
    if (line.size() > kLongestLineSearched) {
        return message;
    }
    for (std::size_t open = message.find('\''); open != std::string::npos;) {
        const std::size_t close = message.find('\'', open + 1);
        if (close == std::string::npos) {
            break;
        }
        const std::size_t length = close - open - 1;
        bool replaced = false;
        for (std::size_t at = 0; length > 0 && at + length <= line.size(); ++at) {
            if (SameIgnoringCase(line.substr(at, length),
                                 std::string_view(message).substr(open + 1, length))) {
                message.replace(open + 1, length, line.substr(at, length));
                replaced = true;
                break;
            }
        }
        open = replaced ? message.find('\'', close + 1) : close;
    }
    return message;
}

// Why a line whose first word is no mnemonic is refused: a label says what it is.
std::string UnknownInstruction(std::string_view mnemonic) {
    if (mnemonic.find(':') != std::string_view::npos) {
        return Quote(mnemonic.substr(0, mnemonic.find(':') + 1)) +
               " is a label, which is not read: give the instruction alone, and the label's "
               "address where a line names it";
    }
    return "unknown instruction " + Quote(mnemonic);
}

// Whether the line holds a ';' before any remark: GNU as reads it as the end of a statement.
bool HasStatementSeparator(std::string_view line) {
    return line.substr(0, line.find('!')).find(';') != std::string_view::npos;
}

// A refused line, its message told in the line's own terms.
EncodedLine RefusedLine(std::string message, std::string_view text) {
    EncodedLine line = Refused(std::move(message));
    line.Message = HasStatementSeparator(text)
                       ? "';' parts two statements, as GNU as reads it: give one "
                         "instruction per line, and '!' before a remark"
                       : AsTyped(std::move(line.Message), text);
    return line;
}

}  // namespace

// Each refusal goes through RefusedLine: one function from the line to its code, with no
// wrapper around it to look at the result.
EncodedLine EncodeLineInFull(std::string_view text, std::uint32_t pc) {
    ParsedLine parsed;
    std::string error;
    if (!ParseAsmLine(text, parsed, error)) {
        // The mnemonic first: an unknown one makes whatever follows it no operands.
        if (!parsed.Mnemonic.empty() && FormsNamed(MnemonicKeyOf(parsed)).empty() &&
            parsed.MnemonicKey != PackMnemonic(kWordDirective)) {
            return RefusedLine(UnknownInstruction(parsed.Mnemonic), text);
        }
        return RefusedLine(std::move(error), text);
    }
    if (parsed.Empty) {
        EncodedLine line;
        line.Status = EncodeStatus::Empty;
        return line;
    }
    const std::uint64_t key = MnemonicKeyOf(parsed);

    // The mnemonic and the operands' kinds name the form (or, rarely, a few that differ in a
    // fixed register); the caption's spelling and GNU's are both among them.
    const FormTable& table = InstrFormTable();
    const auto& operands = parsed.Operands;
    const std::uint32_t signature = KindSignature(
        parsed.OperandCount, parsed.OperandCount > 0 ? operands[0].Kind : OperandKind::None,
        parsed.OperandCount > 1 ? operands[1].Kind : OperandKind::None);
    for (const Spelling& spelling : SpellingsOf(key, signature)) {
        const InstrForm& form = table.Forms[spelling.Form];
        const int count = spelling.Gnu ? form.GnuOperandCount : form.CaptionOperandCount;
        const auto& patterns = spelling.Gnu ? form.GnuOperands : form.CaptionOperands;
        bool fits = true;
        for (int i = 0; i < count && fits; ++i) {
            // The signature has matched the operands' kinds.
            fits = DetailsFit(patterns[static_cast<std::size_t>(i)],
                              operands[static_cast<std::size_t>(i)]);
        }
        if (!fits) {
            continue;
        }
        FormFields fields;
        for (int i = 0; i < count; ++i) {
            const OperandPattern& pattern = patterns[static_cast<std::size_t>(i)];
            const ParsedOperand& operand = operands[static_cast<std::size_t>(i)];
            if ((ShapeBit(pattern.Shape) & kShapesOfRegisterAlone) != 0) {
                SetRegister(pattern, operand.Register, fields);  // nothing to check
            } else if (!FillFields(form, pattern, operand, pc, fields, error)) {
                return RefusedLine(std::move(error), text);
            }
        }
        return Encoded(WordOf(form, fields));
    }

    const std::span<const std::uint8_t> candidates = FormsNamed(key);
    if (!candidates.empty()) {
        return RefusedLine(NoFormTakes(candidates, parsed), text);
    }
    if (key == PackMnemonic(kWordDirective)) {
        EncodedLine line = EncodeWordDirective(parsed);
        return line.Status == EncodeStatus::Refused ? RefusedLine(std::move(line.Message), text)
                                                    : line;
    }
    return RefusedLine(UnknownInstruction(parsed.Mnemonic), text);
}

// Most lines are written as GNU's tools write them, and the quick reader encodes them; any
// other line, and one that does not encode, is read again in full, which gives every message.
EncodedLine EncodeLine(std::string_view text, std::uint32_t pc) {
    if (std::uint16_t code = 0; EncodePlainLine(text, pc, code)) {
        return Encoded(code);
    }
    return EncodeLineInFull(text, pc);
}
