#pragma once

#include <span>
#include <string_view>

#include "cli_io.h"

// korvane-cli asm: a routine assembled into a listing, hex words, a binary image or Action
// Replay codes.
int RunAsm(std::span<const std::string_view> arguments, const CliStreams& streams);
