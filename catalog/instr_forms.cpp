/*
 * Finds the form at a catalogue position or for a 16-bit word through byte indexes into the one
 * shared form table.
 */
#include "instr_forms.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::size_t kCodeCount = 0x10000;

using FormOfCodeTable = std::array<std::uint8_t, kCodeCount>;

// Every word whose literal digits match a form's: its free bits run through all their values.
FormOfCodeTable BuildFormOfCode() {
    FormOfCodeTable table{};
    table.fill(NoInstrForm);
    const auto& forms = InstrFormTable().Forms;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const auto freeBits = static_cast<std::uint16_t>(~forms[i].Mask);
        std::uint16_t bits = 0;
        // The body runs before the test so that a form without free bits still enters its single
        // word.
        do {
            table[forms[i].Value | bits] = static_cast<std::uint8_t>(i);
            // Steps to the next combination of free bits, carrying over the fixed ones: with
            // freeBits 0x0F0F, 0x000F leads to 0x0100, and 0x0F0F to 0, which ends the loop.
            bits = static_cast<std::uint16_t>((bits - freeBits) & freeBits);
        } while (bits != 0);
    }
    return table;
}

}  // namespace

const InstrForm* InstrFormAt(int group, int page, int entry) {
    // Each index needs its own check: page 3 of group 0 would otherwise land on page 0 of group 1.
    if (group < 0 || group >= MaxGroups || page < 0 || page >= MaxPages || entry < 0 ||
        entry >= MaxEntries) {
        return nullptr;
    }
    const FormTable& table = InstrFormTable();
    const std::uint8_t index =
        table.ByPosition[static_cast<std::size_t>((group * MaxPages + page) * MaxEntries + entry)];
    return index == NoInstrForm ? nullptr : &table.Forms[index];
}

const InstrForm* InstrFormOfCode(std::uint16_t code) {
    static const FormOfCodeTable kFormOfCode = BuildFormOfCode();
    const std::uint8_t index = kFormOfCode[code];
    return index == NoInstrForm ? nullptr : &InstrFormTable().Forms[index];
}
