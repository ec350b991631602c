#include "code_pattern.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "delay_slots.h"
#include "hex_digits.h"
#include "listing_notes.h"
#include "number_text.h"

namespace {

constexpr std::size_t kWordDigits = 4;
constexpr std::size_t kByteDigits = 2;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> SplitBlanks(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
        const std::size_t from = at;
        while (at < text.size() && !IsBlank(text[at])) {
            ++at;
        }
        if (at > from) {
            tokens.push_back(text.substr(from, at - from));
        }
    }
    return tokens;
}

bool IsHexOrAny(char c) {
    return c == '?' || HexDigitValue(c) >= 0;
}

// Whether a part is hex: groups of two or four hex digits and "?".
bool IsHexPart(const std::vector<std::string_view>& tokens) {
    if (tokens.empty()) {
        return false;
    }
    for (const std::string_view token : tokens) {
        if (token.size() != kByteDigits && token.size() != kWordDigits) {
            return false;
        }
        for (const char c : token) {
            if (!IsHexOrAny(c)) {
                return false;
            }
        }
    }
    return true;
}

// The nibbles of a hex part: mask 0xF and the digit, or mask 0 for "?".
void AppendNibbles(const std::vector<std::string_view>& tokens, std::vector<std::uint8_t>& masks,
                   std::vector<std::uint8_t>& values) {
    for (const std::string_view token : tokens) {
        for (const char c : token) {
            masks.push_back(c == '?' ? 0 : 0xF);
            values.push_back(c == '?' ? 0 : static_cast<std::uint8_t>(HexDigitValue(c)));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Instruction parts

// A register as a pattern names it: one, or any general register.
struct PatternRegister {
    bool Any = false;
    AsmRegister Register = AsmRegister::None;
};

std::optional<PatternRegister> ReadRegister(std::string_view text) {
    if (text == "r?" || text == "r*") {
        return PatternRegister{true, AsmRegister::None};
    }
    if (text.size() >= 2 && text.size() <= 3 && text[0] == 'r') {
        int number = 0;
        for (const char c : text.substr(1)) {
            if (c < '0' || c > '9') {
                number = -1;
                break;
            }
            number = number * 10 + (c - '0');
        }
        if (number >= 0 && number <= 15 && !(text.size() == 3 && text[1] == '0')) {
            return PatternRegister{false, static_cast<AsmRegister>(number)};
        }
    }
    for (const NamedRegister& named : NamedRegisters) {
        if (text == named.Name) {
            return PatternRegister{false, named.Register};
        }
    }
    return std::nullopt;
}

// A number as a pattern gives one: any ("*"), or a value, with a sign where allowed.
struct PatternNumber {
    bool Any = false;
    std::int64_t Value = 0;
};

std::optional<PatternNumber> ReadPatternNumber(std::string_view text, bool signAllowed) {
    if (text == "*") {
        return PatternNumber{true, 0};
    }
    const bool negative = signAllowed && text.starts_with('-');
    if (negative || (signAllowed && text.starts_with('+'))) {
        text.remove_prefix(1);
    }
    const NumberReading reading = ReadNumber(text, 0xFFFFFFFF);
    if (reading.Fault != NumberFault::None) {
        return std::nullopt;
    }
    const auto value = static_cast<std::int64_t>(reading.Value);
    return PatternNumber{false, negative ? -value : value};
}

// The fields a choice has fixed so far.
struct Fixed {
    std::optional<int> Rn;
    std::optional<int> Rm;
    std::optional<int> Operand;
    std::optional<std::uint32_t> Target;
};

bool FixField(std::optional<int>& field, int value) {
    if (field && *field != value) {
        return false;
    }
    field = value;
    return true;
}

bool MatchRegister(const OperandPattern& pattern, const PatternRegister& reg, Fixed& fixed) {
    if (pattern.Field == RegisterField::Fixed) {
        // "r?" stands for any general register, so also for a form's fixed r0.
        return reg.Any ? pattern.Fixed <= AsmRegister::R15 : reg.Register == pattern.Fixed;
    }
    if (reg.Any) {
        return true;
    }
    if (reg.Register > AsmRegister::R15) {
        return false;
    }
    const int number = static_cast<int>(reg.Register);
    return FixField(pattern.Field == RegisterField::N ? fixed.Rn : fixed.Rm, number);
}

// The operand field of a displacement or PC-relative load's disp, in bytes.
bool MatchDisplacement(const InstrForm& form, const OperandPattern& pattern,
                       const PatternNumber& number, Fixed& fixed) {
    if (number.Any) {
        return true;
    }
    if (number.Value < 0 || number.Value % pattern.Scale != 0 ||
        number.Value / pattern.Scale > OperandFieldMax(form)) {
        return false;
    }
    return FixField(fixed.Operand, static_cast<int>(number.Value / pattern.Scale));
}

// Inside "@(...)": the two parts split at the comma.
bool SplitParenthesis(std::string_view text, std::string_view& first, std::string_view& second) {
    if (!text.starts_with("@(") || !text.ends_with(')')) {
        return false;
    }
    const std::string_view inner = text.substr(2, text.size() - 3);
    const std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    first = inner.substr(0, comma);
    second = inner.substr(comma + 1);
    return true;
}

bool MatchOperand(const InstrForm& form, const OperandPattern& pattern, std::string_view text,
                  Fixed& fixed) {
    if (text == "*") {
        return true;
    }
    switch (pattern.Shape) {
        case OperandShape::Register:
        case OperandShape::RegisterPlusPc: {
            const auto reg = ReadRegister(text);
            return reg && MatchRegister(pattern, *reg, fixed);
        }
        case OperandShape::Indirect: {
            const auto reg = text.starts_with('@') ? ReadRegister(text.substr(1)) : std::nullopt;
            return reg && MatchRegister(pattern, *reg, fixed);
        }
        case OperandShape::PostIncrement: {
            const auto reg = text.starts_with('@') && text.ends_with('+')
                                 ? ReadRegister(text.substr(1, text.size() - 2))
                                 : std::nullopt;
            return reg && MatchRegister(pattern, *reg, fixed);
        }
        case OperandShape::PreDecrement: {
            const auto reg = text.starts_with("@-") ? ReadRegister(text.substr(2)) : std::nullopt;
            return reg && MatchRegister(pattern, *reg, fixed);
        }
        case OperandShape::Indexed: {
            std::string_view first;
            std::string_view second;
            if (!SplitParenthesis(text, first, second)) {
                return false;
            }
            // The index is always r0, which "r?" stands for too.
            const auto index = ReadRegister(first);
            if (!index || !(index->Any || index->Register == AsmRegister::R0)) {
                return false;
            }
            const auto reg = ReadRegister(second);
            return reg && MatchRegister(pattern, *reg, fixed);
        }
        case OperandShape::Displacement: {
            std::string_view first;
            std::string_view second;
            if (!SplitParenthesis(text, first, second)) {
                return false;
            }
            const auto number = ReadPatternNumber(first, false);
            const auto reg = ReadRegister(second);
            return number && reg && MatchRegister(pattern, *reg, fixed) &&
                   MatchDisplacement(form, pattern, *number, fixed);
        }
        case OperandShape::PcRelative: {
            std::string_view first;
            std::string_view second;
            if (SplitParenthesis(text, first, second)) {
                const auto number = ReadPatternNumber(first, false);
                return second == "pc" && number && MatchDisplacement(form, pattern, *number, fixed);
            }
            [[fallthrough]];
        }
        case OperandShape::BranchTarget: {
            const auto number = ReadPatternNumber(text, false);
            if (!number || number->Value > 0xFFFFFFFF) {
                return false;
            }
            if (!number->Any) {
                fixed.Target = static_cast<std::uint32_t>(number->Value);
            }
            return true;
        }
        case OperandShape::Immediate:
        case OperandShape::TrapVector: {
            const auto number =
                text.starts_with('#') ? ReadPatternNumber(text.substr(1), true) : std::nullopt;
            if (!number) {
                return false;
            }
            if (number->Any) {
                return true;
            }
            const int max = OperandFieldMax(form);
            const std::int64_t lowest = pattern.Signed ? -(max + 1) / 2 : 0;
            if (number->Value < lowest || number->Value > max) {
                return false;
            }
            return FixField(fixed.Operand, static_cast<int>(number->Value & max));
        }
    }
    return false;
}

// The operands of an instruction part, split at the commas outside parentheses, in lower case
// and without blanks.
std::vector<std::string> SplitOperands(std::string_view text) {
    std::vector<std::string> operands;
    std::string current;
    int depth = 0;
    bool any = false;
    for (const char c : text) {
        if (IsBlank(c)) {
            continue;
        }
        any = true;
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ',' && depth == 0) {
            operands.push_back(current);
            current.clear();
            continue;
        }
        current += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (any) {
        operands.push_back(current);
    }
    return operands;
}

bool ReadInstructionPart(std::string_view part, std::vector<WordChoice>& choices,
                         std::string& error) {
    std::size_t at = 0;
    while (at < part.size() && IsBlank(part[at])) {
        ++at;
    }
    std::size_t end = at;
    while (end < part.size() && !IsBlank(part[end])) {
        ++end;
    }
    std::string mnemonic;
    for (const char c : part.substr(at, end - at)) {
        mnemonic += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (mnemonic.ends_with("/s")) {
        mnemonic[mnemonic.size() - 2] = '.';
    }
    const std::vector<std::string> operands = SplitOperands(part.substr(end));
    bool known = false;
    for (const InstrForm& form : InstrFormTable().Forms) {
        if (form.Mnemonic() != mnemonic) {
            continue;
        }
        known = true;
        if (static_cast<int>(operands.size()) != form.GnuOperandCount) {
            continue;
        }
        Fixed fixed;
        bool matches = true;
        for (int i = 0; i < form.GnuOperandCount && matches; ++i) {
            matches = MatchOperand(form, form.GnuOperands[static_cast<std::size_t>(i)],
                                   operands[static_cast<std::size_t>(i)], fixed);
        }
        if (!matches) {
            continue;
        }
        WordChoice choice{form.Mask, form.Value, &form, fixed.Target};
        FormFields fields;
        if (fixed.Rn && form.RnShift >= 0) {
            choice.Mask = static_cast<std::uint16_t>(choice.Mask | 0xF << form.RnShift);
            fields.Rn = *fixed.Rn;
        }
        if (fixed.Rm && form.RmShift >= 0) {
            choice.Mask = static_cast<std::uint16_t>(choice.Mask | 0xF << form.RmShift);
            fields.Rm = *fixed.Rm;
        }
        if (fixed.Operand) {
            choice.Mask = static_cast<std::uint16_t>(choice.Mask | OperandFieldMax(form));
            fields.Operand = *fixed.Operand;
        }
        choice.Value = static_cast<std::uint16_t>(WordOf(form, fields) & choice.Mask);
        choices.push_back(choice);
    }
    if (choices.empty()) {
        error =
            known ? "no form of " + mnemonic + " takes the operands of '" + std::string(part) + "'"
                  : "'" + std::string(part) +
                        "' is neither hex (groups of 2 or 4 digits and ?) nor a known "
                        "instruction";
        return false;
    }
    return true;
}

bool ChoiceMatches(const WordChoice& choice, std::uint16_t word, std::uint32_t address) {
    if ((word & choice.Mask) != choice.Value) {
        return false;
    }
    return !choice.Target || CodeTargetOf(word, address) == choice.Target;
}

}  // namespace

bool ReadCodePattern(std::span<const std::string_view> parts, CodePattern& pattern,
                     std::string& error) {
    pattern = {};
    if (parts.empty()) {
        error = "no pattern given";
        return false;
    }
    // All bytes: a byte pattern.
    bool allBytes = true;
    for (const std::string_view part : parts) {
        const auto tokens = SplitBlanks(part);
        allBytes = allBytes && IsHexPart(tokens);
        for (const std::string_view token : tokens) {
            allBytes = allBytes && token.size() == kByteDigits;
        }
    }
    if (allBytes) {
        std::vector<std::uint8_t> masks;
        std::vector<std::uint8_t> values;
        for (const std::string_view part : parts) {
            AppendNibbles(SplitBlanks(part), masks, values);
        }
        for (std::size_t i = 0; i < masks.size(); i += 2) {
            pattern.ByteMasks.push_back(static_cast<std::uint8_t>(masks[i] << 4 | masks[i + 1]));
            pattern.ByteValues.push_back(static_cast<std::uint8_t>(values[i] << 4 | values[i + 1]));
        }
        return true;
    }
    for (const std::string_view part : parts) {
        const auto tokens = SplitBlanks(part);
        if (tokens.empty()) {
            error = "an empty pattern";
            return false;
        }
        if (IsHexPart(tokens)) {
            std::vector<std::uint8_t> masks;
            std::vector<std::uint8_t> values;
            AppendNibbles(tokens, masks, values);
            if (masks.size() % kWordDigits != 0) {
                error = "'" + std::string(part) +
                        "' does not make whole 16-bit words: beside instructions, hex is "
                        "read four digits to a word";
                return false;
            }
            for (std::size_t i = 0; i < masks.size(); i += kWordDigits) {
                WordChoice choice;
                for (std::size_t j = 0; j < kWordDigits; ++j) {
                    choice.Mask = static_cast<std::uint16_t>(choice.Mask << 4 | masks[i + j]);
                    choice.Value = static_cast<std::uint16_t>(choice.Value << 4 | values[i + j]);
                }
                pattern.Words.push_back({choice});
            }
            continue;
        }
        std::vector<WordChoice> choices;
        if (!ReadInstructionPart(part, choices, error)) {
            return false;
        }
        pattern.Words.push_back(std::move(choices));
    }
    return true;
}

bool MatchesAt(const CodePattern& pattern, const unsigned char* image, std::size_t offset,
               std::uint32_t base) {
    if (pattern.Bytes()) {
        for (std::size_t i = 0; i < pattern.ByteMasks.size(); ++i) {
            if ((image[offset + i] & pattern.ByteMasks[i]) != pattern.ByteValues[i]) {
                return false;
            }
        }
        return true;
    }
    for (std::size_t i = 0; i < pattern.Words.size(); ++i) {
        const std::size_t at = offset + 2 * i;
        const auto word = static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]);
        const auto address = static_cast<std::uint32_t>(base + at);
        bool any = false;
        for (const WordChoice& choice : pattern.Words[i]) {
            if (ChoiceMatches(choice, word, address)) {
                any = true;
                break;
            }
        }
        if (!any) {
            return false;
        }
    }
    return true;
}

bool LoadsValue(const unsigned char* image, std::size_t size, std::size_t offset,
                std::uint32_t base, std::optional<std::uint16_t> before, std::uint32_t value) {
    const auto word = static_cast<std::uint16_t>(image[offset] << 8 | image[offset + 1]);
    const PcLoad load = PcLoadOf(word);
    if (load == PcLoad::None) {
        return false;
    }
    auto pc = static_cast<std::uint32_t>(base + offset);
    if (before) {
        const InstrForm* branch = InstrFormOfCode(*before);
        if (branch != nullptr && IsDelayedBranch(branch->Mnemonic())) {
            if (TargetOfDelayedBranch(branch->Mnemonic()) != DelayedBranchTarget::Known) {
                return false;  // where it reads is not known here
            }
            // The slot counts from the branch target + 2, as if it stood at the target - 2.
            pc = *CodeTargetOf(*before, pc - 2) - 2;
        }
    }
    const std::uint32_t target = *CodeTargetOf(word, pc);
    if (target == value) {
        return true;
    }
    if (load == PcLoad::Address) {
        return false;
    }
    const ImageWindow window{image, size, base};
    const auto loaded = window.ValueAt(target, load == PcLoad::Word ? 2 : 4);
    if (!loaded) {
        return false;
    }
    // mov.w sign-extends the word it reads: either reading of it counts.
    const auto extended = load == PcLoad::Word
                              ? static_cast<std::uint32_t>(static_cast<std::int16_t>(*loaded))
                              : *loaded;
    return *loaded == value || extended == value;
}

CodeSearch::CodeSearch(const CodePattern& pattern, std::span<const unsigned char> sample)
    : pattern_(&pattern) {
    std::array<std::size_t, 256> counts{};
    for (const unsigned char byte : sample) {
        ++counts[byte];
    }
    // The fixed bytes a match always holds, and the rarest of them in the sample.
    std::size_t rarest = SIZE_MAX;
    const auto consider = [&](std::size_t place, std::uint8_t value) {
        if (counts[value] < rarest) {
            rarest = counts[value];
            anchorPlace_ = place;
            anchorValue_ = value;
        }
    };
    if (pattern.Bytes()) {
        for (std::size_t i = 0; i < pattern.ByteMasks.size(); ++i) {
            if (pattern.ByteMasks[i] == 0xFF) {
                consider(i, pattern.ByteValues[i]);
            }
        }
        return;
    }
    for (std::size_t i = 0; i < pattern.Words.size(); ++i) {
        const std::vector<WordChoice>& choices = pattern.Words[i];
        for (const int half : {0, 1}) {
            const int shift = half == 0 ? 8 : 0;
            const auto mask = static_cast<std::uint16_t>(0xFF << shift);
            bool fixed = !choices.empty();
            for (const WordChoice& choice : choices) {
                fixed = fixed && (choice.Mask & mask) == mask &&
                        (choice.Value & mask) == (choices.front().Value & mask);
            }
            if (fixed) {
                consider(2 * i + static_cast<std::size_t>(half),
                         static_cast<std::uint8_t>(choices.front().Value >> shift));
            }
        }
    }
    if (anchorPlace_) {
        return;
    }
    // The part that the fewest words match.
    std::size_t fewest = SIZE_MAX;
    std::vector<std::uint64_t> table(0x10000 / 64);
    for (std::size_t i = 0; i < pattern.Words.size(); ++i) {
        std::fill(table.begin(), table.end(), 0);
        std::size_t matched = 0;
        for (std::uint32_t word = 0; word < 0x10000; ++word) {
            for (const WordChoice& choice : pattern.Words[i]) {
                if ((word & choice.Mask) == choice.Value) {
                    table[word / 64] |= std::uint64_t{1} << (word % 64);
                    ++matched;
                    break;
                }
            }
        }
        if (matched < fewest) {
            fewest = matched;
            tablePart_ = i;
            table_ = table;
        }
    }
}

std::size_t CodeSearch::NextCandidate(const unsigned char* image, std::size_t at,
                                      std::size_t to) const {
    if (anchorPlace_) {
        const std::size_t place = *anchorPlace_;
        for (;;) {
            if (at >= to) {
                return to;
            }
            const void* found = std::memchr(image + at + place, anchorValue_, to - at);
            if (found == nullptr) {
                return to;
            }
            const auto start =
                static_cast<std::size_t>(static_cast<const unsigned char*>(found) - image) - place;
            if (start % Step() == 0) {
                return start;
            }
            at = start + 1;
        }
    }
    if (table_.empty()) {
        return at;  // no part narrows the search
    }
    const std::size_t offset = 2 * tablePart_;
    for (; at < to; at += 2) {
        const unsigned word =
            static_cast<unsigned>(image[at + offset]) << 8 | image[at + offset + 1];
        if ((table_[word / 64] >> (word % 64) & 1) != 0) {
            return at;
        }
    }
    return to;
}
