// AssembleRoutine over any text at any origin: never a crash, every error names a line of the
// source, and a routine that is accepted reads back: each line that is one instruction gives
// one word, which is an instruction that encodes again to itself where it stands. Laid out
// again until its symbols settle it is the same routine, messages and all, and so it is read in
// place from a padded buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "gnu_code_text.h"
#include "instr_forms.h"
#include "line_encoder.h"
#include "routine_assembler.h"
#include "routine_layout.h"

namespace {

// A line that is one instruction and nothing else: no label, directive, ';' or pool load.
bool IsPlainInstruction(std::string_view text) {
    // "(literal pool)" and the like: what the assembler added, not a source line.
    if (text.empty() || text.front() == '.' || text.front() == '#' || text.front() == '!' ||
        text.front() == '(') {
        return false;
    }
    return text.find_first_of(":;=#\"'") == std::string_view::npos;
}

// The same errors, and where there are none the same bytes, pieces and listing.
bool SameRoutine(const AssembledRoutine& one, const AssembledRoutine& other) {
    if (one.Errors.size() != other.Errors.size() || one.ErrorsLeftOut != other.ErrorsLeftOut) {
        return false;
    }
    for (std::size_t i = 0; i < one.Errors.size(); ++i) {
        if (one.Errors[i].Line != other.Errors[i].Line ||
            one.Errors[i].Message != other.Errors[i].Message) {
            return false;
        }
    }
    if (!one.Errors.empty()) {
        return true;
    }
    if (one.Bytes != other.Bytes || one.Gaps != other.Gaps ||
        one.Pieces.size() != other.Pieces.size() || one.Listing.size() != other.Listing.size()) {
        return false;
    }
    for (std::size_t i = 0; i < one.Pieces.size(); ++i) {
        if (one.Pieces[i].Address != other.Pieces[i].Address ||
            one.Pieces[i].Begin != other.Pieces[i].Begin ||
            one.Pieces[i].End != other.Pieces[i].End) {
            return false;
        }
    }
    for (std::size_t i = 0; i < one.Listing.size(); ++i) {
        const RoutineListingLine& a = one.Listing[i];
        const RoutineListingLine& b = other.Listing[i];
        if (a.Address != b.Address || a.Line != b.Line || a.Begin != b.Begin || a.End != b.End ||
            a.Text != b.Text || a.Note != b.Note) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint32_t origin = input.ConsumeIntegral<std::uint32_t>() & ~1U;
    const std::string source = input.ConsumeRemainingBytesAsString();

    std::vector<RoutineSourceLine> lines;
    std::string_view text = source;
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        lines.push_back({"fuzz.s", number, text.substr(0, end)});
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // A small image limit keeps each run short; the limit's own check is the same code.
    constexpr std::size_t kMaxBytes = 64 * 1024;
    const AssembledRoutine routine = AssembleRoutine(lines, origin, kMaxBytes);
    FuzzCheck(routine.Bytes.size() <= kMaxBytes, "a routine stays within its limit");
    // Laid out again until its symbols settle, as where a size waits on a later value, it is
    // the same routine: bytes, pieces, listing and messages.
    const AssembledRoutine laidOutAgain =
        AssembleLaidOutAgain(lines, origin, kMaxBytes, RoutineListing::Made);
    FuzzCheck(SameRoutine(routine, laidOutAgain), "laid out again, a routine is the same routine");
    // Read whole from a buffer with zeros after it, as korvane-cli reads its sources, the same
    // text makes the same routine.
    const std::string padded = source + std::string(RoutineSourcePadding, '\0');
    const RoutineSourceText unpadded{"fuzz.s", source, false};
    const RoutineSourceText inPlace{"fuzz.s", std::string_view(padded).substr(0, source.size()),
                                    true};
    FuzzCheck(SameRoutine(AssembleRoutine(std::span(&unpadded, 1), origin, kMaxBytes),
                          AssembleRoutine(std::span(&inPlace, 1), origin, kMaxBytes)),
              "a padded source makes what the same text makes without the padding");
    for (const RoutineError& error : routine.Errors) {
        FuzzCheck(!error.Message.empty(), "an error says what is wrong");
        FuzzCheck(error.Line >= 1 && error.Line <= lines.size(), "an error names a source line");
    }
    if (!routine.Errors.empty()) {
        return 0;
    }
    for (std::size_t i = 0; i < routine.Pieces.size(); ++i) {
        const RoutinePiece& piece = routine.Pieces[i];
        FuzzCheck(piece.Begin < piece.End && piece.End <= routine.Bytes.size(),
                  "a piece holds bytes of the image");
        FuzzCheck(i == 0 || routine.Pieces[i - 1].End <= piece.Begin,
                  "the pieces follow one another in the image");
    }
    for (const RoutineListingLine& line : routine.Listing) {
        FuzzCheck(line.Begin <= line.End && line.End <= routine.Bytes.size(),
                  "a listing line's bytes are in the image");
        if (!IsPlainInstruction(line.Text) || !line.Note.empty()) {
            continue;
        }
        FuzzCheck(line.End - line.Begin == 2, "an instruction takes one word");
        const auto code = static_cast<std::uint16_t>(routine.Bytes[line.Begin] << 8 |
                                                     routine.Bytes[line.Begin + 1]);
        FuzzCheck(InstrFormOfCode(code) != nullptr, "an instruction's word is an instruction");
        const EncodedLine again = EncodeLine(GnuCodeText(code, line.Address), line.Address);
        FuzzCheck(again.Status == EncodeStatus::Encoded && again.Code == code,
                  "an instruction's word reads back as itself where it stands");
    }
    return 0;
}
