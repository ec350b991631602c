/*
 * Runs the whole program: RunCli sets up the streams and one output buffer, RunCommand picks the
 * command by its first argument, and the final flush decides whether the status stands. Commands
 * append their output to the buffer and send diagnostics through Report, which flushes that buffer
 * first to keep the two in order.
 */
#include "cli_main.h"

#include <string>

#include "asm_command.h"
#include "cli_io.h"
#include "decode_command.h"
#include "encode_command.h"
#include "find_command.h"
#include "line_input.h"
#include "message_text.h"
#include "patch_command.h"
#include "usage_text.h"

namespace {

bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "help";
}

int RunCommand(std::span<const std::string_view> arguments, const CliStreams& streams) {
    if (arguments.empty()) {
        Report(streams, "no command given" + UsageHint(""));
        return ExitUsage;
    }
    const std::string_view command = arguments.front();
    // The command's own name is left out, so each command parses only what follows it.
    const auto rest = arguments.subspan(1);
    if (command == "encode") {
        return RunEncode(rest, streams);
    }
    if (command == "decode") {
        return RunDecode(rest, streams);
    }
    if (command == "find") {
        return RunFind(rest, streams);
    }
    if (command == "asm") {
        return RunAsm(rest, streams);
    }
    if (command == "patch") {
        return RunPatch(rest, streams);
    }
    if (IsHelp(command)) {
        // "help encode" and "--help encode" tell of the command, as "encode --help" does.
        if (rest.empty()) {
            streams.out->Append(MainHelpText());
            return ExitDone;
        }
        // These names repeat the dispatch above, and the message below lists them again, so a new
        // command has to be added in all three places. The choice below ends in PatchHelpText
        // without a test of its own; this condition is what keeps other words from reaching it.
        if (rest.size() == 1 && (rest[0] == "encode" || rest[0] == "decode" || rest[0] == "find" ||
                                 rest[0] == "asm" || rest[0] == "patch")) {
            streams.out->Append(rest[0] == "encode"   ? EncodeHelpText()
                                : rest[0] == "decode" ? DecodeHelpText()
                                : rest[0] == "find"   ? FindHelpText()
                                : rest[0] == "asm"    ? AsmHelpText()
                                                      : PatchHelpText());
            return ExitDone;
        }
        Report(streams, "no help on " + QuoteText(rest[0]) +
                            ": the commands are encode, decode, find, asm and patch" +
                            UsageHint(""));
        return ExitUsage;
    }
    if (command == "--version") {
        if (!rest.empty()) {
            Report(streams, "--version takes nothing after it, but got " + QuoteText(rest[0]) +
                                UsageHint(""));
            return ExitUsage;
        }
        streams.out->Append(VersionText());
        return ExitDone;
    }
    // Reached when no command matched: "--pc" is called an unknown option, "pc" an unknown
    // command.
    Report(streams, (command.starts_with('-') ? "unknown option " : "unknown command ") +
                        QuoteText(command) + UsageHint(""));
    return ExitUsage;
}

}  // namespace

int RunCli(std::span<const std::string_view> arguments, std::FILE* in, std::FILE* out,
           std::FILE* err) {
    CliStreams streams;
    streams.in = in;
    streams.err = err;
    streams.interactive = IsTerminal(in);
    // Lives until RunCli returns, since streams.out points to it during the command and in the
    // report after it.
    OutputBuffer buffer(out, streams.interactive);
    streams.out = &buffer;

    int status = RunCommand(arguments, streams);
    // Output still held in the buffer may fail only now, for example on a full disk. The failure
    // replaces the command's status, so a run whose output was lost does not end with ExitDone.
    if (!buffer.Flush()) {
        Report(streams, "cannot write " + std::string(StandardOutputName) + ": " +
                            ErrorText(buffer.Error()));
        status = ExitUsage;
    }
    return status;
}
