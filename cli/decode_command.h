#pragma once

#include <span>
#include <string_view>

#include "cli_io.h"

// korvane-cli decode [--pc ADDR] [WORD...], or decode --binary FILE [--offset N] [--length N]
// [--base ADDR]: a listing of address, code and GNU text, one line per word. Returns the exit
// status.
int RunDecode(std::span<const std::string_view> arguments, const CliStreams& streams);
