#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "arguments.h"
#include "cli_io.h"

// What --help prints, and --version.

std::string_view MainHelpText();
std::string_view EncodeHelpText();
std::string_view DecodeHelpText();
std::string_view FindHelpText();
std::string_view AsmHelpText();
std::string_view PatchHelpText();
// The program's name and version, then CopyrightText().
std::string VersionText();
// The copyright and licence lines of --version, which the manual page's COPYRIGHT repeats.
std::string_view CopyrightText();

// "; see 'korvane-cli COMMAND --help'", for the end of a usage error.
std::string UsageHint(std::string_view command);

// What every command does first with its arguments: --help prints its help and --version the
// version (exit 0); an error in them is reported with the usage hint (exit 2). Returns the exit
// status where the command ends there, nothing where it goes on.
std::optional<int> AnswerCommonOptions(const ParsedArguments& parsed, std::string_view command,
                                       std::string_view helpText, const CliStreams& streams);
