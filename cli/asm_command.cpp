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
#include "regular_file.h"
#include "routine_assembler.h"
#include "routine_output.h"
#include "usage_text.h"

namespace {

constexpr std::uint32_t kDefaultOrigin = 0x06004000;
constexpr std::size_t kMaxSourceBytes = std::size_t{256} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// An existing output file is read before it is replaced, to know it again when it is replaced.
constexpr std::size_t kMaxOutputBytesRead = std::size_t{1} << 30;

constexpr KnownOption kOptions[] = {
    {"--origin", true},
    {"--format", true},
    {"-o", true},
};

enum class OutputFormat { Listing, Hex, Binary, ActionReplay };

struct Source {
    std::string Name;
    std::string Text;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole of a stream; false, with the reason in error, when a read fails.
bool ReadAll(std::FILE* file, std::string& text, int& error) {
    char block[1 << 16];
    for (;;) {
        const std::size_t count = std::fread(block, 1, sizeof block, file);
        text.append(block, count);
        if (text.size() > kMaxSourceBytes) {
            error = EFBIG;
            return false;
        }
        if (count < sizeof block) {
            if (std::ferror(file) != 0) {
                error = errno != 0 ? errno : EIO;
                return false;
            }
            return true;
        }
    }
}

bool ReadSource(std::string_view operand, const CliStreams& streams, Source& source) {
    int error = 0;
    if (operand == "-") {
        source.Name = std::string(StandardInputName);
        if (!ReadAll(streams.in, source.Text, error)) {
            Report(streams, "cannot read " + source.Name + ": " + ErrorText(error));
            return false;
        }
        return true;
    }
    source.Name = std::string(operand);
    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(source.Name.c_str(), "rb"));
    if (!file) {
        Report(streams, "cannot read " + QuoteText(operand) + ": " + ErrorText(errno));
        return false;
    }
    if (!ReadAll(file.get(), source.Text, error)) {
        Report(streams, "cannot read " + QuoteText(operand) + ": " + ErrorText(error));
        return false;
    }
    return true;
}

// The lines of a source: LF, CR LF and CR end a line; a byte-order mark before the first is
// left out.
void AddLines(const Source& source, std::vector<RoutineSourceLine>& lines) {
    std::string_view text = source.Text;
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t number = 1;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.push_back({source.Name, number++, text.substr(0, end)});
        if (end == std::string_view::npos) {
            break;
        }
        const std::size_t next = text.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
}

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

std::string Render(const AssembledRoutine& routine, OutputFormat format) {
    switch (format) {
        case OutputFormat::Listing:
            return RoutineListingText(routine);
        case OutputFormat::Hex:
            return RoutineHexText(routine);
        case OutputFormat::Binary:
            return {routine.Bytes.begin(), routine.Bytes.end()};
        case OutputFormat::ActionReplay:
            return RoutineActionReplayText(routine);
    }
    return {};
}

void ReportSourceError(const CliStreams& streams, const RoutineError& error) {
    streams.out->Flush();
    std::string text(error.File);
    text.append(":").append(std::to_string(error.Line)).append(": ").append(error.Message);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), streams.err);
    std::fflush(streams.err);
}

}  // namespace

int RunAsm(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (parsed.Help) {
        streams.out->Append(AsmHelpText());
        return ExitDone;
    }
    if (parsed.Version) {
        streams.out->Append(VersionText());
        return ExitDone;
    }
    if (!parsed.Error.empty()) {
        Report(streams, parsed.Error + UsageHint("asm"));
        return ExitUsage;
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
    std::vector<Source> sources(operands.size());
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (!ReadSource(operands[i], streams, sources[i])) {
            return ExitUsage;
        }
    }
    std::vector<RoutineSourceLine> lines;
    for (const Source& source : sources) {
        AddLines(source, lines);
    }
    const AssembledRoutine routine = AssembleRoutine(lines, origin);
    if (!routine.Errors.empty()) {
        for (const RoutineError& error : routine.Errors) {
            ReportSourceError(streams, error);
        }
        return ExitRefused;
    }
    const std::string output = Render(routine, format);
    if (outputPath) {
        const std::string path(*outputPath);
        // What stands at the name now: only a regular file (or nothing) is ever replaced, and
        // only if nothing else takes its place meanwhile.
        // The reader makes room for as many bytes as it is allowed: allow what the file holds.
        std::error_code sizeError;
        const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
        const FileRead before =
            ReadRegularFile(path, sizeError ? 0
                                            : static_cast<std::size_t>(std::min<std::uintmax_t>(
                                                  size, kMaxOutputBytesRead)));
        const ReplaceOutcome outcome = ReplaceRegularFile(path, before, output);
        if (outcome.status != ReplaceStatus::Replaced) {
            std::string reason = "it is not a regular file";
            if (outcome.status == ReplaceStatus::Changed) {
                reason = "it changed while it was written";
            } else if (outcome.error != 0) {
                reason = ErrorText(outcome.error);
            } else if (before.status == FileReadStatus::TooLarge) {
                reason = "the file there is larger than any output of asm";
            }
            Report(streams, "cannot write " + QuoteText(*outputPath) + ": " + reason);
            return ExitUsage;
        }
        return ExitDone;
    }
    streams.out->Append(output);
    return ExitDone;
}
