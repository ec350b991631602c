#pragma once

#include <string>
#include <string_view>

// What --help prints, and --version.

std::string_view MainHelpText();
std::string_view EncodeHelpText();
std::string_view DecodeHelpText();
std::string_view FindHelpText();
std::string_view AsmHelpText();
std::string_view PatchHelpText();
std::string VersionText();

// "; see 'korvane-cli COMMAND --help'", for the end of a usage error.
std::string UsageHint(std::string_view command);
