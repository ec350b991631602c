#include "cli_io.h"

#include <string>

void ReportLine(const CliStreams& streams, std::size_t line, std::string_view message) {
    Report(streams, "line " + std::to_string(line) + ": " + std::string(message));
}

void Report(const CliStreams& streams, std::string_view message) {
    // Standard output first, so that a terminal shows both in the order they were made.
    if (streams.interactive) {
        streams.out->Flush();
    }
    std::string text;
    text.append(ProgramName).append(": ").append(message).append("\n");
    std::fwrite(text.data(), 1, text.size(), streams.err);
}
