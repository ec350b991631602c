#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "instr_catalog.h"

// The catalogue's entries seen as machine forms: the mask and value of each code template, where
// its register and operand fields sit, the operands its caption names, and the arithmetic of
// fields and targets below. The forms are derived from the catalogue at compile time (the table
// is built in instr_catalog.cpp beside the entries). The generator, the decoder, GNU's text and
// the encoder all read the forms and go through that arithmetic, so no two of them can disagree
// and a rule of the PC changes in one place.

// The registers an operand can name. R0..R15 are 0..15.
enum class AsmRegister : std::uint8_t {
    R0 = 0,
    R15 = 15,
    Sr,
    Gbr,
    Vbr,
    Mach,
    Macl,
    Pr,
    Pc,
    None,
};

struct NamedRegister {
    std::string_view Name;  // lower case
    AsmRegister Register;
};

// The registers that are written by name, as GNU's tools spell them.
inline constexpr NamedRegister NamedRegisters[] = {
    {"sr", AsmRegister::Sr},     {"gbr", AsmRegister::Gbr},   {"vbr", AsmRegister::Vbr},
    {"mach", AsmRegister::Mach}, {"macl", AsmRegister::Macl}, {"pr", AsmRegister::Pr},
    {"pc", AsmRegister::Pc},
};

enum class OperandShape : std::uint8_t {
    Register,        // rn, gbr
    Indirect,        // @rn
    PostIncrement,   // @rn+
    PreDecrement,    // @-rn
    Displacement,    // @(disp,rn) or @(disp,gbr), disp in bytes
    Indexed,         // @(r0,rn) or @(r0,gbr)
    PcRelative,      // the data a PC-relative load reads, given by its absolute address
    BranchTarget,    // the absolute address a branch goes to
    Immediate,       // #imm
    TrapVector,      // the command line's "#imm x 4": the trap's offset in the vector table
    RegisterPlusPc,  // the command line's "Rm + 0x<PC + 4>" of BRAF and BSRF
};

// How an operand is written, whatever its registers and values: the forms of one mnemonic
// mostly differ here, so comparing kinds first finds a line's form quickly. The line reader
// gives each operand it reads its kind; a form's operands have theirs from KindOf.
enum class OperandKind : std::uint8_t {
    None,
    Register,
    Indirect,
    PostIncrement,
    PreDecrement,
    Displacement,
    Indexed,
    Target,  // an address: PC-relative data or a branch target
    Immediate,
    RegisterPlusNumber,
};

constexpr OperandKind KindOf(OperandShape shape) {
    switch (shape) {
        case OperandShape::Register:
            return OperandKind::Register;
        case OperandShape::Indirect:
            return OperandKind::Indirect;
        case OperandShape::PostIncrement:
            return OperandKind::PostIncrement;
        case OperandShape::PreDecrement:
            return OperandKind::PreDecrement;
        case OperandShape::Displacement:
            return OperandKind::Displacement;
        case OperandShape::Indexed:
            return OperandKind::Indexed;
        case OperandShape::PcRelative:
        case OperandShape::BranchTarget:
            return OperandKind::Target;
        case OperandShape::Immediate:
        case OperandShape::TrapVector:
            return OperandKind::Immediate;
        case OperandShape::RegisterPlusPc:
            return OperandKind::RegisterPlusNumber;
    }
    return OperandKind::None;
}

// The kinds of a whole operand list in one number: its count, then one byte per operand.
constexpr std::uint32_t KindSignature(int count, OperandKind first, OperandKind second) {
    return static_cast<std::uint32_t>(count) | (static_cast<std::uint32_t>(first) << 8) |
           (static_cast<std::uint32_t>(second) << 16);
}

// Which register an operand names: one fixed register, or the register of field n or m.
enum class RegisterField : std::uint8_t { Fixed, N, M };

struct OperandPattern {
    OperandShape Shape = OperandShape::Register;
    RegisterField Field = RegisterField::Fixed;
    AsmRegister Fixed = AsmRegister::None;  // the register, or the base, when Field is Fixed
    std::uint8_t Scale = 1;                 // bytes per step of a displacement or target: 1, 2 or 4
    bool Signed = false;                    // an immediate the processor sign-extends
};

inline constexpr int MaxOperands = 2;

struct InstrForm {
    int Group = 0;
    int Page = 0;
    int Entry = 0;
    std::string_view Caption;
    std::uint16_t Mask = 0;   // the template's literal digits
    std::uint16_t Value = 0;  // their values
    int RnShift = -1;         // bit position of the n digit, -1 when there is none
    int RmShift = -1;
    int OperandBits = 0;  // width of the operand field in the low bits: 0, 4, 8 or 12
    std::array<char, 8> MnemonicChars{};  // GNU's spelling, lower case ("bt.s")
    std::size_t MnemonicLength = 0;
    std::uint64_t MnemonicKey = 0;  // the same, packed by PackMnemonic
    // The operands as the caption (and so the command line) writes them.
    std::array<OperandPattern, MaxOperands> CaptionOperands{};
    int CaptionOperandCount = 0;
    // The operands as GNU's tools write them: TRAPA gives the trap number without VBR, BRAF
    // and BSRF only the register.
    std::array<OperandPattern, MaxOperands> GnuOperands{};
    int GnuOperandCount = 0;
    bool GnuSpellingDiffers = false;     // TRAPA, BRAF, BSRF
    bool CountsFromPc = false;           // a branch or PC-relative load: its text names a target
    std::uint32_t CaptionSignature = 0;  // KindSignature of the two operand lists
    std::uint32_t GnuSignature = 0;

    constexpr std::string_view Mnemonic() const { return {MnemonicChars.data(), MnemonicLength}; }
};

// Up to eight characters packed into one number, first character in the top byte: two
// mnemonics compare as their keys do, so a lookup compares numbers, not texts.
constexpr std::uint64_t PackMnemonic(std::string_view text) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
        key |= std::uint64_t{static_cast<unsigned char>(text[i])} << (56 - 8 * i);
    }
    return key;
}

// The named registers' names packed as mnemonics are, so that a name is found by comparing
// numbers: NamedRegisterKeys[i] is NamedRegisters[i]'s.
inline constexpr auto NamedRegisterKeys = [] {
    std::array<std::uint64_t, std::size(NamedRegisters)> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = PackMnemonic(NamedRegisters[i].Name);
    }
    return keys;
}();

// ---------------------------------------------------------------------------------------------
// The arithmetic of a form: where its fields sit in a word and where its targets lie.

// The fields of one word, each 0 where the form has none.
struct FormFields {
    int Rn = 0;       // the register of the n digit
    int Rm = 0;       // the register of the m digit
    int Operand = 0;  // the operand field as it stands, before any sign extension or step
};

// The largest value of the form's operand field; 0 for a form without one.
constexpr int OperandFieldMax(const InstrForm& form) {
    return (1 << form.OperandBits) - 1;
}

constexpr FormFields FieldsOf(const InstrForm& form, std::uint16_t word) {
    FormFields fields;
    fields.Rn = form.RnShift < 0 ? 0 : (word >> form.RnShift) & 0xF;
    fields.Rm = form.RmShift < 0 ? 0 : (word >> form.RmShift) & 0xF;
    fields.Operand = word & OperandFieldMax(form);
    return fields;
}

// The word of the form with these fields, each within its range.
constexpr std::uint16_t WordOf(const InstrForm& form, const FormFields& fields) {
    // Selected rather than branched on: a conditional move, which no misprediction can cost.
    const int rn = form.RnShift >= 0 ? fields.Rn << form.RnShift : 0;
    const int rm = form.RmShift >= 0 ? fields.Rm << form.RmShift : 0;
    return static_cast<std::uint16_t>(form.Value | fields.Operand | rn | rm);
}

// A field of the given width read as the processor reads a signed one.
constexpr int SignExtend(int field, int bits) {
    const int sign = 1 << (bits - 1);
    return (field ^ sign) - sign;
}

// The immediate an operand field gives: sign-extended where the processor extends it.
constexpr int ImmediateOf(const InstrForm& form, const OperandPattern& pattern, int field) {
    return pattern.Signed ? SignExtend(field, form.OperandBits) : field;
}

// The bytes a displacement's field stands for, or the offset of a trap's vector: the field
// times the step.
constexpr int BytesOf(const OperandPattern& pattern, int field) {
    return field * pattern.Scale;
}

// Where an operand that counts from the PC counts from, for the word at pc: PC + 4, with the
// PC's two low bits cleared first for the longword PC-relative loads. BRAF and BSRF add the
// same PC + 4 to their register.
constexpr std::uint32_t PcOrigin(const OperandPattern& pattern, std::uint32_t pc) {
    const bool longword = pattern.Shape == OperandShape::PcRelative && pattern.Scale == 4;
    return (longword ? pc & ~std::uint32_t{3} : pc) + 4;
}

// The steps from PcOrigin a target's field can give: a branch's field is signed, the field of
// a PC-relative load is not.
struct TargetStepRange {
    int Lowest = 0;
    int Highest = 0;
};

constexpr TargetStepRange TargetStepsOf(const InstrForm& form, const OperandPattern& pattern) {
    const int fieldSteps = 1 << form.OperandBits;
    return pattern.Shape == OperandShape::BranchTarget
               ? TargetStepRange{-fieldSteps / 2, fieldSteps / 2 - 1}
               : TargetStepRange{0, fieldSteps - 1};
}

// The absolute address a target operand (PcRelative or BranchTarget) names, for the word at
// pc with this operand field. Wraps around the 32-bit address space as the processor does.
constexpr std::uint32_t TargetOf(const InstrForm& form, const OperandPattern& pattern, int field,
                                 std::uint32_t pc) {
    const int steps =
        pattern.Shape == OperandShape::BranchTarget ? SignExtend(field, form.OperandBits) : field;
    return PcOrigin(pattern, pc) + static_cast<std::uint32_t>(steps * pattern.Scale);
}

// Whether an operand of this shape gives a number besides any register: a displacement, a
// target, an immediate, a trap's offset, or the PC + 4 of BRAF and BSRF.
constexpr bool HasNumber(OperandShape shape) {
    return shape != OperandShape::Register && shape != OperandShape::Indirect &&
           shape != OperandShape::PostIncrement && shape != OperandShape::PreDecrement &&
           shape != OperandShape::Indexed;
}

// The operand of the caption that gives a number, or nullptr when all of them name registers
// alone. No form has two.
constexpr const OperandPattern* NumberOperandOf(const InstrForm& form) {
    for (int i = 0; i < form.CaptionOperandCount; ++i) {
        if (HasNumber(form.CaptionOperands[static_cast<std::size_t>(i)].Shape)) {
            return &form.CaptionOperands[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

inline constexpr int InstrFormCount = 142;

// One mnemonic in the hash table of mnemonics: its forms are ByMnemonic[First..First+Count).
struct MnemonicSlot {
    std::uint64_t Key = 0;
    std::uint8_t First = 0;
    std::uint8_t Count = 0;  // 0: a free slot
};

inline constexpr std::size_t MnemonicSlotCount = 256;  // a power of two, under half full

constexpr std::size_t MnemonicSlotOf(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 56) & (MnemonicSlotCount - 1);
}

// One way to write a form: its mnemonic and the kinds of one of its operand lists.
struct Spelling {
    std::uint8_t Form = 0;
    bool Gnu = false;  // the GNU operand list, where it differs from the caption's
};

// The spellings of one mnemonic and signature: Spellings[First..First+Count). Nearly always
// one form; LDC Rm, SR and LDC Rm, GBR share theirs, and differ in a fixed register only.
struct SpellingSlot {
    std::uint64_t Key = 0;
    std::uint32_t Signature = 0;
    std::uint16_t First = 0;
    std::uint16_t Count = 0;  // 0: a free slot
};

inline constexpr std::size_t MaxSpellings = 2 * InstrFormCount;
inline constexpr std::size_t SpellingSlotCount = 512;  // a power of two, under half full

constexpr std::size_t SpellingSlotOf(std::uint64_t key, std::uint32_t signature) {
    return static_cast<std::size_t>(((key ^ signature) * 0x9E3779B97F4A7C15ULL) >> 55) &
           (SpellingSlotCount - 1);
}

// Marks a position of ByPosition that holds no entry.
inline constexpr std::uint8_t NoInstrForm = 0xFF;

struct FormTable {
    std::array<InstrForm, InstrFormCount> Forms{};  // in catalogue order
    // Forms indexes by catalogue position, group-major as CodeTemplates(); NoInstrForm where
    // the position holds no entry.
    std::array<std::uint8_t, CodeTemplateCells> ByPosition{};
    std::array<std::uint8_t, InstrFormCount> ByMnemonic{};  // Forms indexes sorted by MnemonicKey
    // Open addressing from MnemonicSlotOf(key), the next slot on a collision.
    std::array<MnemonicSlot, MnemonicSlotCount> MnemonicSlots{};
    // Every spelling, grouped by mnemonic and signature, and their hash table: a line's
    // mnemonic and operand kinds lead straight to the form it can be.
    std::array<Spelling, MaxSpellings> Spellings{};
    std::size_t SpellingCount = 0;
    std::array<SpellingSlot, SpellingSlotCount> SpellingSlots{};
};

// The one table, built at compile time from InstrCatalog()'s entries.
const FormTable& InstrFormTable();

// The form of the entry at a catalogue position, or nullptr when the position holds none.
const InstrForm* InstrFormAt(int group, int page, int entry);

// The form a 16-bit word is, or nullptr when it is no instruction. A lookup in a table of all
// 65,536 words, filled from the forms' masks and values on first use.
const InstrForm* InstrFormOfCode(std::uint16_t code);

// ---------------------------------------------------------------------------------------------
// The derivation. Each function throws on a template or caption it cannot read, which stops
// the compilation: the table is a constant expression.

namespace instr_forms_detail {

constexpr char ToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToLower(a[i]) != ToLower(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "Rn", "Rm", "R0" or a named register such as "GBR".
constexpr void ReadCaptionRegister(std::string_view text, OperandPattern& pattern) {
    if (text == "Rn") {
        pattern.Field = RegisterField::N;
        return;
    }
    if (text == "Rm") {
        pattern.Field = RegisterField::M;
        return;
    }
    pattern.Field = RegisterField::Fixed;
    if (text == "R0") {
        pattern.Fixed = AsmRegister::R0;
        return;
    }
    for (const NamedRegister& named : NamedRegisters) {
        if (EqualsIgnoringCase(text, named.Name)) {
            pattern.Fixed = named.Register;
            return;
        }
    }
    throw "a caption names an unknown register";
}

// "disp", "disp x 2" or "disp x 4": the step of the displacement.
constexpr std::uint8_t ReadDispScale(std::string_view text) {
    if (text == "disp") {
        return 1;
    }
    if (text == "disp x 2") {
        return 2;
    }
    if (text == "disp x 4") {
        return 4;
    }
    throw "a caption has an unknown displacement";
}

// One operand of a caption, as the generator fills it in.
constexpr OperandPattern ReadCaptionOperand(std::string_view text, bool zeroExtendedImmediate) {
    OperandPattern pattern;
    constexpr std::string_view kPreDecrement[] = {"@ - ", "@ \u2013 "};
    if (text == "#imm") {
        pattern.Shape = OperandShape::Immediate;
        pattern.Signed = !zeroExtendedImmediate;
    } else if (text == "#imm x 4") {
        pattern.Shape = OperandShape::TrapVector;
        pattern.Scale = 4;
    } else if (text == "label") {
        pattern.Shape = OperandShape::BranchTarget;
        pattern.Scale = 2;
    } else if (text == "disp x 2, PC") {
        pattern.Shape = OperandShape::BranchTarget;
        pattern.Scale = 2;
    } else if (text.ends_with(" + PC")) {
        pattern.Shape = OperandShape::RegisterPlusPc;
        ReadCaptionRegister(text.substr(0, text.size() - 5), pattern);
    } else if (text.starts_with("@(") && text.ends_with(")")) {
        const std::string_view inner = text.substr(2, text.size() - 3);
        const std::size_t comma = inner.find(", ");
        if (comma == std::string_view::npos) {
            throw "a caption has an unreadable @(...) operand";
        }
        const std::string_view first = inner.substr(0, comma);
        const std::string_view base = inner.substr(comma + 2);
        if (first == "R0") {
            pattern.Shape = OperandShape::Indexed;
            ReadCaptionRegister(base, pattern);
        } else if (base == "PC") {
            pattern.Shape = OperandShape::PcRelative;
            pattern.Scale = ReadDispScale(first);
        } else {
            pattern.Shape = OperandShape::Displacement;
            pattern.Scale = ReadDispScale(first);
            ReadCaptionRegister(base, pattern);
        }
    } else if (text.starts_with(kPreDecrement[0]) || text.starts_with(kPreDecrement[1])) {
        pattern.Shape = OperandShape::PreDecrement;
        ReadCaptionRegister(text.substr(text.find(' ', 2) + 1), pattern);
    } else if (text.starts_with("@") && text.ends_with(" +")) {
        pattern.Shape = OperandShape::PostIncrement;
        ReadCaptionRegister(text.substr(1, text.size() - 3), pattern);
    } else if (text.starts_with("@")) {
        pattern.Shape = OperandShape::Indirect;
        ReadCaptionRegister(text.substr(1), pattern);
    } else {
        pattern.Shape = OperandShape::Register;
        ReadCaptionRegister(text, pattern);
    }
    return pattern;
}

// The group whose immediates are zero-extended: AND, OR, TST and XOR with #imm. Every other
// 8-bit immediate (ADD, CMP/EQ, MOV) is sign-extended by the processor.
inline constexpr int kLogicGroup = 3;

constexpr void ReadCaption(std::string_view caption, InstrForm& form) {
    // The remark marker, trailing blanks and NEG's full stop are no part of the syntax.
    if (const std::size_t marker = caption.find('*'); marker != std::string_view::npos) {
        caption = caption.substr(0, marker);
    }
    caption = Trim(caption);
    if (caption.ends_with('.')) {
        caption.remove_suffix(1);
    }
    const std::size_t blank = caption.find(' ');
    const std::string_view mnemonic = caption.substr(0, blank);
    if (mnemonic.size() > form.MnemonicChars.size()) {
        throw "a mnemonic is too long";
    }
    // GNU writes the delayed conditional branches "bt.s" where the caption has "BT/S".
    for (std::size_t i = 0; i < mnemonic.size(); ++i) {
        const bool delaySuffix = i + 2 == mnemonic.size() && mnemonic.substr(i) == "/S";
        form.MnemonicChars[i] = delaySuffix ? '.' : ToLower(mnemonic[i]);
    }
    form.MnemonicLength = mnemonic.size();
    form.MnemonicKey = PackMnemonic(form.Mnemonic());

    std::string_view rest = blank == std::string_view::npos ? "" : Trim(caption.substr(blank));
    const bool zeroExtended = form.Group == kLogicGroup;
    if (rest == "disp x 2, PC") {
        form.CaptionOperands[form.CaptionOperandCount++] = ReadCaptionOperand(rest, zeroExtended);
        rest = "";
    }
    while (!rest.empty()) {
        std::size_t end = 0;
        int depth = 0;
        while (end < rest.size() && (rest[end] != ',' || depth > 0)) {
            depth += rest[end] == '(' ? 1 : rest[end] == ')' ? -1 : 0;
            ++end;
        }
        if (form.CaptionOperandCount == MaxOperands) {
            throw "a caption has too many operands";
        }
        form.CaptionOperands[form.CaptionOperandCount++] =
            ReadCaptionOperand(Trim(rest.substr(0, end)), zeroExtended);
        rest = end < rest.size() ? Trim(rest.substr(end + 1)) : "";
    }

    // GNU's spelling: the trap number instead of its vector offset and VBR; the register alone
    // where the command line adds PC + 4 to it.
    for (int i = 0; i < form.CaptionOperandCount; ++i) {
        OperandPattern pattern = form.CaptionOperands[i];
        if (pattern.Shape == OperandShape::TrapVector) {
            pattern.Shape = OperandShape::Immediate;
            pattern.Scale = 1;
            ++i;  // VBR
        } else if (pattern.Shape == OperandShape::RegisterPlusPc) {
            pattern.Shape = OperandShape::Register;
        }
        form.GnuOperands[form.GnuOperandCount++] = pattern;
    }
    const auto signature = [](int count, const std::array<OperandPattern, MaxOperands>& list) {
        return KindSignature(count, count > 0 ? KindOf(list[0].Shape) : OperandKind::None,
                             count > 1 ? KindOf(list[1].Shape) : OperandKind::None);
    };
    for (int i = 0; i < form.GnuOperandCount; ++i) {
        const OperandShape shape = form.GnuOperands[i].Shape;
        form.CountsFromPc = form.CountsFromPc || shape == OperandShape::PcRelative ||
                            shape == OperandShape::BranchTarget;
    }
    form.CaptionSignature = signature(form.CaptionOperandCount, form.CaptionOperands);
    form.GnuSignature = signature(form.GnuOperandCount, form.GnuOperands);
    form.GnuSpellingDiffers = form.GnuOperandCount != form.CaptionOperandCount;
    for (int i = 0; i < form.GnuOperandCount; ++i) {
        form.GnuSpellingDiffers =
            form.GnuSpellingDiffers || form.GnuOperands[i].Shape != form.CaptionOperands[i].Shape;
    }
}

constexpr void ReadTemplate(std::string_view codeTemplate, InstrForm& form) {
    int shift = 16;
    for (const char c : codeTemplate) {
        const int width = c == '@' ? 8 : c == '*' ? 12 : 4;
        shift -= width;
        if (shift < 0) {
            throw "a code template is longer than 16 bits";
        }
        if (const int digit = HexDigit(c); digit >= 0) {
            form.Mask = static_cast<std::uint16_t>(form.Mask | (0xF << shift));
            form.Value = static_cast<std::uint16_t>(form.Value | (digit << shift));
        } else if (c == 'n') {
            form.RnShift = shift;
        } else if (c == 'm') {
            form.RmShift = shift;
        } else if ((c == '#' || c == '@' || c == '*') && shift == 0) {
            form.OperandBits = width;
        } else {
            throw "a code template has an unknown placeholder";
        }
    }
    if (shift != 0) {
        throw "a code template is shorter than 16 bits";
    }
}

constexpr bool MnemonicBefore(const InstrForm& a, const InstrForm& b) {
    return a.MnemonicKey < b.MnemonicKey;
}

}  // namespace instr_forms_detail

constexpr FormTable DeriveInstrFormTable(const TInstrCatalog& catalog) {
    using namespace instr_forms_detail;
    FormTable table;
    table.ByPosition.fill(NoInstrForm);
    int count = 0;
    for (std::size_t g = 0; g < catalog.Groups.size(); ++g) {
        for (std::size_t p = 0; p < catalog.Groups[g].Pages.size(); ++p) {
            const auto& entries = catalog.Groups[g].Pages[p].Entries;
            for (std::size_t e = 0; e < entries.size(); ++e) {
                if (count == InstrFormCount) {
                    throw "the catalogue has more entries than InstrFormCount";
                }
                if (g >= MaxGroups || p >= MaxPages || e >= MaxEntries) {
                    throw "an entry stands outside the catalogue's table";
                }
                table.ByPosition[(g * MaxPages + p) * MaxEntries + e] =
                    static_cast<std::uint8_t>(count);
                InstrForm& form = table.Forms[static_cast<std::size_t>(count)];
                form.Group = static_cast<int>(g);
                form.Page = static_cast<int>(p);
                form.Entry = static_cast<int>(e);
                form.Caption = entries[e].Caption;
                ReadTemplate(entries[e].CodeTemplate, form);
                ReadCaption(entries[e].Caption, form);

                ++count;
            }
        }
    }
    if (count != InstrFormCount) {
        throw "the catalogue has fewer entries than InstrFormCount";
    }
    // No word may belong to two forms: two forms overlap when their literal digits agree
    // wherever both have one.
    for (std::size_t a = 0; a < table.Forms.size(); ++a) {
        for (std::size_t b = a + 1; b < table.Forms.size(); ++b) {
            const InstrForm& x = table.Forms[a];
            const InstrForm& y = table.Forms[b];
            if (((x.Value ^ y.Value) & x.Mask & y.Mask) == 0) {
                throw "two code templates share a code";
            }
        }
    }

    // Stable insertion sort: forms of one mnemonic stay in catalogue order.
    for (std::size_t i = 0; i < table.ByMnemonic.size(); ++i) {
        table.ByMnemonic[i] = static_cast<std::uint8_t>(i);
        for (std::size_t j = i; j > 0 && MnemonicBefore(table.Forms[table.ByMnemonic[j]],
                                                        table.Forms[table.ByMnemonic[j - 1]]);
             --j) {
            std::swap(table.ByMnemonic[j], table.ByMnemonic[j - 1]);
        }
    }
    for (std::size_t first = 0; first < table.ByMnemonic.size();) {
        const std::uint64_t key = table.Forms[table.ByMnemonic[first]].MnemonicKey;
        std::size_t end = first;
        while (end < table.ByMnemonic.size() &&
               table.Forms[table.ByMnemonic[end]].MnemonicKey == key) {
            ++end;
        }
        std::size_t slot = MnemonicSlotOf(key);
        while (table.MnemonicSlots[slot].Count != 0) {
            slot = (slot + 1) & (MnemonicSlotCount - 1);
        }
        table.MnemonicSlots[slot] = {key, static_cast<std::uint8_t>(first),
                                     static_cast<std::uint8_t>(end - first)};
        first = end;
    }

    const auto signatureOf = [&table](const Spelling& spelling) {
        const InstrForm& form = table.Forms[spelling.Form];
        return spelling.Gnu ? form.GnuSignature : form.CaptionSignature;
    };
    const auto spellingBefore = [&](const Spelling& a, const Spelling& b) {
        const std::uint64_t keyA = table.Forms[a.Form].MnemonicKey;
        const std::uint64_t keyB = table.Forms[b.Form].MnemonicKey;
        return keyA < keyB || (keyA == keyB && signatureOf(a) < signatureOf(b));
    };
    for (std::size_t f = 0; f < table.Forms.size(); ++f) {
        for (const bool gnu : {false, true}) {
            if (gnu && !table.Forms[f].GnuSpellingDiffers) {
                continue;
            }
            // Stable insertion sort again: one signature's forms stay in catalogue order.
            std::size_t j = table.SpellingCount++;
            table.Spellings[j] = {static_cast<std::uint8_t>(f), gnu};
            for (; j > 0 && spellingBefore(table.Spellings[j], table.Spellings[j - 1]); --j) {
                std::swap(table.Spellings[j], table.Spellings[j - 1]);
            }
        }
    }
    for (std::size_t first = 0; first < table.SpellingCount;) {
        const std::uint64_t key = table.Forms[table.Spellings[first].Form].MnemonicKey;
        const std::uint32_t signature = signatureOf(table.Spellings[first]);
        std::size_t end = first;
        while (end < table.SpellingCount &&
               table.Forms[table.Spellings[end].Form].MnemonicKey == key &&
               signatureOf(table.Spellings[end]) == signature) {
            ++end;
        }
        std::size_t slot = SpellingSlotOf(key, signature);
        while (table.SpellingSlots[slot].Count != 0) {
            slot = (slot + 1) & (SpellingSlotCount - 1);
        }
        table.SpellingSlots[slot] = {key, signature, static_cast<std::uint16_t>(first),
                                     static_cast<std::uint16_t>(end - first)};
        first = end;
    }
    return table;
}
