// The encoder against GNU's assembler for SH (sh-elf-as, package binutils-sh-elf): every form
// that does not count from the PC, with its register fields at both ends and its operand at
// the edges of its field, is assembled by both, and the codes must agree. (The assembler takes
// PC-relative targets only as labels; those forms are checked through the decoder against
// objdump instead.)

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "gnu_tools.h"
#include "instr_forms.h"
#include "line_encoder.h"

namespace {

using namespace gnu_tools;

// Handed to EncodeLine as the address of every line. The forms that count from the PC are left
// out, so the expected codes do not depend on it.
constexpr std::uint32_t kPc = 0x06004000;

struct RegisterPair {
    int rn;
    int rm;
};

// The two numbers of a pair always differ, so an encoder that swaps the fields gives another code.
// 0 and 15 clear and fill each four-bit field; 7 and 8 are 0111 and 1000.
constexpr RegisterPair kRegisterPairs[] = {{0, 15}, {15, 0}, {7, 8}};
// Both readings of an eight-bit field: -128 to 127 signed, 255 the unsigned top. -1 and 255 share
// the low byte 0xFF.
constexpr int kImmediates[] = {-128, -1, 0, 1, 127, 255};

bool CountsFromPc(const InstrForm& form) {
    for (int i = 0; i < form.GnuOperandCount; ++i) {
        const OperandShape shape = form.GnuOperands[static_cast<std::size_t>(i)].Shape;
        if (shape == OperandShape::PcRelative || shape == OperandShape::BranchTarget) {
            return true;
        }
    }
    return false;
}

// The operand values worth trying: the edges of the field, and one step in.
std::vector<int> OperandValues(const InstrForm& form) {
    // The first immediate or displacement found decides the values for the whole form.
    for (int i = 0; i < form.GnuOperandCount; ++i) {
        const OperandPattern& pattern = form.GnuOperands[static_cast<std::size_t>(i)];
        if (pattern.Shape == OperandShape::Immediate) {
            return {std::begin(kImmediates), std::end(kImmediates)};
        }
        if (pattern.Shape == OperandShape::Displacement) {
            // Displacements are written in bytes and must be multiples of the scale: 4 bits with
            // scale 4 give (16 - 1) * 4 = 60, so 0, 4, 56 and 60 are tried.
            const int highest = ((1 << form.OperandBits) - 1) * pattern.Scale;
            return {0, pattern.Scale, highest - pattern.Scale, highest};
        }
    }
    // One value is still needed, or the test's innermost loop would produce no line for this form;
    // OperandText then ignores it.
    return {0};
}

std::string RegisterText(const OperandPattern& pattern, const RegisterPair& registers) {
    if (pattern.Field == RegisterField::N) {
        return "r" + std::to_string(registers.rn);
    }
    if (pattern.Field == RegisterField::M) {
        return "r" + std::to_string(registers.rm);
    }
    // Relies on the enumerators up to R15 coming first and converting to their register numbers;
    // registers beyond them are looked up by name.
    if (pattern.Fixed <= AsmRegister::R15) {
        return "r" + std::to_string(static_cast<int>(pattern.Fixed));
    }
    for (const NamedRegister& named : NamedRegisters) {
        if (named.Register == pattern.Fixed) {
            return std::string(named.Name);
        }
    }
    return "?";
}

std::string OperandText(const OperandPattern& pattern, const RegisterPair& registers, int value) {
    const std::string reg = RegisterText(pattern, registers);
    switch (pattern.Shape) {
        case OperandShape::Register:
            return reg;
        case OperandShape::Indirect:
            return "@" + reg;
        case OperandShape::PostIncrement:
            return "@" + reg + "+";
        case OperandShape::PreDecrement:
            return "@-" + reg;
        case OperandShape::Displacement:
            return "@(" + std::to_string(value) + "," + reg + ")";
        case OperandShape::Indexed:
            return "@(r0," + reg + ")";
        case OperandShape::Immediate:
            return "#" + std::to_string(value);
        // No valid operand, so an unexpected shape makes the assembler step fail instead of
        // slipping by.
        default:
            return "?";
    }
}

// Collects all lines first and assembles them in a single run, then matches line i with the two
// bytes at offset 2 * i.
TEST(EncoderAsOracle, EveryFormNotCountingFromPcAgreesWithTheAssembler) {
    const auto as = FindOnPath("sh-elf-as");
    const auto objcopy = FindOnPath("sh-elf-objcopy");
    if (!as || !objcopy) {
        GTEST_SKIP() << "sh-elf-as or sh-elf-objcopy not found on PATH; install binutils-sh-elf";
    }
    std::vector<std::string> lines;
    for (const InstrForm& form : InstrFormTable().Forms) {
        if (CountsFromPc(form)) {
            continue;
        }
        for (const RegisterPair& registers : kRegisterPairs) {
            for (const int value : OperandValues(form)) {
                std::string line(form.Mnemonic());
                for (int i = 0; i < form.GnuOperandCount; ++i) {
                    line += i == 0 ? " " : ",";
                    line += OperandText(form.GnuOperands[static_cast<std::size_t>(i)], registers,
                                        value);
                }
                lines.push_back(std::move(line));
            }
        }
    }

    ScratchDir scratch("encoder-as-oracle");
    const fs::path source = scratch.Path() / "lines.s";
    const fs::path object = scratch.Path() / "lines.o";
    const fs::path binary = scratch.Path() / "lines.bin";
    {
        // The inner block closes the stream, so the source is fully written before the assembler
        // reads it.
        std::ofstream out(source);
        for (const std::string& line : lines) {
            out << '\t' << line << '\n';
        }
    }
    // The && passes on a failure of either tool as the exit status; objcopy keeps just the raw
    // bytes of .text.
    const std::string assemble = Quoted(*as) + " --isa=sh2 --big -o " + Quoted(object) + " " +
                                 Quoted(source) + " && " + Quoted(*objcopy) +
                                 " -O binary -j .text " + Quoted(object) + " " + Quoted(binary);
    ASSERT_EQ(gnu_tools::Run(assemble), 0) << assemble;
    std::ifstream in(binary, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the pairing by index: one line of another length would shift every code after it.
    ASSERT_EQ(bytes.size(), 2 * lines.size());

    int mismatches = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The high byte comes first. Without the unsigned casts, a low byte such as 0xFF could
        // sign-extend and overwrite the high one.
        const auto expected =
            static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]));
        const EncodedLine encoded = EncodeLine(lines[i], kPc);
        // The count rises for each mismatch, but only the first 20 are printed.
        if ((encoded.Status != EncodeStatus::Encoded || encoded.Code != expected) &&
            ++mismatches <= 20) {
            ADD_FAILURE() << "\"" << lines[i] << "\": as gives " << std::hex << expected
                          << ", Korvane " << encoded.Code << " " << encoded.Message;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines.size() << " lines";
}

}  // namespace
