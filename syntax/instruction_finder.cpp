/*
 * Works out which instruction a piece of user input means by trying three readings in a fixed
 * order: an Action Replay line, a bare hex code, then a line of assembler. Each reading that
 * succeeds ends in the same code lookup, so the result has the same shape however it was typed.
 * Assembler is first encoded to a code and then decoded again. Failures are returned as a refused
 * result with a message.
 */
#include "instruction_finder.h"

#include <algorithm>

#include "action_replay.h"
#include "asm_line.h"
#include "code_decoder.h"
#include "hex_text.h"
#include "instr_forms.h"
#include "line_encoder.h"
#include "number_text.h"

namespace {

constexpr std::size_t kCodeDigits = 4;
constexpr char kLogColumnSeparator = '\t';

bool AllHexDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
}

// Whether an instruction's name, in any case, starts with the text.
bool StartsAnInstructionName(std::string_view text) {
    // Only the typed character is lowered, so the comparison relies on the table's mnemonics being
    // in lower case.
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const auto& forms = InstrFormTable().Forms;
    // Empty text is excluded because it would count as the start of every name. The size test must
    // come before std::equal, which would otherwise read past the end of a shorter name.
    return !text.empty() && std::any_of(forms.begin(), forms.end(), [&](const InstrForm& form) {
        const std::string_view name = form.Mnemonic();
        return name.size() >= text.size() &&
               std::equal(text.begin(), text.end(), name.begin(),
                          [&](char typed, char named) { return lower(typed) == named; });
    });
}

// The command line of a row copied from the log ("A7FF<TAB>BRA 0x06005002"); the line itself
// when it is none.
std::string_view WithoutLogCode(std::string_view line) {
    // The size test makes index 4 valid. The four digits are dropped without being compared with
    // the command line, which alone decides the result.
    if (line.size() > kCodeDigits && line[kCodeDigits] == kLogColumnSeparator &&
        AllHexDigits(line.substr(0, kCodeDigits))) {
        return line.substr(kCodeDigits + 1);
    }
    return line;
}

FoundInstruction Refused(std::string message) {
    FoundInstruction found;
    found.Status = FindStatus::Refused;
    found.Message = std::move(message);
    return found;
}

// The instruction an Action Replay line writes, or why it writes none.
FoundInstruction FromActionReplay(const ActionReplayCode& code) {
    // Rebuilds the line in one uniform layout for the messages: kind digit, address, blank,
    // four-digit value, as in 16004012 8D80.
    const std::string written =
        FormatHex(HexDigitValue(code.Kind), 1) +
        FormatHex(static_cast<std::int32_t>(code.Address), ActionReplayAddressDigits) + " " +
        FormatHex(code.Value, static_cast<int>(kCodeDigits));
    if (code.Kind == static_cast<char>(ActionReplayKind::ByteWrite)) {
        return Refused("'" + written + "' writes one byte: only a 16-bit write (1AAAAAAA VVVV) " +
                       "writes an instruction's code");
    }
    if (code.Kind != static_cast<char>(ActionReplayKind::WordWrite)) {
        return Refused("'" + written + "' is no Action Replay write: only a 16-bit write " +
                       "(1AAAAAAA VVVV) writes an instruction's code");
    }
    // Instructions are two bytes long and stand at even addresses. The kind is tested first, so a
    // line of another kind is refused for its kind even if its address is odd.
    if (code.Address % 2 != 0) {
        return Refused("'" + written + "' writes at an odd address, where no instruction stands");
    }
    // The line's own address takes the place of the caller's, so PC-relative targets come out
    // right for where the code is written. It is reported back only when the value is an
    // instruction.
    FoundInstruction found = FindCode(code.Value, code.Address);
    if (found.Status == FindStatus::Found) {
        found.Address = code.Address;
    }
    return found;
}

}  // namespace

FoundInstruction FindCode(std::uint16_t code, std::uint32_t pc) {
    const InstrForm* form = InstrFormOfCode(code);
    if (form == nullptr) {
        return Refused("code " + FormatHex(code, static_cast<int>(kCodeDigits)) +
                       " is no SH-2 instruction");
    }
    FoundInstruction found;
    found.Status = FindStatus::Found;
    found.Code = code;
    // Decoding happens only once a form is known to exist. The address is passed on because the
    // request's PC-relative parts depend on it.
    found.Request = DecodeCode(code, pc).Request;
    // A negative shift marks a register field the form does not have; shift 0 is a real position,
    // hence >= 0.
    found.UsesRn = form->RnShift >= 0;
    found.UsesRm = form->RmShift >= 0;
    found.UsesOperand = form->OperandBits > 0;
    return found;
}

FoundInstruction FindInstruction(std::string_view input, std::uint32_t pc) {
    const std::string_view text = TrimBlanks(input);
    // This comes first, and a line read this way is final: even a refusal is returned and not
    // retried as assembler.
    if (const auto code = ReadActionReplayLine(text)) {
        return FromActionReplay(*code);
    }
    if (const auto code = ReadCodeWord(text)) {
        FoundInstruction found = FindCode(*code, pc);
        // A word that can only be a code is returned as it is, found or refused.
        if (!StartsAnInstructionName(text)) {
            return found;
        }
        // For example, add is also the code 0x0ADD, so the code's reading is kept in the result
        // but marked as undecided.
        if (found.Status == FindStatus::Found) {
            found.Status = FindStatus::CodeOrName;
            found.Message = "'" + std::string(text) +
                            "' also starts an instruction's name: type the rest of the "
                            "instruction, or 0x" +
                            FormatHex(found.Code, static_cast<int>(kCodeDigits)) + " for the code";
            return found;
        }
        // A word of no code is read as the start of the instruction.
    }
    const EncodedLine line = EncodeLine(WithoutLogCode(text), pc);
    switch (line.Status) {
        case EncodeStatus::Encoded:
            // Going back through the code gives the same request as typing that code at this
            // address would.
            return FindCode(line.Code, pc);
        case EncodeStatus::Empty:
            // A default result has the status Empty and no message, so blank input is not reported
            // as an error.
            return {};
        case EncodeStatus::Refused:
            break;
    }
    return Refused(line.Message);
}
