/*
 * Works out the remark that follows a word in a code listing. Tables() sorts all 65,536 words once
 * into one byte of facts each, so WriteListingNote can tell from two lookups, the word's and that
 * of the word before it, whether there is anything to say. It then builds the text with a
 * NoteWriter in the caller's buffer. A PC-relative load in a delay slot counts from the branch's
 * target, so there the branch is decoded too, through CodeTargetOf.
 */
#include "listing_notes.h"

#include <array>
#include <cstring>
#include <string_view>

#include "delay_slots.h"
#include "hex_digits.h"
#include "instr_forms.h"

namespace {

// A facts byte holds the PcLoad in bits 0 and 1, the delayed branch in bit 2, slot-illegal in bit
// 3 and the number of the slot remark in bits 4 to 7.
constexpr std::uint8_t kLoadBits = ListingFactLoad;
constexpr std::uint8_t kDelayedBranch = ListingFactDelayedBranch;
constexpr std::uint8_t kSlotIllegal = ListingFactSlotIllegal;

// The high four bits of a delayed branch's facts: which of the slot remarks below is its.
constexpr int kSlotRemarkShift = 4;
// As many as four bits can number. Number 0 stays empty, as words that are no delayed branch have
// it.
constexpr std::size_t kSlotRemarks = 16;
constexpr std::string_view kInSlotOf = "! in the delay slot of ";

using FactsTable = std::array<std::uint8_t, 0x10000>;

// "! in the delay slot of bra", for one fixed-size copy.
struct SlotRemark {
    // The fixed text takes 23 of the 32 characters, which leaves 9 for the mnemonic; "bra" makes
    // Length 26. A longer mnemonic would need a larger array.
    std::array<char, 32> Chars{};
    std::size_t Length = 0;
};

constexpr auto kLowerHexPairs = HexPairs(HexLetters::Lower);

// The pointer leads into form itself and lasts as long as form does; null where no operand is
// PC-relative.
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
    // mova has to be told by name before the scale is looked at, since its displacement counts in
    // longwords as that of mov.l does.
    if (form.Mnemonic() == "mova") {
        return PcLoad::Address;
    }
    return pattern->Scale == 4 ? PcLoad::Longword : PcLoad::Word;
}

// All that is worked out ahead of the listing; it does not change once Tables() has built it.
struct NoteTables {
    FactsTable Facts{};
    // The one form of each kind of load, by PcLoad: its target needs no lookup of the word.
    std::array<const InstrForm*, 4> LoadForms{};
    std::array<const OperandPattern*, 4> LoadOperands{};  // their PC-relative operands
    std::array<SlotRemark, kSlotRemarks> SlotRemarks{};
};

const NoteTables& Tables() {
    // A static local is set up once, on the first call, even if several threads make it together,
    // and the reference stays good from then on.
    static const NoteTables tables = [] {
        NoteTables built;
        // Facts are worked out once for each form, by its index, so the loop over all words needs
        // no comparing of mnemonics.
        std::array<std::uint8_t, InstrFormCount> byForm{};
        std::size_t remarks = 0;
        const FormTable& forms = InstrFormTable();
        for (std::size_t i = 0; i < forms.Forms.size(); ++i) {
            const InstrForm& form = forms.Forms[i];
            const PcLoad load = LoadOfForm(form);
            byForm[i] =
                static_cast<std::uint8_t>(static_cast<std::uint8_t>(load) |
                                          (IsSlotIllegal(form.Mnemonic()) ? kSlotIllegal : 0));
            // Forms that load nothing all land in entry 0, where the operand is null, so that
            // entry is of no use to LoadTarget.
            built.LoadForms[static_cast<std::size_t>(load)] = &form;
            built.LoadOperands[static_cast<std::size_t>(load)] = PcRelativeOperand(form);
            // The number goes up only for delayed branches and starts at 1.
            if (IsDelayedBranch(form.Mnemonic()) && ++remarks < kSlotRemarks) {
                SlotRemark& remark = built.SlotRemarks[remarks];
                std::memcpy(remark.Chars.data(), kInSlotOf.data(), kInSlotOf.size());
                std::memcpy(remark.Chars.data() + kInSlotOf.size(), form.Mnemonic().data(),
                            form.Mnemonic().size());
                remark.Length = kInSlotOf.size() + form.Mnemonic().size();
                // For example, a slot-illegal branch that gets remark 1 has the facts 0x10 | 0x08
                // | 0x04 = 0x1c.
                byForm[i] = static_cast<std::uint8_t>(byForm[i] | kDelayedBranch |
                                                      remarks << kSlotRemarkShift);
            }
        }
        for (std::size_t code = 0; code < built.Facts.size(); ++code) {
            // Words that are no instruction keep 0: no load, no delayed branch, not slot-illegal.
            if (const InstrForm* form = InstrFormOfCode(static_cast<std::uint16_t>(code))) {
                // The distance from the table's first form is the form's index, which needs
                // InstrFormOfCode to point into this same table.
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
std::uint32_t LoadTarget(const NoteTables& tables, PcLoad load, std::uint16_t word,
                         std::uint32_t pc) {
    // The kind must not be None, as the operand is dereferenced. pc is the address the load counts
    // from, which for a load in a delay slot is not its own.
    const auto kind = static_cast<std::size_t>(load);
    const InstrForm& form = *tables.LoadForms[kind];
    return TargetOf(form, *tables.LoadOperands[kind], FieldsOf(form, word).Operand, pc);
}

// Appends text to the caller's buffer without checking its end or closing it with a null; the
// caller must give enough room and go by Length().
class NoteWriter {
public:
    explicit NoteWriter(char* buffer) : start_(buffer), at_(buffer) {}
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void Put(const SlotRemark& remark) {
        // Copies the whole array, whose size is fixed, but moves on only by Length, so the next
        // text overwrites the rest. The buffer needs 32 free characters here even for a shorter
        // remark.
        std::memcpy(at_, remark.Chars.data(), remark.Chars.size());
        at_ += remark.Length;
    }
    // An address, as objdump writes one: no leading zeros.
    void Hex(std::uint32_t value) {
        Put("0x");
        at_ += FormatHexTo(at_, value, 0, HexLetters::Lower);
    }
    // A loaded value in all its digits: four for a word, eight for a longword.
    void Value(std::uint32_t value, int bytes) {
        Put("0x");
        // The highest byte goes first: 0x12 of two bytes is written as "00", then "12", giving
        // "0x0012".
        for (int i = bytes - 1; i >= 0; --i) {
            std::memcpy(at_, kLowerHexPairs[(value >> (8 * i)) & 0xFF].data(), 2);
            at_ += 2;
        }
    }
    std::size_t Length() const { return static_cast<std::size_t>(at_ - start_); }

private:
    char* start_;
    char* at_;
};

// "0x12345678", or "0x600401c, outside the image": what a load from target gives.
void PutLoaded(NoteWriter& out, PcLoad load, std::uint32_t target, const ImageWindow& image) {
    // mova reads no memory, so its target is the result whether or not the image holds that
    // address.
    if (load == PcLoad::Address) {
        out.Put("r0 = ");
        out.Hex(target);
        return;
    }
    out.Put("loads ");
    const int bytes = load == PcLoad::Word ? 2 : 4;
    if (const auto value = image.ValueAt(target, bytes)) {
        out.Value(*value, bytes);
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

// Takes a PC-relative operand first, else a branch's. For example, 0xA00E (bra) at 0x06004000
// gives 0x06004000 + 4 + 14 * 2 = 0x06004020. jmp and rts have neither operand, as their target is
// in a register, and give nothing.
std::optional<std::uint32_t> CodeTargetOf(std::uint16_t word, std::uint32_t pc) {
    const InstrForm* form = InstrFormOfCode(word);
    if (form == nullptr) {
        return std::nullopt;
    }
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
    const NoteTables& tables = Tables();
    const FactsTable& facts = tables.Facts;
    const auto load = static_cast<PcLoad>(facts[word] & kLoadBits);
    // Without a word before it, as at the listing's start, the word is taken to be outside a delay
    // slot.
    const bool inSlot = before && (facts[*before] & kDelayedBranch) != 0;
    NoteWriter out(buffer);
    if (!inSlot) {
        // As objdump's remark: the value of a load where the image holds it; mova's target
        // is in its text already.
        if (load == PcLoad::Word || load == PcLoad::Longword) {
            const int bytes = load == PcLoad::Word ? 2 : 4;
            if (const auto value = image.ValueAt(LoadTarget(tables, load, word, pc), bytes)) {
                out.Put("! ");
                out.Value(*value, bytes);
            }
        }
        return out.Length();
    }
    out.Put(tables.SlotRemarks[facts[*before] >> kSlotRemarkShift]);
    // Comes before the load is looked at: an instruction that does not run loads nothing.
    if ((facts[word] & kSlotIllegal) != 0) {
        out.Put(": slot-illegal, the processor raises an exception instead of running it");
        return out.Length();
    }
    if (load == PcLoad::None) {
        return out.Length();
    }
    const std::uint32_t branchPc = pc - 2;
    // Not null: the delayed-branch bit is set only for words that have a form.
    const InstrForm& branch = *InstrFormOfCode(*before);
    switch (TargetOfDelayedBranch(branch.Mnemonic())) {
        case DelayedBranchTarget::Known: {
            // The slot counts from the branch target + 2, as if it stood at the target - 2.
            const std::uint32_t from = *CodeTargetOf(*before, branchPc) + 2;
            out.Put(": PC-relative from its target + 2, ");
            out.Hex(from);
            out.Put(": ");
            // With a branch to 0x06004020, from is 0x06004022 and the load is worked out as if at
            // 0x0600401e. 0xD101 (mov.l) then reads at 0x06004024, the sum being rounded down to a
            // multiple of 4 before the displacement is added.
            PutLoaded(out, load, LoadTarget(tables, load, word, from - 4), image);
            break;
        }
        // The load has two possible addresses here, so the remark names the bases and gives no
        // value.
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
