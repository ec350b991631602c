/*
 * Turns one 16-bit code into disassembly text without allocating: the code is looked up in the
 * form table, its fields are extracted, and the mnemonic and operands are appended in turn to the
 * caller's buffer. A small writer holds the position in that buffer and checks no bounds, so the
 * maximum length declared in the header is the contract that callers must meet. Register names
 * come from a table built at compile time. The address matters only to operands that name a
 * target; a code with no form becomes a .word line.
 */
#include "gnu_code_text.h"

#include <array>
#include <cstring>
#include <string_view>

#include "hex_digits.h"
#include "instr_forms.h"

namespace {

// Appends to a caller's buffer; the buffer is large enough for the longest text.
class TextWriter {
public:
    explicit TextWriter(char* buffer) : start_(buffer), at_(buffer) {}

    void Put(char c) { *at_++ = c; }
    // Copies exactly the characters given, with no terminating zero; the next write starts
    // directly after them.
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }

    // Copies all of chars and keeps the first length of them: one fixed-size copy.
    template <std::size_t N>
    void PutFixed(const std::array<char, N>& chars, std::size_t length) {
        // All N characters land in the buffer even when length is smaller, so N places must be
        // free here. The surplus is overwritten by the next write or lies beyond the reported
        // length.
        std::memcpy(at_, chars.data(), N);
        at_ += length;
    }

    void Decimal(int value) { at_ += FormatDecimalTo(at_, value); }

    // "0x" and lower-case hex without leading zeros, as objdump writes addresses.
    void Address(std::uint32_t value) { Hex(value, 0); }

    // Padded to four digits, so 0x2A is written 0x002a.
    void Word(std::uint16_t value) { Hex(value, 4); }

    std::size_t Length() const { return static_cast<std::size_t>(at_ - start_); }

private:
    // "0x" and lower-case hex, at least minDigits digits. FormatHexTo may fill eight places,
    // which the buffer always has after "0x".
    void Hex(std::uint32_t value, int minDigits) {
        Put("0x");
        at_ += FormatHexTo(at_, value, minDigits, HexLetters::Lower);
    }

    char* start_;
    char* at_;
};

// Every register's name, by AsmRegister: written with one fixed-size copy.
struct RegisterName {
    std::array<char, 4> chars{};
    std::size_t length = 0;
};

// Indexed by the numeric value of AsmRegister. The table has a slot for None too, so that value is
// still a valid index; a register that gets no name keeps length 0 and writes nothing.
constexpr auto kRegisterNames = [] {
    std::array<RegisterName, static_cast<std::size_t>(AsmRegister::None) + 1> names{};
    for (std::size_t r = 0; r <= static_cast<std::size_t>(AsmRegister::R15); ++r) {
        // For r = 12 this gives 'r', '1', '2' and length 3; for r = 7 it gives 'r', '7' and length
        // 2, the zeros being padding that is never counted.
        names[r].chars = {'r', static_cast<char>(r < 10 ? '0' + r : '1'),
                          static_cast<char>(r < 10 ? 0 : '0' + r - 10), 0};
        names[r].length = r < 10 ? 2 : 3;
    }
    // Because the table is constexpr, a name longer than the four characters of chars would stop
    // the build instead of writing past the array.
    for (const NamedRegister& named : NamedRegisters) {
        RegisterName& name = names[static_cast<std::size_t>(named.Register)];
        for (std::size_t i = 0; i < named.Name.size(); ++i) {
            name.chars[i] = named.Name[i];
        }
        name.length = named.Name.size();
    }
    return names;
}();

void WriteRegister(TextWriter& out, const OperandPattern& pattern, const FormFields& fields) {
    // A field number from the code serves directly as a table index, which relies on R0 to R15
    // being the AsmRegister values 0 to 15. A pattern with neither field names its one fixed
    // register.
    const int number = pattern.Field == RegisterField::N   ? fields.Rn
                       : pattern.Field == RegisterField::M ? fields.Rm
                                                           : static_cast<int>(pattern.Fixed);
    const RegisterName& name = kRegisterNames[static_cast<std::size_t>(number)];
    out.PutFixed(name.chars, name.length);
}

void WriteOperand(TextWriter& out, const InstrForm& form, const OperandPattern& pattern,
                  const FormFields& fields, std::uint32_t pc) {
    switch (pattern.Shape) {
        case OperandShape::Register:
        // Only the register is written for RegisterPlusPc; the PC it is added to does not appear
        // in GNU's text.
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
            // The code's field is converted to bytes first: a long-word displacement field of 15
            // is written as 60.
            out.Decimal(BytesOf(pattern, fields.Operand));
            out.Put(',');
            WriteRegister(out, pattern, fields);
            out.Put(')');
            break;
        case OperandShape::Indexed:
            out.Put("@(r0,");
            WriteRegister(out, pattern, fields);
            out.Put(')');
            break;
        case OperandShape::PcRelative:
        case OperandShape::BranchTarget:
            // The target is worked out from pc, so the same code gives different text at different
            // addresses.
            out.Address(TargetOf(form, pattern, fields.Operand, pc));
            break;
        case OperandShape::Immediate:
        case OperandShape::TrapVector:
            out.Put('#');
            out.Decimal(ImmediateOf(form, pattern, fields.Operand));
            break;
    }
}

}  // namespace

std::size_t WriteGnuCodeText(char* buffer, std::uint16_t word, std::uint32_t pc) {
    TextWriter out(buffer);
    const InstrForm* form = InstrFormOfCode(word);
    if (form == nullptr) {
        out.Put(".word ");
        out.Word(word);
        return out.Length();
    }
    const FormFields fields = FieldsOf(*form, word);

    out.PutFixed(form->MnemonicChars, form->MnemonicLength);
    for (int i = 0; i < form->GnuOperandCount; ++i) {
        // The blank is put only before a first operand, so a form without operands ends right
        // after its mnemonic.
        out.Put(i == 0 ? ' ' : ',');
        WriteOperand(out, *form, form->GnuOperands[static_cast<std::size_t>(i)], fields, pc);
    }
    return out.Length();
}

std::string GnuCodeText(std::uint16_t word, std::uint32_t pc) {
    // The string copies just the returned length, so surplus characters from the fixed-size copies
    // never reach it.
    std::array<char, GnuCodeTextMaxLength> buffer{};
    return {buffer.data(), WriteGnuCodeText(buffer.data(), word, pc)};
}

bool GnuCodeTextDependsOnPc(std::uint16_t word) {
    const InstrForm* form = InstrFormOfCode(word);
    // A word without a form is written as .word and its value, which is the same at every address.
    return form != nullptr && form->CountsFromPc;
}
