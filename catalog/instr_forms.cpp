#include "instr_forms.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::uint8_t kNoForm = 0xFF;
constexpr std::size_t kCodeCount = 0x10000;

using FormOfCodeTable = std::array<std::uint8_t, kCodeCount>;

// Every word whose literal digits match a form's: its free bits run through all their values.
FormOfCodeTable BuildFormOfCode() {
    FormOfCodeTable table{};
    table.fill(kNoForm);
    const auto& forms = InstrFormTable().Forms;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const auto freeBits = static_cast<std::uint16_t>(~forms[i].Mask);
        std::uint16_t bits = 0;
        do {
            table[forms[i].Value | bits] = static_cast<std::uint8_t>(i);
            bits = static_cast<std::uint16_t>((bits - freeBits) & freeBits);
        } while (bits != 0);
    }
    return table;
}

}  // namespace

const InstrForm* InstrFormOfCode(std::uint16_t code) {
    static const FormOfCodeTable kFormOfCode = BuildFormOfCode();
    const std::uint8_t index = kFormOfCode[code];
    return index == kNoForm ? nullptr : &InstrFormTable().Forms[index];
}
