#include "asm_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "arguments.h"
#include "cli_numbers.h"
#include "message_text.h"
#include "output_file.h"
#include "routine_assembler.h"
#include "routine_output.h"
#include "routine_source.h"
#include "usage_text.h"

namespace {

constexpr std::uint32_t kDefaultOrigin = 0x06004000;

constexpr KnownOption kOptions[] = {
    {"--origin", true},
    {"--format", true},
    {"-o", true},
};

enum class OutputFormat { Listing, Hex, Binary, ActionReplay };

// Matches the name exactly, case included, and leaves format as it was when none fits.
bool ReadFormat(std::string_view text, OutputFormat& format) {
    constexpr std::pair<std::string_view, OutputFormat> kFormats[] = {
        {"listing", OutputFormat::Listing},
        {"hex", OutputFormat::Hex},
        {"binary", OutputFormat::Binary},
        {"ar", OutputFormat::ActionReplay},
    };
    for (const auto& [name, value] : kFormats) {
        if (name == text) {
            format = value;
            return true;
        }
    }
    return false;
}

// The output: a text made in text, or the image itself for binary, written with no copy of it.
std::string_view Render(const AssembledRoutine& routine, OutputFormat format, std::string& text) {
    switch (format) {
        case OutputFormat::Listing:
            return text = RoutineListingText(routine);
        case OutputFormat::Hex:
            return text = RoutineHexText(routine);
        case OutputFormat::Binary:
            return {reinterpret_cast<const char*>(routine.Bytes.data()), routine.Bytes.size()};
        case OutputFormat::ActionReplay:
            return text = RoutineActionReplayText(routine);
    }
    return {};
}

}  // namespace

int RunAsm(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (const auto status = AnswerCommonOptions(parsed, "asm", AsmHelpText(), streams)) {
        return *status;
    }
    std::uint32_t origin = kDefaultOrigin;
    if (const auto text = parsed.Value("--origin")) {
        if (std::string error = ReadAddressOption("--origin", *text, origin); !error.empty()) {
            Report(streams, error);
            return ExitUsage;
        }
    }
    OutputFormat format = OutputFormat::Listing;
    if (const auto text = parsed.Value("--format"); text && !ReadFormat(*text, format)) {
        Report(streams, "unknown format " + QuoteText(*text) +
                            ": the formats are listing, hex, binary and ar" + UsageHint("asm"));
        return ExitUsage;
    }
    const auto outputPath = parsed.Value("-o");
    if (outputPath && outputPath->empty()) {
        Report(streams, "-o needs a file name" + UsageHint("asm"));
        return ExitUsage;
    }
    std::vector<std::string_view> operands = parsed.Operands;
    if (operands.empty()) {
        operands.emplace_back("-");
    }
    if (outputPath && IsOneOfTheInputs(std::string(*outputPath), operands)) {
        Report(streams,
               "-o " + QuoteText(*outputPath) + " is one of the sources" + UsageHint("asm"));
        return ExitUsage;
    }
    std::vector<RoutineSource> sources;
    if (!ReadRoutineSources(operands, streams, sources)) {
        return ExitUsage;
    }
    const AssembledRoutine routine = AssembleRoutine(
        RoutineTexts(sources), origin, MaxRoutineBytes,
        format == OutputFormat::Listing ? RoutineListing::Made : RoutineListing::LeftOut);
    if (!routine.Errors.empty()) {
        ReportRoutineErrors(streams, routine);
        return ExitRefused;
    }
    const RoutinePiece* outside = PieceOutsideOneImage(routine);
    if ((format == OutputFormat::Binary || format == OutputFormat::Hex) && outside != nullptr) {
        // One image from one address: pieces at addresses of their own have no place in it.
        const RoutinePiece& second = *outside;
        ReportRoutineError(streams, second.File, second.Line,
                           ".at places a second piece, at " + AddressText(second.Address) +
                               ", which a " + std::string(*parsed.Value("--format")) +
                               " image from one address cannot hold: use --format ar or "
                               "listing, or korvane-cli patch");
        return ExitRefused;
    }
    std::string text;
    const std::string_view output = Render(routine, format, text);
    if (outputPath) {
        const std::string path(*outputPath);
        if (const auto reason = WriteOutputFile(path, output)) {
            Report(streams, "cannot write " + QuoteText(*outputPath) + ": " + *reason);
            return ExitUsage;
        }
        return ExitDone;
    }
    streams.out->Append(output);
    return ExitDone;
}
