#pragma once

#include <span>
#include <string_view>

#include "cli_io.h"

// korvane-cli patch: a routine assembled and written into a ROM image, or into an IPS patch of
// it.
int RunPatch(std::span<const std::string_view> arguments, const CliStreams& streams);
