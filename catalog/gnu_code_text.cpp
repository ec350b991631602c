/*
 * Turns a 16-bit SH-2 word at a given PC into one line of text in GNU's spelling. The word is
 * looked up as a form, its register and operand fields are cut out, and the form's GNU operand
 * list is written piece by piece into the caller's buffer. A word without a form becomes a .word
 * line instead. The PC matters only for operands that name an address, so a caller can ask whether
 * a word's text changes with it.
 */
#include "gnu_code_text.h"

#include <array>
#include <cstring>
#include <string_view>

#include "instr_forms.h"

namespace {

// Appends to a caller's buffer; the buffer is large enough for the longest text.
class TextWriter {
public:
    explicit TextWriter(char* buffer) : start_(buffer), at_(buffer) {}

    void Put(char c) { *at_++ = c; }
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }

    // Copies all of chars and keeps the first length of them: one fixed-size copy.
    template <std::size_t N>
    void PutFixed(const std::array<char, N>& chars, std::size_t length) {
        // The bytes past length are spill that the next write overwrites. The buffer therefore
        // needs N free bytes here, even when the text that counts is shorter: "rts" keeps three
        // but writes eight.
        std::memcpy(at_, chars.data(), N);
        at_ += length;
    }

    void Decimal(int value) {
        if (value < 0) {
            Put('-');
            value = -value;
        }
        std::array<char, 12> reversed{};
        std::size_t length = 0;
        // The lowest digit comes first, hence the reversed buffer; testing after the first digit
        // lets 0 give "0".
        do {
            reversed[length++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (length > 0) {
            Put(reversed[--length]);
        }
    }

    // "0x" and lower-case hex without leading zeros, as objdump writes addresses.
    void Address(std::uint32_t value) {
        Put("0x");
        int shift = 28;
        // Stopping at shift 0 keeps one digit for zero, giving "0x0"; 0x06004000 starts at shift
        // 24 and gives "0x6004000".
        while (shift > 0 && (value >> shift) == 0) {
            shift -= 4;
        }
        for (; shift >= 0; shift -= 4) {
            Put(kHexDigits[(value >> shift) & 0xF]);
        }
    }

    void Word(std::uint16_t value) {
        Put("0x");
        for (int shift = 12; shift >= 0; shift -= 4) {
            Put(kHexDigits[(value >> shift) & 0xF]);
        }
    }

    std::size_t Length() const { return static_cast<std::size_t>(at_ - start_); }

private:
    static constexpr std::string_view kHexDigits = "0123456789abcdef";
    char* start_;
    char* at_;
};

struct WordFields {
    int rn = 0;
    int rm = 0;
    int operand = 0;
};

// Every register's name, by AsmRegister: written with one fixed-size copy.
struct RegisterName {
    std::array<char, 4> chars{};
    std::size_t length = 0;
};

// Built at compile time and indexed by the register's number. None keeps length 0, so it would
// write nothing.
constexpr auto kRegisterNames = [] {
    std::array<RegisterName, static_cast<std::size_t>(AsmRegister::None) + 1> names{};
    for (std::size_t r = 0; r <= static_cast<std::size_t>(AsmRegister::R15); ++r) {
        // r15 gives '1' and then '0' + 15 - 10, which is '5'; r9 leaves the third character 0 and
        // has length 2.
        names[r].chars = {'r', static_cast<char>(r < 10 ? '0' + r : '1'),
                          static_cast<char>(r < 10 ? 0 : '0' + r - 10), 0};
        names[r].length = r < 10 ? 2 : 3;
    }
    for (const NamedRegister& named : NamedRegisters) {
        RegisterName& name = names[static_cast<std::size_t>(named.Register)];
        for (std::size_t i = 0; i < named.Name.size(); ++i) {
            name.chars[i] = named.Name[i];
        }
        name.length = named.Name.size();
    }
    return names;
}();

void WriteRegister(TextWriter& out, const OperandPattern& pattern, const WordFields& fields) {
    const int number = pattern.Field == RegisterField::N   ? fields.rn
                       : pattern.Field == RegisterField::M ? fields.rm
                                                           : static_cast<int>(pattern.Fixed);
    const RegisterName& name = kRegisterNames[static_cast<std::size_t>(number)];
    out.PutFixed(name.chars, name.length);
}

// Flipping the sign bit and subtracting its weight maps the upper half of the range to negatives:
// with 12 bits, 0xFFE becomes 0x7FE - 0x800 = -2. The width must be at least 1.
int SignExtend(int value, int bits) {
    const int sign = 1 << (bits - 1);
    return (value ^ sign) - sign;
}

void WriteOperand(TextWriter& out, const OperandPattern& pattern, const WordFields& fields,
                  int operandBits, std::uint32_t pc) {
    switch (pattern.Shape) {
        case OperandShape::Register:
        case OperandShape::RegisterPlusPc:
            WriteRegister(out, pattern, fields);
            break;
        case OperandShape::Indirect:
            out.Put('@');
            WriteRegister(out, pattern, fields);
            break;
        case OperandShape::PostIncrement:
            out.Put('@');
            WriteRegister(out, pattern, fields);
            out.Put('+');
            break;
        case OperandShape::PreDecrement:
            out.Put("@-");
            WriteRegister(out, pattern, fields);
            break;
        case OperandShape::Displacement:
            out.Put("@(");
            // The text gives bytes, the field gives steps: field 15 with scale 4 is written as 60.
            out.Decimal(fields.operand * pattern.Scale);
            out.Put(',');
            WriteRegister(out, pattern, fields);
            out.Put(')');
            break;
        case OperandShape::Indexed:
            out.Put("@(r0,");
            WriteRegister(out, pattern, fields);
            out.Put(')');
            break;
        case OperandShape::PcRelative: {
            // The longword forms count from the PC with its two low bits cleared.
            const std::uint32_t base = pattern.Scale == 4 ? pc & ~std::uint32_t{3} : pc;
            // With pc 0x06004002, scale 4 and field 1, the base is 0x06004000 and the address
            // 0x06004008.
            out.Address(base + 4 + static_cast<std::uint32_t>(fields.operand) * pattern.Scale);
            break;
        }
        case OperandShape::BranchTarget: {
            const int steps = SignExtend(fields.operand, operandBits);
            // The cast makes a backward branch wrap in unsigned arithmetic: field 0xFFE is -2
            // steps, or -4 bytes, so the target is pc itself.
            out.Address(pc + 4 + static_cast<std::uint32_t>(steps * pattern.Scale));
            break;
        }
        case OperandShape::Immediate:
        case OperandShape::TrapVector:
            out.Put('#');
            // Field 0xFF is written as -1 where the processor sign-extends it, and as 255
            // otherwise.
            out.Decimal(pattern.Signed ? SignExtend(fields.operand, operandBits) : fields.operand);
            break;
    }
}

}  // namespace

// Returns the length and adds no terminator; bytes after that length may hold spill from the
// fixed-size copies.
std::size_t WriteGnuCodeText(char* buffer, std::uint16_t word, std::uint32_t pc) {
    TextWriter out(buffer);
    const InstrForm* form = InstrFormOfCode(word);
    if (form == nullptr) {
        out.Put(".word ");
        out.Word(word);
        return out.Length();
    }
    WordFields fields;
    fields.rn = form->RnShift < 0 ? 0 : (word >> form->RnShift) & 0xF;
    fields.rm = form->RmShift < 0 ? 0 : (word >> form->RmShift) & 0xF;
    // A form without an operand field has 0 bits, which makes the mask, and so the operand, 0.
    fields.operand = word & ((1 << form->OperandBits) - 1);

    out.PutFixed(form->MnemonicChars, form->MnemonicLength);
    for (int i = 0; i < form->GnuOperandCount; ++i) {
        out.Put(i == 0 ? ' ' : ',');
        WriteOperand(out, form->GnuOperands[static_cast<std::size_t>(i)], fields, form->OperandBits,
                     pc);
    }
    return out.Length();
}

std::string GnuCodeText(std::uint16_t word, std::uint32_t pc) {
    std::array<char, GnuCodeTextMaxLength> buffer{};
    return {buffer.data(), WriteGnuCodeText(buffer.data(), word, pc)};
}

bool GnuCodeTextDependsOnPc(std::uint16_t word) {
    const InstrForm* form = InstrFormOfCode(word);
    // A .word line shows only the word itself, so it does not depend on the PC. Neither do BRAF
    // and BSRF, whose GNU text names just the register.
    return form != nullptr && form->CountsFromPc;
}
