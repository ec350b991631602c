#include "patch_command.h"

#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "cli_numbers.h"
#include "message_text.h"
#include "output_file.h"
#include "rom_patch.h"
#include "rom_patch_steps.h"
#include "routine_assembler.h"
#include "routine_output.h"
#include "routine_source.h"
#include "usage_text.h"

namespace {

constexpr std::uint64_t kLastAddress = 0xFFFFFFFF;

constexpr KnownOption kOptions[] = {
    {"--base", true},     {"--origin", true},    {"--expect", true},
    {"--dry-run", false}, {"--backup", false},   {"--grow", false},
    {"--ips", true},      {"--in-place", false}, {"--recover", false},
};

// "--expect ADDR=HEXBYTES"; an empty text, or the usage error.
std::string ReadExpectOption(std::string_view text, RoutineExpectation& expected) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return "bad --expect " + QuoteText(text) + ": give ADDR=HEXBYTES, as 0x06004010=8D800009";
    }
    std::uint64_t address = 0;
    if (std::string error =
            ReadCountOption("--expect", text.substr(0, equals), kLastAddress, address);
        !error.empty()) {
        return error;
    }
    auto bytes = ReadHexBytes(text.substr(equals + 1));
    if (!bytes) {
        return "bad --expect " + QuoteText(text) +
               ": the bytes are hex digit pairs, as 0x06004010=8D800009";
    }
    if (address + bytes->size() > kLastAddress + 1) {
        return "bad --expect " + QuoteText(text) +
               ": the bytes pass the end of the address space (0xFFFFFFFF)";
    }
    expected.Address = static_cast<std::uint32_t>(address);
    expected.Bytes = std::move(*bytes);
    return {};
}

// Opens the ROM file for the patch, with the lock held until it ends; where a patch of it was
// cut short, its old bytes are put back first, and that is said.
std::optional<HeldFile> OpenRom(const std::string& path, const CliStreams& streams) {
    OpenedRom opened = OpenRomForPatch(path);
    if (!opened.Rom) {
        Report(streams, opened.Failure);
        return std::nullopt;
    }
    if (!opened.Notice.empty()) {
        Report(streams, opened.Notice);
    }
    return std::move(opened.Rom);
}

// korvane-cli patch ROM --recover: a patch cut short put back, and nothing else.
int Recover(const ParsedArguments& parsed, const CliStreams& streams) {
    if (parsed.Operands.size() != 1) {
        Report(streams, "--recover takes the ROM file alone" + UsageHint("patch"));
        return ExitUsage;
    }
    const std::string path(parsed.Operands[0]);
    const std::optional<HeldFile> rom = OpenRom(path, streams);
    if (!rom) {
        return ExitUsage;
    }
    if (rom->Pending().Status == PendingStatus::None) {
        streams.out->Append("no patch of " + QuoteText(path) + " was cut short\n");
    }
    return ExitDone;
}

}  // namespace

int RunPatch(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (const auto status = AnswerCommonOptions(parsed, "patch", PatchHelpText(), streams)) {
        return *status;
    }
    const auto usage = [&](const std::string& message) {
        Report(streams, message + UsageHint("patch"));
        return ExitUsage;
    };
    if (parsed.Has("--recover")) {
        return Recover(parsed, streams);
    }
    if (parsed.Operands.size() < 2) {
        return usage(parsed.Operands.empty() ? "give the ROM file and the source"
                                             : "give the source after the ROM file");
    }
    const auto baseText = parsed.Value("--base");
    if (!baseText) {
        return usage("give --base, the address of the ROM file's first byte");
    }
    std::uint32_t base = 0;
    if (std::string error = ReadAddressOption("--base", *baseText, base); !error.empty()) {
        return usage(error);
    }
    std::uint32_t origin = base;
    const auto originText = parsed.Value("--origin");
    if (originText) {
        if (std::string error = ReadAddressOption("--origin", *originText, origin);
            !error.empty()) {
            return usage(error);
        }
    }
    RomPatchRequest request;
    for (const auto& [name, value] : parsed.Options) {
        if (name == "--expect") {
            RoutineExpectation expected;
            if (std::string error = ReadExpectOption(value, expected); !error.empty()) {
                return usage(error);
            }
            request.Expectations.push_back(std::move(expected));
        }
    }
    const bool dryRun = parsed.Has("--dry-run");
    const bool backup = parsed.Has("--backup");
    request.Grow = parsed.Has("--grow");
    const auto ipsText = parsed.Value("--ips");
    if (ipsText && ipsText->empty()) {
        return usage("--ips needs a file name");
    }
    if (ipsText && backup) {
        return usage("--backup keeps the ROM file's original, which --ips leaves as it is");
    }
    const std::string romPath(parsed.Operands[0]);
    if (romPath == "-") {
        return usage("the ROM file is a file, not standard input");
    }
    const std::span<const std::string_view> sourceNames = std::span(parsed.Operands).subspan(1);
    if (ipsText && IsOneOfTheInputs(std::string(*ipsText), std::span(parsed.Operands).first(1))) {
        return usage("--ips " + QuoteText(*ipsText) + " is the ROM file itself");
    }
    if (ipsText && IsOneOfTheInputs(std::string(*ipsText), sourceNames)) {
        return usage("--ips " + QuoteText(*ipsText) + " is one of the sources");
    }

    std::vector<RoutineSource> sources;
    if (!ReadRoutineSources(sourceNames, streams, sources)) {
        return ExitUsage;
    }
    AssembledRoutine routine = AssembleRoutine(RoutineTexts(sources), origin);
    if (routine.Errors.empty() && !originText && !routine.Pieces.empty() &&
        routine.Pieces[0].Line == 0) {
        // Without --origin the bytes before the first .at have no address of their own: they
        // are not put at the start of the file.
        for (const RoutineListingLine& line : routine.Listing) {
            if (line.End > line.Begin) {
                routine.Errors.push_back({line.File, line.Line,
                                          "this line stands at no address: give --origin, or "
                                          ".at ADDRESS before it"});
                break;
            }
        }
    }
    if (!routine.Errors.empty()) {
        for (const RoutineError& error : routine.Errors) {
            ReportRoutineError(streams, error.File, error.Line, error.Message);
        }
        return ExitRefused;
    }
    if (routine.Pieces.empty()) {
        Report(streams, "the source writes no bytes: there is nothing to patch");
        return ExitRefused;
    }

    std::optional<HeldFile> rom = OpenRom(romPath, streams);
    if (!rom) {
        return ExitUsage;
    }
    // What a backup or an IPS patch cut short left, tidied on every run.
    TidyPatchOutputs(romPath, ipsText ? std::string(*ipsText) : std::string());
    request.Base = base;
    request.Name = romPath;
    request.MaxBytes = MaxPatchedRomBytes;
    const RomPatch patch = PatchHeldRom(routine, request, *rom);
    if (patch.ReadError != 0) {
        Report(streams, RomReadFailure(romPath, patch.ReadError));
        return ExitUsage;
    }
    if (!patch.Problems.empty()) {
        for (const PatchProblem& problem : patch.Problems) {
            if (problem.Line == 0) {
                Report(streams, problem.Message);
            } else {
                ReportRoutineError(streams, problem.File, problem.Line, problem.Message);
            }
        }
        return ExitRefused;
    }
    RomIps ips;
    if (ipsText) {
        ips = MakeRomIps(patch, *rom, romPath);
        if (!ips.Failure.empty()) {
            Report(streams, ips.Failure);
            return ips.Refused ? ExitRefused : ExitUsage;
        }
    }
    // The listing says what was done: it follows the write, which may fail.
    const std::string listing = PatchListingText(routine, base, patch);
    if (dryRun) {
        streams.out->Append(listing);
        return ExitDone;
    }
    if (ipsText) {
        const std::string path(*ipsText);
        if (const auto reason = WriteOutputFile(path, ips.Bytes)) {
            Report(streams, "cannot write " + QuoteText(path) + ": " + *reason);
            return ExitUsage;
        }
        streams.out->Append(listing);
        return ExitDone;
    }
    if (backup) {
        if (const auto failure = KeepRomBackup(*rom, romPath)) {
            Report(streams, *failure);
            return ExitUsage;
        }
    }
    if (const auto failure = WriteRomPatch(*rom, patch, romPath, parsed.Has("--in-place"))) {
        Report(streams, *failure);
        return ExitUsage;
    }
    streams.out->Append(listing);
    return ExitDone;
}
