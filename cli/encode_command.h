#pragma once

#include <span>
#include <string_view>

#include "cli_io.h"

// korvane-cli encode [--pc ADDR] [--listing] [LINE...]: one code per line of assembler, or
// with --listing address, code and GNU text, the address advancing by 2 a line. Returns the
// exit status.
int RunEncode(std::span<const std::string_view> arguments, const CliStreams& streams);
