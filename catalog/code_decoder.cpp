#include "code_decoder.h"

#include "hex_text.h"
#include "instr_forms.h"

namespace {

// The PC fields hold the address as three high and five low hex digits; joined they read back
// as the same 32-bit address.
constexpr int kPcHighDigits = 3;
constexpr int kPcLowDigits = 5;
constexpr int kPcLowBits = 4 * kPcLowDigits;

int FieldAt(std::uint16_t word, int shift) {
    return shift < 0 ? 0 : (word >> shift) & 0xF;
}

}  // namespace

DecodedCode DecodeCode(std::uint16_t word, std::uint32_t pc) {
    DecodedCode decoded;
    TGenRequest& request = decoded.Request;
    request.PcHighText = FormatHex(static_cast<std::int32_t>(pc >> kPcLowBits), kPcHighDigits);
    request.PcLowText =
        FormatHex(static_cast<std::int32_t>(pc & ((1U << kPcLowBits) - 1)), kPcLowDigits);

    const InstrForm* form = InstrFormOfCode(word);
    if (form == nullptr) {
        return decoded;
    }
    decoded.IsInstruction = true;
    request.Group = form->Group;
    request.Page = form->Page;
    request.Entry = form->Entry;
    request.RnIndex = FieldAt(word, form->RnShift);
    request.RmIndex = FieldAt(word, form->RmShift);
    const int operand = word & ((1 << form->OperandBits) - 1);
    request.OperandText = FormatHex(operand, 0);
    return decoded;
}
