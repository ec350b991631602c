#include "patch_command.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "arguments.h"
#include "cli_numbers.h"
#include "ips_patch.h"
#include "message_text.h"
#include "output_file.h"
#include "rom_patch.h"
#include "routine_assembler.h"
#include "routine_output.h"
#include "routine_source.h"
#include "usage_text.h"

namespace {

constexpr std::uint64_t kLastAddress = 0xFFFFFFFF;
constexpr std::string_view kBackupSuffix = ".orig";

constexpr KnownOption kOptions[] = {
    {"--base", true},    {"--origin", true}, {"--expect", true}, {"--dry-run", false},
    {"--backup", false}, {"--grow", false},  {"--ips", true},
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

// Why a file could not be read, in a message's words.
std::string ReadFailure(const FileRead& read) {
    switch (read.status) {
        case FileReadStatus::Read:
            break;
        case FileReadStatus::Missing:
            return "No such file or directory";
        case FileReadStatus::NotRegular:
            return "it is not a regular file";
        case FileReadStatus::Unreadable:
            return ErrorText(read.error);
        case FileReadStatus::TooLarge:
            return "it is larger than 1 GiB";
    }
    return {};
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// Keeps the first original: a backup there already is left as it is.
bool KeepBackup(const std::string& rom, std::string_view original, const CliStreams& streams) {
    const std::string path = rom + std::string(kBackupSuffix);
    const FileRead before = ReadRegularFile(path, 0);
    if (before.status == FileReadStatus::Read || before.status == FileReadStatus::TooLarge) {
        return true;
    }
    if (before.status != FileReadStatus::Missing) {
        Report(streams, "cannot keep a backup in " + QuoteText(path) + ": " + ReadFailure(before));
        return false;
    }
    if (const auto reason = ReplaceOutputFile(path, before, original)) {
        Report(streams, "cannot keep a backup in " + QuoteText(path) + ": " + *reason);
        return false;
    }
    return true;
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
    if (ipsText && SameFile(romPath, std::string(*ipsText))) {
        return usage("--ips " + QuoteText(*ipsText) + " is the ROM file itself");
    }

    std::vector<RoutineSource> sources;
    if (!ReadRoutineSources(std::span(parsed.Operands).subspan(1), streams, sources)) {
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

    const FileRead rom = ReadFileToReplace(romPath);
    if (rom.status != FileReadStatus::Read) {
        Report(streams, "cannot read " + QuoteText(romPath) + ": " + ReadFailure(rom));
        return ExitUsage;
    }
    request.Base = base;
    request.Name = romPath;
    request.MaxBytes = MaxReplacedFileBytes;
    request.Expectations.insert(request.Expectations.begin(), routine.Expectations.begin(),
                                routine.Expectations.end());
    const RomPatch patch = PatchRom(routine, request, rom.content);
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
    IpsPatch ips;
    if (ipsText) {
        ips = MakeIpsPatch(rom.content, patch.Patched);
        if (ips.Unplaced) {
            Report(streams, "an IPS patch cannot hold the change at offset " +
                                AddressText(static_cast<std::uint32_t>(*ips.Unplaced)) +
                                ": its offsets end at 16 MiB (0xFFFFFF)");
            return ExitRefused;
        }
    }
    // The listing says what was done: it follows the write, which may fail.
    const std::string listing = PatchListingText(routine, base, rom.content, patch.Patched);
    if (dryRun) {
        streams.out->Append(listing);
        return ExitDone;
    }
    if (ipsText) {
        const std::string path(*ipsText);
        if (const auto reason =
                ReplaceOutputFile(path, ReadFileToReplace(path, FileContent::LeftOut), ips.Bytes)) {
            Report(streams, "cannot write " + QuoteText(path) + ": " + *reason);
            return ExitUsage;
        }
    } else {
        if (backup && !KeepBackup(romPath, rom.content, streams)) {
            return ExitUsage;
        }
        if (const auto reason = ReplaceOutputFile(romPath, rom, patch.Patched)) {
            Report(streams, "cannot write " + QuoteText(romPath) + ": " + *reason);
            return ExitUsage;
        }
    }
    streams.out->Append(listing);
    return ExitDone;
}
