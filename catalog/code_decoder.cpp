#include "code_decoder.h"

#include "hex_text.h"
#include "instr_forms.h"

namespace {

// The PC fields hold the address as three high and five low hex digits; joined they read back
// as the same 32-bit address.
constexpr int kPcHighDigits = 3;
constexpr int kPcLowDigits = 5;
constexpr int kPcLowBits = 4 * kPcLowDigits;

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
    const FormFields fields = FieldsOf(*form, word);
    request.RnIndex = fields.Rn;
    request.RmIndex = fields.Rm;
    request.OperandText = FormatHex(fields.Operand, 0);
    return decoded;
}
