// A line's parts as the routine window colours them, over any line: spans in order and apart,
// inside the line, a remark last and to its end, mnemonics and registers the assembler's own;
// and a line the spans take for a remark alone (or blanks) is one the assembler makes nothing of.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "routine_assembler.h"
#include "routine_parts.h"
#include "routine_spans.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find_first_of("\r\n"));
    std::vector<RoutineSpan> spans;
    AppendRoutineLineSpans(line, spans);

    std::size_t after = 0;
    bool onlyRemark = true;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const RoutineSpan& span = spans[i];
        FuzzCheck(span.Length > 0, "no span is empty");
        FuzzCheck(span.Begin >= after, "spans stand in order, apart");
        FuzzCheck(span.Begin + span.Length <= line.size(), "spans stand inside the line");
        after = span.Begin + span.Length;
        const std::string_view text = line.substr(span.Begin, span.Length);
        switch (span.Role) {
            case RoutineSpanRole::Remark:
                FuzzCheck(i + 1 == spans.size() && after == line.size(),
                          "a remark is the last span and runs to the line's end");
                break;
            case RoutineSpanRole::Mnemonic:
                FuzzCheck(IsRoutineMnemonic(text), "a mnemonic is the catalogue's");
                onlyRemark = false;
                break;
            case RoutineSpanRole::Register:
                FuzzCheck(IsRegisterName(text), "a register is one an operand names");
                onlyRemark = false;
                break;
            default:
                onlyRemark = false;
        }
    }
    if (!onlyRemark) {
        return 0;
    }
    // Nothing but blanks before the remark, or before the end: the assembler makes nothing.
    const std::size_t remark = spans.empty() ? line.size() : spans.back().Begin;
    for (const char c : line.substr(0, remark)) {
        if (c != ' ' && c != '\t' && c != '\f' && c != '\v') {
            return 0;
        }
    }
    const std::string text(line);
    const RoutineSourceText source{"fuzz.s", text, false};
    const AssembledRoutine routine = AssembleRoutine(std::span(&source, 1), 0x06004000,
                                                     MaxRoutineBytes, RoutineListing::LeftOut);
    FuzzCheck(routine.Errors.empty() && routine.Bytes.empty(),
              "a line of a remark alone assembles to nothing");
    return 0;
}
