#include "listing_notes.h"

#include <array>
#include <cstring>
#include <string_view>

#include "delay_slots.h"
#include "hex_digits.h"
#include "instr_forms.h"

namespace {

// A byte of facts holds the PcLoad in bits 0-1, the delayed branch flag in bit 2, the slot-illegal
// flag in bit 3 and the number of the slot remark in bits 4-7. A slot-illegal delayed branch with
// remark 1 has 0x10 | 0x08 | 0x04 = 0x1C.
constexpr std::uint8_t kLoadBits = ListingFactLoad;
constexpr std::uint8_t kDelayedBranch = ListingFactDelayedBranch;
constexpr std::uint8_t kSlotIllegal = ListingFactSlotIllegal;

using FactsTable = std::array<std::uint8_t, 0x10000>;

const OperandPattern* PcRelativeOperand(const InstrForm& form) {
    for (int i = 0; i < form.GnuOperandCount; ++i) {
        const OperandPattern& pattern = form.GnuOperands[static_cast<std::size_t>(i)];
        if (pattern.Shape == OperandShape::PcRelative) {
            return &pattern;
        }
    }
    return nullptr;
}

const OperandPattern* BranchOperand(const InstrForm& form) {
    for (int i = 0; i < form.GnuOperandCount; ++i) {
        const OperandPattern& pattern = form.GnuOperands[static_cast<std::size_t>(i)];
        if (pattern.Shape == OperandShape::BranchTarget) {
            return &pattern;
        }
    }
    return nullptr;
}

PcLoad LoadOfForm(const InstrForm& form) {
    const OperandPattern* pattern = PcRelativeOperand(form);
    if (pattern == nullptr) {
        return PcLoad::None;
    }
    if (form.Mnemonic() == "mova") {
        return PcLoad::Address;
    }
    // The scale of the displacement separates the two loads that read data: longwords are counted
    // in fours, words in twos.
    return pattern->Scale == 4 ? PcLoad::Longword : PcLoad::Word;
}

struct NoteTables {
    FactsTable Facts{};
    // The one form of each kind of load, by PcLoad: its target needs no lookup of the word.
    std::array<const InstrForm*, 4> LoadForms{};
};

const NoteTables& Tables() {
    static const NoteTables tables = [] {
        NoteTables built;
        std::array<std::uint8_t, InstrFormCount> byForm{};
        const FormTable& forms = InstrFormTable();
        for (std::size_t i = 0; i < forms.Forms.size(); ++i) {
            const InstrForm& form = forms.Forms[i];
            const PcLoad load = LoadOfForm(form);
            byForm[i] =
                static_cast<std::uint8_t>(static_cast<std::uint8_t>(load) |
                                          (IsDelayedBranch(form.Mnemonic()) ? kDelayedBranch : 0) |
                                          (IsSlotIllegal(form.Mnemonic()) ? kSlotIllegal : 0));
            built.LoadForms[static_cast<std::size_t>(load)] = &form;
        }
        for (std::size_t code = 0; code < built.Facts.size(); ++code) {
            if (const InstrForm* form = InstrFormOfCode(static_cast<std::uint16_t>(code))) {
                built.Facts[code] = byForm[static_cast<std::size_t>(form - forms.Forms.data())];
            }
        }
        return built;
    }();
    return tables;
}

const FactsTable& Facts() {
    return Tables().Facts;
}

// The target of a load of a known kind, read from its operand field alone.
std::uint32_t LoadTarget(PcLoad load, std::uint16_t word, std::uint32_t pc) {
    const InstrForm& form = *Tables().LoadForms[static_cast<std::size_t>(load)];
    return TargetOf(form, *PcRelativeOperand(form), FieldsOf(form, word).Operand, pc);
}

class NoteWriter {
public:
    explicit NoteWriter(char* buffer) : start_(buffer), at_(buffer) {}
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void Hex(std::uint32_t value) {
        Put("0x");
        at_ += FormatHexTo(at_, value, 0, HexLetters::Lower);
    }
    std::size_t Length() const { return static_cast<std::size_t>(at_ - start_); }

private:
    char* start_;
    char* at_;
};

// "0x12345678", or "0x600401c, outside the image": what a load from target gives.
void PutLoaded(NoteWriter& out, PcLoad load, std::uint32_t target, const ImageWindow& image) {
    if (load == PcLoad::Address) {
        out.Put("r0 = ");
        out.Hex(target);
        return;
    }
    out.Put("loads ");
    if (const auto value = image.ValueAt(target, load == PcLoad::Word ? 2 : 4)) {
        out.Hex(*value);
        out.Put(" from ");
        out.Hex(target);
    } else {
        out.Put("from ");
        out.Hex(target);
        out.Put(", outside the image");
    }
}

}  // namespace

PcLoad PcLoadOf(std::uint16_t word) {
    return static_cast<PcLoad>(Facts()[word] & kLoadBits);
}

std::optional<std::uint32_t> CodeTargetOf(std::uint16_t word, std::uint32_t pc) {
    const InstrForm* form = InstrFormOfCode(word);
    if (form == nullptr) {
        return std::nullopt;
    }
    // A form with a PC-relative operand is answered from that one; a branch target is looked for
    // only when there is none.
    const OperandPattern* pattern = PcRelativeOperand(*form);
    if (pattern == nullptr) {
        pattern = BranchOperand(*form);
    }
    if (pattern == nullptr) {
        return std::nullopt;
    }
    return TargetOf(*form, *pattern, FieldsOf(*form, word).Operand, pc);
}

const std::uint8_t* ListingFacts() {
    return Facts().data();
}

std::size_t WriteListingNote(char* buffer, std::uint16_t word, std::uint32_t pc,
                             std::optional<std::uint16_t> before, const ImageWindow& image) {
    const FactsTable& facts = Facts();
    const auto load = static_cast<PcLoad>(facts[word] & kLoadBits);
    const bool inSlot = before && (facts[*before] & kDelayedBranch) != 0;
    NoteWriter out(buffer);
    if (!inSlot) {
        // As objdump's remark: the value of a load where the image holds it; mova's target
        // is in its text already.
        if (load == PcLoad::Word || load == PcLoad::Longword) {
            if (const auto value =
                    image.ValueAt(LoadTarget(load, word, pc), load == PcLoad::Word ? 2 : 4)) {
                out.Put("! ");
                out.Hex(*value);
            }
        }
        return out.Length();
    }
    const InstrForm& branch = *InstrFormOfCode(*before);
    out.Put("! in the delay slot of ");
    out.Put(branch.Mnemonic());
    if ((facts[word] & kSlotIllegal) != 0) {
        out.Put(": slot-illegal, the processor raises an exception instead of running it");
        return out.Length();
    }
    if (load == PcLoad::None) {
        return out.Length();
    }
    const std::uint32_t branchPc = pc - 2;
    switch (TargetOfDelayedBranch(branch.Mnemonic())) {
        case DelayedBranchTarget::Known: {
            // The slot counts from the branch target + 2, as if it stood at the target - 2.
            const std::uint32_t from = *CodeTargetOf(*before, branchPc) + 2;
            out.Put(": PC-relative from its target + 2, ");
            out.Hex(from);
            out.Put(": ");
            PutLoaded(out, load, LoadTarget(load, word, from - 4), image);
            break;
        }
        case DelayedBranchTarget::Conditional:
            out.Put(": PC-relative from the target + 2 when taken, ");
            out.Hex(*CodeTargetOf(*before, branchPc) + 2);
            out.Put(", else from its own address");
            break;
        case DelayedBranchTarget::Unknown:
            out.Put(": PC-relative from the branch target + 2, which is in a register");
            break;
    }
    return out.Length();
}

std::string ListingNote(std::uint16_t word, std::uint32_t pc, std::optional<std::uint16_t> before,
                        const ImageWindow& image) {
    std::array<char, ListingNoteMaxLength> buffer{};
    return {buffer.data(), WriteListingNote(buffer.data(), word, pc, before, image)};
}
