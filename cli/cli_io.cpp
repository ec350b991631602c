#include "cli_io.h"

#include <cstring>
#include <string>

void ReportLine(const CliStreams& streams, std::size_t line, std::string_view message) {
    Report(streams, "line " + std::to_string(line) + ": " + std::string(message));
}

void Report(const CliStreams& streams, std::string_view message) {
    // Standard output first, so that both read in the order they were made where they meet
    // (a terminal, or one file under 2>&1). Diagnostics are rare: this costs little.
    streams.out->Flush();
    std::string text;
    text.append(ProgramName).append(": ").append(message).append("\n");
    std::fwrite(text.data(), 1, text.size(), streams.err);
    std::fflush(streams.err);
}

std::string ErrorText(int error) {
    return std::strerror(error);
}
