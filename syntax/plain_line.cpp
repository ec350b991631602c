#include "plain_line.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "asm_line.h"
#include "blank_chars.h"
#include "byte_words.h"
#include "delay_slots.h"

static_assert(MaxPlainLine <= MaxOperandText, "ParseAsmLine refuses operands this long");

namespace {

// ---------------------------------------------------------------------------------------------
// The reader.

constexpr std::size_t kWord = 8;  // characters in one 64-bit word
// The bytes below this end a mnemonic for ParseAsmLine: the blanks, line and page ends, other
// control characters and the remark marker '!'.
constexpr unsigned kMnemonicEndsBelow = '!' + 1;
constexpr unsigned kLargestDigit = 9;
constexpr unsigned kLettersInAlphabet = 26;
constexpr unsigned kHexLetters = 6;
constexpr std::size_t kLongestRegisterName = 4;
constexpr std::uint64_t kLowerCaseBits = 0x20 * EveryByte;

// The line with at least eight zeros after it: every read within a word past the end stays
// inside, and a zero is the end.
struct PaddedCopy {
    std::array<char, MaxPlainLine + kWord> Chars;  // uninitialised
};

void CopyWord(char* to, const char* from) {
    std::memcpy(to, from, kWord);
}

// Copies the text eight characters at a time: four words at once, each placed no further than
// the last eight characters, so that a text of 8 to 32 characters is copied without a loop or
// a branch on its length.
void CopyPadded(const char* text, std::size_t size, PaddedCopy& copy) {
    char* const out = copy.Chars.data();
    if (size < kWord) {
        std::uint64_t word = 0;
        for (std::size_t i = size; i > 0; --i) {
            word = word << 8 | static_cast<unsigned char>(text[i - 1]);
        }
        if constexpr (std::endian::native != std::endian::little) {
            word = ReverseBytes(word);
        }
        std::memcpy(out, &word, sizeof word);
        std::memset(out + kWord, 0, kWord);
        return;
    }
    const std::size_t last = size - kWord;
    for (std::size_t at = 0; at < size; at += 4 * kWord) {
        for (std::size_t word = 0; word < 4; ++word) {
            const std::size_t from = std::min(at + word * kWord, last);
            CopyWord(out + from, text + from);
        }
    }
    std::memset(out + size, 0, kWord);
}

// The blanks the quick reader skips: the other blanks ParseAsmLine skips (line and page ends)
// leave the line to it.

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) {
        ++p;
    }
    return p;
}

// ASCII letters compare in lower case once bit 5 is set; no other byte gives a lower-case
// letter that way.
unsigned Lower(char c) {
    return static_cast<unsigned char>(c) | 0x20U;
}

bool IsLetter(char c) {
    return Lower(c) - 'a' < kLettersInAlphabet;
}

unsigned DecimalDigit(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';  // wraps below '0'
}

// What the reader finds in a line, packed so that it stays in the processor's registers: the
// encoder compares numbers, not texts.
//
// Registers: five bits per register named, AsmRegister's number, None where there is none.
// Operand i holds bits 10i..10i+4 for its register (the base of @(...)) and 10i+5..10i+9 for
// the first register of @(r0,rn).
constexpr unsigned kRegisterBits = 5;
constexpr unsigned kOperandBits = 2 * kRegisterBits;
constexpr auto kNone = static_cast<std::uint32_t>(AsmRegister::None);
constexpr std::uint32_t kNoRegisters = kNone | kNone << kRegisterBits;
static_assert(kNone < 1U << kRegisterBits);

struct Scan {
    std::uint64_t Key = 0;        // the mnemonic, in lower case as ScanText makes it
    std::uint32_t Signature = 0;  // KindSignature of the operands
    std::uint32_t Registers = kNoRegisters | kNoRegisters << kOperandBits;
    std::int64_t Number = 0;  // of the one operand that gives a number, as no form has two
};

// Each reader below reads one part at p: where it ends (nullptr when p holds no such part) and
// what it gives, returned in registers. What follows the part is its caller's to check.
struct Part {
    const char* End;
    std::uint32_t Value;
};

// r0..r15, its number of one or two digits as ParseAsmLine reads it ("r01" is r1); r16 and up
// are no register here. Worked out without a branch on the number of digits, which a run of
// lines gives no pattern to.
inline Part ReadGeneralRegister(const char* p) {
    const unsigned first = DecimalDigit(p[1]);
    const unsigned second = DecimalDigit(p[2]);
    const unsigned twoDigits = second <= kLargestDigit ? 1 : 0;
    const unsigned number = first + twoDigits * (first * 9 + second);
    const bool valid = (Lower(p[0]) == 'r') & (first <= kLargestDigit) &
                       (number <= static_cast<unsigned>(AsmRegister::R15));
    return {valid ? p + 2 + twoDigits : nullptr, number};
}

// A named register (gbr, macl...).
Part ReadNamedRegister(const char* p) {
    std::uint64_t packed = 0;
    std::size_t length = 0;
    for (; IsLetter(p[length]); ++length) {
        if (length == kLongestRegisterName) {
            return {nullptr, kNone};
        }
        packed |= std::uint64_t{Lower(p[length])} << (8 * (kWord - 1 - length));
    }
    for (std::size_t i = 0; i < NamedRegisterKeys.size(); ++i) {
        if (NamedRegisterKeys[i] == packed) {
            return {p + length, static_cast<std::uint32_t>(NamedRegisters[i].Register)};
        }
    }
    return {nullptr, kNone};
}

// Any register: rN, or a name (none of which starts with r).
inline Part ReadRegister(const char* p) {
    return Lower(*p) == 'r' ? ReadGeneralRegister(p) : ReadNamedRegister(p);
}

// The text the reader reads, and where it ends: a line copied with zeros after it, or a line in
// a caller's buffer, ended by its line feed.
//
// In the copy, a word is loaded from the line itself where it lies inside it: the copy's words
// were only just stored, and a load across two of them would wait for both to be written.
struct CopiedLine {
    const char* Copy;
    const char* Text;
    std::size_t Size;

    bool AtEnd(const char* p) const { return p == Copy + Size; }
    std::uint64_t WordAt(const char* p) const {
        const auto at = static_cast<std::size_t>(p - Copy);
        return LoadFirstLow(at + kWord <= Size ? Text + at : p);
    }
};

struct BufferedLine {
    static bool AtEnd(const char* p) { return *p == '\n'; }
    static std::uint64_t WordAt(const char* p) { return LoadFirstLow(p); }
};

// A line in a caller's buffer that may end in a remark: what is read ends at its line feed or
// at a '!'.
struct RemarkedLine {
    static bool AtEnd(const char* p) { return *p == '\n' || *p == '!'; }
    static std::uint64_t WordAt(const char* p) { return LoadFirstLow(p); }
};

constexpr std::uint64_t kLowNibbles = 0x0F * EveryByte;
constexpr std::uint64_t kLargestNumber = 0xFFFFFFFF;
constexpr std::ptrdiff_t kMostDecimalDigits = 10;  // of a number up to kLargestNumber

// A number read: where it ends (nullptr for none) and its value.
struct NumberPart {
    const char* End;
    std::int64_t Value;
};

// Up to eight hex digits at p, read at once (SWAR); none where p holds none or more than eight
// (leading zeros included).
template <class Text>
NumberPart ReadHexDigits(const char* p, const Text& text) {
    const std::uint64_t word = text.WordAt(p);
    const std::uint64_t lower = word | kLowerCaseBits;
    const std::uint64_t digits = (BytesBelow(word, '9' + 1) & ~BytesBelow(word, '0')) |
                                 (BytesBelow(lower, 'f' + 1) & ~BytesBelow(lower, 'a'));
    const auto count = static_cast<std::size_t>(std::countr_zero(~digits & HighBits)) / 8;
    if (count == 0 || (count == kWord && (DecimalDigit(p[kWord]) <= kLargestDigit ||
                                          Lower(p[kWord]) - 'a' < kHexLetters))) {
        return {nullptr, 0};
    }
    // A digit's value is its low four bits, a letter's (whose bit 6 is set) nine more; the
    // digits moved up so that zeros lead, then neighbours joined, pairs, and halves.
    std::uint64_t v = ((word & kLowNibbles) + 9 * (word >> 6 & EveryByte)) << (8 * (kWord - count));
    v = (v & 0x000F000F000F000F) << 4 | (v >> 8 & 0x000F000F000F000F);
    v = (v & 0x000000FF000000FF) << 8 | (v >> 16 & 0x000000FF000000FF);
    return {p + count, static_cast<std::int64_t>((v & 0xFFFF) << 16 | (v >> 32 & 0xFFFF))};
}

// Decimal digits at p, without a leading 0, up to 32 bits.
[[gnu::always_inline]] inline NumberPart ReadDecimalDigits(const char* p) {
    const char* const first = p;
    std::uint64_t value = 0;
    for (unsigned digit = 0; (digit = DecimalDigit(*p)) <= kLargestDigit; ++p) {
        value = value * 10 + digit;  // wraps only past kMostDecimalDigits, refused below
    }
    const std::ptrdiff_t count = p - first;
    // A leading 0 is read as octal by GNU as.
    const bool valid = count > 0 && count <= kMostDecimalDigits && value <= kLargestNumber &&
                       (*first != '0' || count == 1);
    return {valid ? p : nullptr, static_cast<std::int64_t>(value)};
}

// A number with an optional sign: decimal, or hex after 0x of up to eight digits. Any other is
// ParseAsmLine's to read or refuse.
template <class Text>
[[gnu::always_inline]] inline NumberPart ReadNumber(const char* p, const Text& text) {
    const bool negative = *p == '-';
    p += negative || *p == '+' ? 1 : 0;
    const NumberPart magnitude =
        p[0] == '0' && Lower(p[1]) == 'x' ? ReadHexDigits(p + 2, text) : ReadDecimalDigits(p);
    return {magnitude.End, negative ? -magnitude.Value : magnitude.Value};
}

// The base of "@(...)" after its first part: a comma, the register and ')'.
inline Part ReadBase(const char* p) {
    if (p == nullptr || *p != ',' || !IsLetter(p[1])) {
        return {nullptr, kNone};
    }
    const Part base = ReadRegister(p + 1);
    // ParseAsmLine refuses @(disp,pc), asking for the target's address.
    if (base.End == nullptr || base.Value == static_cast<std::uint32_t>(AsmRegister::Pc) ||
        *base.End != ')') {
        return {nullptr, kNone};
    }
    return {base.End + 1, base.Value};
}

constexpr auto KindNumber(OperandKind kind) {
    return static_cast<std::uint32_t>(kind);
}
static_assert(KindNumber(OperandKind::PostIncrement) == KindNumber(OperandKind::Indirect) + 1 &&
              KindNumber(OperandKind::PreDecrement) == KindNumber(OperandKind::Indirect) + 2);

// One operand read: where it ends (nullptr for none), its kind and its two registers (see Scan),
// and its number where it gives one.
struct OperandPart {
    const char* End;
    std::uint32_t Kind;
    std::uint32_t Registers;
    bool HasNumber;
    std::int64_t Number;
};

// One operand at p. Every number is read at one place, after its "#", its "@(" or nothing.
template <class Text>
[[gnu::always_inline]] inline OperandPart ReadOperand(const char* p, const Text& text) {
    OperandPart operand{nullptr, 0, kNoRegisters, false, 0};
    Part reg{nullptr, kNone};
    std::uint32_t index = kNone;
    const char first = *p;
    if (Lower(first) == 'r') {
        operand.Kind = KindNumber(OperandKind::Register);
        reg = ReadGeneralRegister(p);
    } else if (first == '@') {
        if (p[1] == '(') {
            p += 2;
            if (IsLetter(*p)) {
                operand.Kind = KindNumber(OperandKind::Indexed);
                const Part indexPart = ReadRegister(p);
                index = indexPart.Value;
                reg = ReadBase(indexPart.End);
            } else {
                operand.Kind = KindNumber(OperandKind::Displacement);
                operand.HasNumber = true;
            }
        } else {
            const bool preDecrement = p[1] == '-';
            reg = ReadGeneralRegister(p + (preDecrement ? 2 : 1));
            const bool postIncrement = reg.End != nullptr && !preDecrement && *reg.End == '+';
            operand.Kind = KindNumber(OperandKind::Indirect) + (postIncrement ? 1 : 0) +
                           (preDecrement ? 2 : 0);
            reg.End += postIncrement ? 1 : 0;
        }
    } else if (IsLetter(first)) {
        operand.Kind = KindNumber(OperandKind::Register);
        reg = ReadNamedRegister(p);
    } else {
        const bool immediate = first == '#';
        operand.Kind = KindNumber(immediate ? OperandKind::Immediate : OperandKind::Target);
        p += immediate ? 1 : 0;
        operand.HasNumber = true;
    }
    if (operand.HasNumber) {
        const NumberPart number = ReadNumber(p, text);
        operand.Number = number.Value;
        reg = operand.Kind == KindNumber(OperandKind::Displacement) ? ReadBase(number.End)
                                                                    : Part{number.End, kNone};
    }
    operand.End = reg.End;
    operand.Registers = reg.Value | index << kRegisterBits;
    return operand;
}

// Reads a line of the shapes plain_line.h names, from p on, into scan; returns where the line
// ends, or nullptr for a line of any other shape.
template <class Text>
const char* ScanText(const char* p, const Text& text, Scan& scan) {
    p = SkipBlanks(p);
    // The mnemonic, which ends within its first eight characters, at the first byte below
    // kMnemonicEndsBelow: the lowest byte flagged, where no borrow from below reaches (SWAR).
    const std::uint64_t word = text.WordAt(p);
    const std::uint64_t stops = (word - kMnemonicEndsBelow * EveryByte) & ~word & HighBits;
    const auto length = static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    if (length == 0 || length == kWord) {
        return nullptr;  // an empty line, or a word longer than any mnemonic
    }
    // In lower case by setting bit 5 of every byte, packed first character highest. That
    // lowers the capitals; among the other bytes a mnemonic may hold, it gives a character of
    // a mnemonic ('.', '/', a digit or a letter) only to that same character, so the key is a
    // form's only where ParseAsmLine's is the same.
    scan.Key = ReverseBytes((word | kLowerCaseBits) & ~(~std::uint64_t{0} << (8 * length)));
    p += length;
    if (IsBlank(*p)) {
        p = SkipBlanks(p + 1);
    } else if (!text.AtEnd(p)) {
        return nullptr;  // a remark, a control character
    }
    // Each operand's kind and registers enter at the top and move down as the next comes (see
    // Scan): shifts by constants; after one operand they are moved down once more.
    std::uint32_t count = 0;
    std::uint32_t kinds = 0;
    std::uint32_t registers = kNoRegisters | kNoRegisters << kOperandBits;
    int numbers = 0;
    if (!text.AtEnd(p)) {
        for (;;) {
            const OperandPart operand = ReadOperand(p, text);
            if (operand.End == nullptr) {
                return nullptr;
            }
            kinds = kinds >> 8 | operand.Kind << (8 * MaxOperands);
            registers = registers >> kOperandBits | operand.Registers << kOperandBits;
            if (operand.HasNumber) {
                scan.Number = operand.Number;
                ++numbers;
            }
            p = operand.End;
            ++count;
            if (*p != ',') {
                p = SkipBlanks(p);
                if (*p != ',') {
                    break;
                }
            }
            if (count == MaxOperands) {
                return nullptr;  // more operands than any form takes
            }
            ++p;
            if (IsBlank(*p)) {
                p = SkipBlanks(p + 1);
            }
        }
    }
    static_assert(MaxOperands == 2);
    const bool one = count == 1;
    scan.Signature = (one ? kinds >> 8 : kinds) | count;
    scan.Registers = one ? registers >> kOperandBits | kNoRegisters << kOperandBits : registers;
    // Anything else after an operand ("r1.", "12h", "r1+4", a remark, a NUL) is
    // ParseAsmLine's, and so is a line with two numbers, which no form takes.
    return text.AtEnd(p) && numbers <= 1 ? p : nullptr;
}

// A line given whole, read from a copy.
inline bool ScanLine(std::string_view line, Scan& scan) {
    if (line.size() > MaxPlainLine) {
        return false;
    }
    PaddedCopy copy;
    CopyPadded(line.data(), line.size(), copy);
    return ScanText(copy.Chars.data(), CopiedLine{copy.Chars.data(), line.data(), line.size()},
                    scan) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// The rules: for each spelling of a form (see FormTable), the registers its operands must name
// and how its code comes from them, worked out from the same forms and arithmetic as the full
// reader's DetailsFit and FillFields.

constexpr std::uint16_t kImmediateField = 0xFF;

// A spelling's code from a line's registers and number. Its registers fit when
// (Registers & RegisterMask) == RegisterWant (see Scan). Its number is counted in steps of
// 1 << StepShift bytes from the origin (the PC's bits in OriginMask, plus 4) where it counts
// from the PC, from 0 elsewhere, and fits within [LowestStep, LowestStep + StepSpan]; its
// field is the step's low bits. A spelling without a number reads 0, within [0, 0].
struct PlainRule {
    std::uint32_t RegisterMask = 0;
    std::uint32_t RegisterWant = 0;
    std::uint32_t OriginMask = 0;
    // All ones where the number counts from the PC (a target, never below 0), else 0: the
    // arithmetic chooses by masks, not by a branch, as a run of lines follows no pattern.
    std::int32_t FromPc = 0;
    std::uint16_t Value = 0;
    std::uint16_t FieldMask = 0;
    std::array<std::uint16_t, MaxOperands> Fields{};  // each operand's register field, or 0
    std::array<std::uint8_t, MaxOperands> Shifts{};   // where the field stands in the code
    std::int16_t LowestStep = 0;
    std::uint16_t StepSpan = 0;  // the highest step less LowestStep
    std::uint8_t StepShift = 0;
    std::uint8_t AlignMask = 0;  // the bytes that must be 0 for a whole step
};
static_assert(sizeof(PlainRule) <= 32, "two rules to a cache line");

// The spellings of one mnemonic and signature: Rules[First, First + Count).
struct PlainSlot {
    std::uint64_t Key = 0;
    std::uint32_t Signature = 0;
    std::uint16_t First = 0;
    std::uint16_t Count = 0;  // 0: a free slot
};

constexpr std::size_t kPlainSlotBits = 10;
constexpr std::size_t kPlainSlotCount = std::size_t{1} << kPlainSlotBits;  // under a third full

std::size_t PlainSlotOf(std::uint64_t key, std::uint32_t signature) {
    return static_cast<std::size_t>(((key ^ signature) * 0x9E3779B97F4A7C15ULL) >>
                                    (64 - kPlainSlotBits));
}

struct PlainRules {
    std::array<PlainRule, MaxSpellings> Rules{};  // in the order of FormTable's Spellings
    std::array<PlainLineFacts, MaxSpellings> Facts{};
    std::array<PlainSlot, kPlainSlotCount> Slots{};
};

// Fills the rule's part for operand at of a spelling; false for a shape the quick reader never
// reads ("Rm + PC").
bool AddOperand(const InstrForm& form, const OperandPattern& pattern, std::size_t at,
                PlainRule& rule) {
    const OperandShape shape = pattern.Shape;
    const unsigned shift = kOperandBits * static_cast<unsigned>(at);
    const OperandKind kind = KindOf(shape);
    if (kind == OperandKind::RegisterPlusNumber) {
        return false;
    }
    if (kind != OperandKind::Target && kind != OperandKind::Immediate) {
        // A fixed register, or any of r0..r15 (AsmRegister's bit 4 clear).
        constexpr std::uint32_t kAll = (1U << kRegisterBits) - 1;
        constexpr std::uint32_t kHighBit = 1U << (kRegisterBits - 1);
        static_assert(static_cast<unsigned>(AsmRegister::R15) < kHighBit &&
                      static_cast<unsigned>(AsmRegister::Sr) == kHighBit);
        const bool fixed = pattern.Field == RegisterField::Fixed;
        rule.RegisterMask |= (fixed ? kAll : kHighBit) << shift;
        rule.RegisterWant |= (fixed ? static_cast<std::uint32_t>(pattern.Fixed) : 0) << shift;
        const int codeShift = pattern.Field == RegisterField::N   ? form.RnShift
                              : pattern.Field == RegisterField::M ? form.RmShift
                                                                  : -1;
        if (codeShift >= 0) {
            rule.Shifts[at] = static_cast<std::uint8_t>(codeShift);
            rule.Fields[at] = static_cast<std::uint16_t>(0xF << codeShift);
        }
    }
    if (shape == OperandShape::Indexed) {
        // Its first register is r0.
        rule.RegisterMask |= ((1U << kRegisterBits) - 1) << (shift + kRegisterBits);
        rule.RegisterWant |= static_cast<std::uint32_t>(AsmRegister::R0) << (shift + kRegisterBits);
    }
    if (!HasNumber(shape)) {
        return true;
    }
    const int fieldMax = OperandFieldMax(form);
    rule.StepShift = static_cast<std::uint8_t>(std::countr_zero(unsigned{pattern.Scale}));
    rule.AlignMask = static_cast<std::uint8_t>(pattern.Scale - 1);
    rule.FieldMask = static_cast<std::uint16_t>(fieldMax);
    std::int64_t lowest = 0;
    std::int64_t highest = fieldMax;
    if (shape == OperandShape::Immediate) {
        // Any byte, signed or not, as the full reader takes it, and its low 8 bits.
        lowest = ImmediateLowest;
        highest = ImmediateHighest;
        rule.FieldMask = kImmediateField;
    } else if (shape == OperandShape::PcRelative || shape == OperandShape::BranchTarget) {
        const TargetStepRange range = TargetStepsOf(form, pattern);
        rule.FromPc = -1;
        // PcOrigin's rule, as the PC's bits it keeps before it adds 4.
        rule.OriginMask = PcOrigin(pattern, 0xFFFFFFFF) - 4;
        lowest = range.Lowest;
        highest = range.Highest;
    }
    rule.LowestStep = static_cast<std::int16_t>(lowest);
    rule.StepSpan = static_cast<std::uint16_t>(highest - lowest);
    return rule.LowestStep == lowest && rule.StepSpan == highest - lowest;
}

// The rule of a spelling; false when the quick reader cannot use it.
bool RuleOf(const InstrForm& form, const Spelling& spelling, PlainRule& rule) {
    const int count = spelling.Gnu ? form.GnuOperandCount : form.CaptionOperandCount;
    const auto& patterns = spelling.Gnu ? form.GnuOperands : form.CaptionOperands;
    rule = PlainRule{};
    rule.Value = form.Value;
    int numbers = 0;
    for (int i = 0; i < count; ++i) {
        const OperandPattern& pattern = patterns[static_cast<std::size_t>(i)];
        numbers += HasNumber(pattern.Shape) ? 1 : 0;
        if (!AddOperand(form, pattern, static_cast<std::size_t>(i), rule)) {
            return false;
        }
    }
    // Each register field set once, as SetRegister sets it, and at most one number.
    return (rule.Fields[0] & rule.Fields[1]) == 0 && numbers <= 1;
}

PlainRules BuildPlainRules() {
    PlainRules rules;
    const FormTable& table = InstrFormTable();
    std::array<bool, MaxSpellings> usable{};
    for (std::size_t i = 0; i < table.SpellingCount; ++i) {
        const InstrForm& form = table.Forms[table.Spellings[i].Form];
        usable[i] = RuleOf(form, table.Spellings[i], rules.Rules[i]);
        rules.Facts[i] = {rules.Rules[i].FromPc != 0, IsDelayedBranch(form.Mnemonic()),
                          IsSlotIllegal(form.Mnemonic())};
    }
    const auto insert = [&rules](std::uint64_t key, const SpellingSlot& spelled) {
        std::size_t slot = PlainSlotOf(key, spelled.Signature);
        while (rules.Slots[slot].Count != 0) {
            slot = (slot + 1) & (kPlainSlotCount - 1);
        }
        rules.Slots[slot] = {key, spelled.Signature, spelled.First, spelled.Count};
    };
    constexpr std::uint64_t kDotS = std::uint64_t{'.'} << 8 | 's';
    for (const SpellingSlot& spelled : table.SpellingSlots) {
        // A signature with a spelling the quick reader cannot use is left to the full reader
        // whole, so that the first spelling that fits decides, as there.
        bool all = spelled.Count != 0 && spelled.Key != 0;
        for (std::size_t i = spelled.First; all && i < spelled.First + spelled.Count; ++i) {
            all = usable[i];
        }
        if (!all) {
            continue;
        }
        insert(spelled.Key, spelled);
        // "bt/s" for "bt.s", as the full reader reads it: the key's last two characters.
        const auto trailing = static_cast<unsigned>(std::countr_zero(spelled.Key)) / 8 * 8;
        if ((spelled.Key >> trailing & 0xFFFF) == kDotS) {
            insert(spelled.Key ^ (std::uint64_t{'.' ^ '/'} << (trailing + 8)), spelled);
        }
    }
    return rules;
}

// Built when the program starts, from the form table, which is a constant by then. Until then
// (a static initialiser elsewhere) every slot is free and the quick reader takes no line.
const PlainRules kRules = BuildPlainRules();

// The code of the spelling for the line at pc; false when its number does not fit.
bool CodeOf(const PlainRule& rule, const Scan& scan, std::uint32_t pc, std::uint16_t& code) {
    const std::int64_t number = scan.Number;
    const std::uint32_t origin = (pc & rule.OriginMask) + 4;
    const std::int64_t fromPc =
        std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - origin)};
    const std::int64_t bytes = number ^ ((number ^ fromPc) & rule.FromPc);
    const std::int64_t steps = bytes >> rule.StepShift;
    const bool fits = ((number & rule.FromPc) >= 0) & ((bytes & rule.AlignMask) == 0) &
                      (static_cast<std::uint64_t>(steps - rule.LowestStep) <= rule.StepSpan);
    const std::uint32_t registers = scan.Registers;
    code = static_cast<std::uint16_t>(
        rule.Value | (static_cast<std::uint32_t>(steps) & rule.FieldMask) |
        ((registers << rule.Shifts[0]) & rule.Fields[0]) |
        ((registers >> kOperandBits << rule.Shifts[1]) & rule.Fields[1]));
    return fits;
}

// The rule of the spelling that makes the code of a line scanned; nullptr for none.
inline const PlainRule* RuleOfScan(const Scan& scan) {
    for (std::size_t slot = PlainSlotOf(scan.Key, scan.Signature); kRules.Slots[slot].Count != 0;
         slot = (slot + 1) & (kPlainSlotCount - 1)) {
        const PlainSlot& found = kRules.Slots[slot];
        if (found.Key != scan.Key || found.Signature != scan.Signature) {
            continue;
        }
        // The first spelling whose registers fit decides, as in the full reader.
        for (std::size_t i = found.First; i < std::size_t{found.First} + found.Count; ++i) {
            const PlainRule& rule = kRules.Rules[i];
            if ((scan.Registers & rule.RegisterMask) == rule.RegisterWant) {
                return &rule;
            }
        }
        return nullptr;
    }
    return nullptr;
}

inline bool EncodeScan(const Scan& scan, std::uint32_t pc, std::uint16_t& code,
                       PlainLineFacts* facts = nullptr) {
    const PlainRule* rule = RuleOfScan(scan);
    if (rule == nullptr) {
        return false;
    }
    if (facts != nullptr) {
        *facts = kRules.Facts[static_cast<std::size_t>(rule - kRules.Rules.data())];
    }
    return CodeOf(*rule, scan, pc, code);
}

}  // namespace

bool ReadPlainLine(std::string_view line, PlainLine& plain) {
    Scan scan;
    if (!ScanLine(line, scan)) {
        return false;
    }
    // The mnemonic as ParseAsmLine packs it, which the scan's key equals only where it is a
    // form's (see ScanText).
    plain.MnemonicKey = 0;
    std::size_t at = line.find_first_not_of(" \t");
    for (std::size_t i = 0; i < kWord && at < line.size() &&
                            static_cast<unsigned char>(line[at]) >= kMnemonicEndsBelow;
         ++i, ++at) {
        const auto c = static_cast<unsigned char>(line[at]);
        plain.MnemonicKey |= std::uint64_t{c >= 'A' && c <= 'Z' ? c | 0x20U : c} << (56 - 8 * i);
    }
    plain.OperandCount = static_cast<int>(scan.Signature & 0xFF);
    for (std::size_t i = 0; i < MaxOperands; ++i) {
        const auto kind = static_cast<OperandKind>(scan.Signature >> (8 * (i + 1)) & 0xFF);
        const std::uint32_t registers = scan.Registers >> (kOperandBits * i);
        plain.Kinds[i] = kind;
        plain.Registers[i] = static_cast<AsmRegister>(registers & ((1U << kRegisterBits) - 1));
        plain.Indexes[i] =
            static_cast<AsmRegister>(registers >> kRegisterBits & ((1U << kRegisterBits) - 1));
        const bool number = kind == OperandKind::Displacement || kind == OperandKind::Target ||
                            kind == OperandKind::Immediate;
        plain.Numbers[i] = number ? scan.Number : 0;
    }
    return true;
}

bool EncodePlainLine(std::string_view line, std::uint32_t pc, std::uint16_t& code) {
    Scan scan;
    return ScanLine(line, scan) && EncodeScan(scan, pc, code);
}

bool EncodePlainLine(std::string_view line, std::uint32_t pc, std::uint16_t& code,
                     bool& countsFromPc) {
    Scan scan;
    PlainLineFacts facts;
    const bool encoded = ScanLine(line, scan) && EncodeScan(scan, pc, code, &facts);
    countsFromPc = facts.CountsFromPc;
    return encoded;
}

namespace {

template <class Text>
bool EncodeInBuffer(const char* text, std::uint32_t pc, std::uint16_t& code, std::size_t& length,
                    PlainLineFacts* facts = nullptr) {
    Scan scan;
    const char* const end = ScanText(text, Text{}, scan);
    if (end == nullptr) {
        return false;
    }
    length = static_cast<std::size_t>(end - text);
    return length <= MaxPlainLine && EncodeScan(scan, pc, code, facts);
}

}  // namespace

bool EncodePlainLineAt(const char* text, std::uint32_t pc, std::uint16_t& code,
                       std::size_t& length) {
    return EncodeInBuffer<BufferedLine>(text, pc, code, length);
}

bool EncodePlainStatementAt(const char* text, std::uint32_t pc, std::uint16_t& code,
                            std::size_t& length, PlainLineFacts& facts) {
    return EncodeInBuffer<RemarkedLine>(text, pc, code, length, &facts);
}

bool ReadPlainLineForm(std::string_view line, PlainLineForm& form) {
    Scan scan;
    const PlainRule* rule = nullptr;
    if (!ScanLine(line, scan) || (rule = RuleOfScan(scan)) == nullptr) {
        return false;
    }
    form.Rule = static_cast<std::uint16_t>(rule - kRules.Rules.data());
    form.Registers = scan.Registers;
    return true;
}

bool EncodePlainLineForm(const PlainLineForm& form, std::int64_t number, std::uint32_t pc,
                         std::uint16_t& code) {
    // The numbers the quick reader reads: a sign and up to 32 bits.
    if (number < -static_cast<std::int64_t>(kLargestNumber) ||
        number > static_cast<std::int64_t>(kLargestNumber)) {
        return false;
    }
    Scan scan;
    scan.Registers = form.Registers;
    scan.Number = number;
    return CodeOf(kRules.Rules[form.Rule], scan, pc, code);
}
