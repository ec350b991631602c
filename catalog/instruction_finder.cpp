#include "instruction_finder.h"

#include <algorithm>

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

// The command line of a row copied from the log ("A7FF<TAB>BRA 0x06005002"); the line itself
// when it is none.
std::string_view WithoutLogCode(std::string_view line) {
    // The size test comes first so that index 4 exists; in "A7FF<TAB>BRA 0x06005002" it holds the
    // TAB and the command starts at index 5.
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

FoundInstruction Decoded(std::uint16_t code, std::uint32_t pc) {
    const InstrForm* form = InstrFormOfCode(code);
    if (form == nullptr) {
        return Refused("code " + FormatHex(code, static_cast<int>(kCodeDigits)) +
                       " is no SH-2 instruction");
    }
    FoundInstruction found;
    found.Status = FindStatus::Found;
    found.Code = code;
    found.Request = DecodeCode(code, pc).Request;
    found.UsesRn = form->RnShift >= 0;
    found.UsesRm = form->RmShift >= 0;
    found.UsesOperand = form->OperandBits > 0;
    return found;
}

}  // namespace

FoundInstruction FindInstruction(std::string_view input, std::uint32_t pc) {
    const std::string_view text = TrimBlanks(input);
    if (const auto code = ReadCodeWord(text)) {
        return Decoded(*code, pc);
    }
    const EncodedLine line = EncodeLine(WithoutLogCode(text), pc);
    switch (line.Status) {
        case EncodeStatus::Encoded:
            return Decoded(line.Code, pc);
        case EncodeStatus::Empty:
            return {};
        case EncodeStatus::Refused:
            break;
    }
    return Refused(line.Message);
}
