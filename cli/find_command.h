#pragma once

#include <span>
#include <string_view>

#include "cli_io.h"

// korvane-cli find [--base ADDR] [--all] PATTERN... --binary FILE, or find [--base ADDR] [--all]
// --loads VALUE --binary FILE: where a pattern of code stands in an image, or which words load
// a value; each place with its address, file offset and listing. Returns the exit status.
int RunFind(std::span<const std::string_view> arguments, const CliStreams& streams);
