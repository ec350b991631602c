// EncodeLine over any text at any address, and the round trip of every code it gives.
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
