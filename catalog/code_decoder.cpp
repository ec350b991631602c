/*
 * Finds the form that a word matches, then uses that form to split the word into a request's
 * fields.
 */
#include "code_decoder.h"

#include <utility>

#include "field_rules.h"
#include "hex_text.h"
#include "instr_forms.h"

DecodedCode DecodeCode(std::uint16_t word, std::uint32_t pc) {
    DecodedCode decoded;
    TGenRequest& request = decoded.Request;
    // Filled before the lookup, so the early return for an unmatched word still carries them.
    PcFieldTexts pcFields = PcFieldsOf(pc);
    request.PcHighText = std::move(pcFields.High);
    request.PcLowText = std::move(pcFields.Low);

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
    // In hex because GenerateCode reads this text back with ParseHex.
    request.OperandText = FormatHex(fields.Operand, 0);
    return decoded;
}
