#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli_io.h"
#include "routine_assembler.h"
#include "source_text.h"

// The sources of a routine as asm and patch read them, and their errors as FILE:LINE: message.

struct RoutineSource {
    std::string Name;  // as messages name it
    SourceText Text;
};

// Each operand's source: a file, or standard input for "-". False, reported, when one cannot be
// read.
bool ReadRoutineSources(std::span<const std::string_view> operands, const CliStreams& streams,
                        std::vector<RoutineSource>& sources);

// The sources as the assembler reads them, pointing into them: LF, CR LF and CR end a line, and
// a byte-order mark before a source's first line is left out (ForEachSourceLine).
std::vector<RoutineSourceText> RoutineTexts(const std::vector<RoutineSource>& sources);

// "FILE:LINE: message" on standard error, after what standard output holds so far.
void ReportRoutineError(const CliStreams& streams, std::string_view file, std::size_t line,
                        std::string_view message);

// Each of the routine's errors so, and after them how many more were found than it kept
// (MaxListedErrors): "korvane-cli: ... and 57 more errors: only the first 100 are listed".
void ReportRoutineErrors(const CliStreams& streams, const AssembledRoutine& routine);
