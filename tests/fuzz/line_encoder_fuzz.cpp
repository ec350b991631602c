// EncodeLine over any text at any address, its two readers held to each other, and the round
// trip of every code it gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "asm_line.h"
#include "code_decoder.h"
#include "code_generator.h"
#include "fuzz_check.h"
#include "gnu_code_text.h"
#include "hex_text.h"
#include "line_encoder.h"
#include "plain_line.h"

namespace {

// The addresses the window can stand at: 06000000 to 060FFBFC, even.
constexpr std::uint32_t WindowPcFirst = 0x06000000;
constexpr std::uint32_t WindowPcLast = 0x060FFBFC;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool anyPc = input.ConsumeBool();
    const std::uint32_t pc = anyPc
                                 ? input.ConsumeIntegral<std::uint32_t>()
                                 : input.ConsumeIntegralInRange(WindowPcFirst, WindowPcLast) & ~1U;
    const std::string line = input.ConsumeRemainingBytesAsString();

    const EncodedLine encoded = EncodeLine(line, pc);

    // EncodeLine gives its full reader's result, message and all, whether its quick reader
    // took the line or not; the quick reader gives a code only where the full one gives it,
    // and reads what the full one reads.
    const EncodedLine full = EncodeLineInFull(line, pc);
    FuzzCheck(full.Status == encoded.Status && full.Code == encoded.Code &&
                  full.Message == encoded.Message,
              "EncodeLine gives what its full reader gives");
    std::uint16_t quick = 0;
    if (EncodePlainLine(line, pc, quick)) {
        FuzzCheck(full.Status == EncodeStatus::Encoded && full.Code == quick,
                  "the quick reader's code is the full reader's");
    }
    if (PlainLine plain; ReadPlainLine(line, plain)) {
        ParsedLine parsed;
        std::string error;
        FuzzCheck(ParseAsmLine(line, parsed, error), "the full reader reads a plain line");
        FuzzCheck(
            parsed.MnemonicKey == plain.MnemonicKey && parsed.OperandCount == plain.OperandCount,
            "both readers read the same mnemonic and operand count");
        for (int i = 0; i < plain.OperandCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const ParsedOperand& operand = parsed.Operands[at];
            FuzzCheck(operand.Kind == plain.Kinds[at] && operand.Register == plain.Registers[at] &&
                          operand.Index == plain.Indexes[at] &&
                          operand.Number == plain.Numbers[at] && !operand.Absolute,
                      "both readers read each operand alike");
        }
    }

    // A blank after each comma changes nothing: operands written close, as GNU's tools write
    // them, and spaced, as the log writes them, read alike (and are read by different paths).
    std::string spaced;
    for (const char c : line) {
        spaced += c;
        if (c == ',') {
            spaced += ' ';
        }
    }
    if (spaced.size() <= MaxOperandText) {  // longer operands are refused for their length
        const EncodedLine again = EncodeLine(spaced, pc);
        FuzzCheck(again.Status == encoded.Status && again.Code == encoded.Code,
                  "blanks after the commas change neither whether a line encodes nor its code");
    }
    if (encoded.Status == EncodeStatus::Refused) {
        FuzzCheck(!encoded.Message.empty(), "a refused line says why");
        FuzzCheck(encoded.Code == 0, "a refused line gives no code");
        return 0;
    }
    FuzzCheck(encoded.Message.empty(), "a line that is encoded or empty has no message");
    if (encoded.Status == EncodeStatus::Empty || anyPc) {
        return 0;
    }

    // The code reads back as the text of some form, and that text encodes to the same code.
    const std::string text = GnuCodeText(encoded.Code, pc);
    const EncodedLine again = EncodeLine(text, pc);
    FuzzCheck(again.Status == EncodeStatus::Encoded && again.Code == encoded.Code,
              "the disassembler's text of a code encodes back to the code");

    const DecodedCode decoded = DecodeCode(encoded.Code, pc);
    if (decoded.IsInstruction) {
        FuzzCheck(GenerateCode(decoded.Request).Code == FormatHex(encoded.Code, 4),
                  "the decoded request generates the code");
    }
    return 0;
}
