#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "output_buffer.h"

// The streams of one run, and its diagnostics: "korvane-cli: line N: message" on standard
// error.
struct CliStreams {
    std::FILE* in = nullptr;
    OutputBuffer* out = nullptr;
    std::FILE* err = nullptr;
    bool interactive = false;  // standard input is a terminal
};

inline constexpr std::string_view ProgramName = "korvane-cli";

// Exit statuses: everything done, some input refused (the rest still done), a usage error.
inline constexpr int ExitDone = 0;
inline constexpr int ExitRefused = 1;
inline constexpr int ExitUsage = 2;

void ReportLine(const CliStreams& streams, std::size_t line, std::string_view message);

// "korvane-cli: message" for what concerns the whole run.
void Report(const CliStreams& streams, std::string_view message);

// The system's text for an error number: "Is a directory".
std::string ErrorText(int error);

// How messages name standard input and output.
inline constexpr std::string_view StandardInputName = "standard input";
inline constexpr std::string_view StandardOutputName = "standard output";
