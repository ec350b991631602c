// GenerateCode over any position, registers and field texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "code_generator.h"
#include "fuzz_check.h"
#include "hex_text.h"
#include "instr_catalog.h"

namespace {

// Mostly positions and registers near the real ones, now and then any integer at all.
int Index(FuzzedDataProvider& input, int count) {
    // Both ends are included, so a count of 16 gives -1 to 16: the places 0 to 15 and one step
    // outside on either side.
    return input.ConsumeBool() ? input.ConsumeIntegralInRange(-1, count)
                               : input.ConsumeIntegral<int>();
}

// The largest operand a template's length lets through.
std::int32_t OperandLimit(std::string_view codeTemplate) {
    // Four characters or more allow one hex digit (up to 15), three allow two (up to 255), and
    // fewer allow three (up to 4095).
    return codeTemplate.size() >= 4 ? 0xF : codeTemplate.size() == 3 ? 0xFF : 0xFFF;
}

}  // namespace

// Builds one request, generates its code, and checks the result against the catalog entry at the
// same position. The result's operand is then fed back to see that it is stable.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    TGenRequest request;
    request.Group = Index(input, MaxGroups);
    request.Page = Index(input, MaxPages);
    request.Entry = Index(input, MaxEntries);
    request.RnIndex = Index(input, 16);
    request.RmIndex = Index(input, 16);
    request.OperandText = input.ConsumeRandomLengthString(12);
    request.PcHighText = input.ConsumeBool() ? "060" : input.ConsumeRandomLengthString(12);
    // Read last because it takes every byte left; a field read after it would get no input.
    request.PcLowText = input.ConsumeRemainingBytesAsString();

    const TGenResult result = GenerateCode(request);
    // Looked up with the same unclamped indexes the generator got. Null means the position has no
    // entry, and that case has a fixed result of its own.
    const TInstrEntry* entry = InstrEntryAt(request.Group, request.Page, request.Entry);

    // Checked before the entry is looked at, so even a position without an entry must give back a
    // non-empty operand.
    FuzzCheck(IsUpperHex(result.OperandText), "the operand comes back as upper-case hex");
    // A lone "0" is the one text that may start with a zero.
    FuzzCheck(result.OperandText.size() == 1 || result.OperandText.front() != '0',
              "the operand comes back without leading zeros");
    if (entry == nullptr) {
        FuzzCheck(result.Code == "----", "a position without an entry gives the code ----");
        FuzzCheck(result.CommandLine.empty(), "a position without an entry has no command line");
        return 0;
    }

    // The length is settled before the loop below indexes the code by template position.
    FuzzCheck(result.Code.size() == 4 && IsUpperHex(result.Code),
              "a code is four upper-case hex digits");
    const std::string_view codeTemplate = entry->CodeTemplate;
    for (std::size_t i = 0; i < codeTemplate.size(); ++i) {
        // Only 0-9 and upper-case A-F count as fixed digits; any other template character leaves
        // its place in the code unchecked here.
        if (IsUpperHexDigit(codeTemplate[i])) {
            FuzzCheck(result.Code[i] == codeTemplate[i],
                      "the template's fixed digits stand in the code");
        }
    }
    FuzzCheck(!result.CommandLine.empty(), "an entry has a command line");
    FuzzCheck(result.CommandLine.find('*') == std::string::npos,
              "the command line stops before the remark marker");
    FuzzCheck(ParseHex(result.OperandText, -1) <= OperandLimit(codeTemplate),
              "the operand is clamped to the template's field");

    // The operand field shows the value the code holds: generating again from it changes
    // nothing.
    TGenRequest again = request;
    // Only the operand is replaced. Group, page, entry, registers and PC texts stay as they were,
    // so any difference in the second result comes from the repaired operand.
    again.OperandText = result.OperandText;
    const TGenResult second = GenerateCode(again);
    FuzzCheck(second.Code == result.Code && second.CommandLine == result.CommandLine &&
                  second.OperandText == result.OperandText,
              "generating from the repaired operand gives the same result");
    return 0;
}
