#include "cli_main.h"

#include <string>

#include "cli_io.h"
#include "decode_command.h"
#include "encode_command.h"
#include "line_input.h"
#include "usage_text.h"

namespace {

int RunCommand(std::span<const std::string_view> arguments, const CliStreams& streams) {
    if (arguments.empty()) {
        Report(streams, "no command given" + UsageHint(""));
        return ExitUsage;
    }
    const std::string_view command = arguments.front();
    const auto rest = arguments.subspan(1);
    if (command == "encode") {
        return RunEncode(rest, streams);
    }
    if (command == "decode") {
        return RunDecode(rest, streams);
    }
    if (command == "--help" || command == "-h" || command == "help") {
        streams.out->Append(MainHelpText());
        return ExitDone;
    }
    if (command == "--version") {
        streams.out->Append(VersionText());
        return ExitDone;
    }
    Report(streams, (command.starts_with('-') ? "unknown option '" : "unknown command '") +
                        std::string(command) + "'" + UsageHint(""));
    return ExitUsage;
}

}  // namespace

int RunCli(std::span<const std::string_view> arguments, std::FILE* in, std::FILE* out,
           std::FILE* err) {
    CliStreams streams;
    streams.in = in;
    streams.err = err;
    streams.interactive = IsTerminal(in);
    OutputBuffer buffer(out, streams.interactive);
    streams.out = &buffer;

    int status = RunCommand(arguments, streams);
    if (!buffer.Flush()) {
        Report(streams, "cannot write the output");
        status = ExitUsage;
    }
    return status;
}
