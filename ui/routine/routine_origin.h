#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where a routine's file keeps its origin: a remark on its first line,
//
//     ! korvane: origin 0x06004000
//
// which GNU as (and korvane-cli) read as the remark it is, and which an editor shows as it
// stands. The number is read as the assembler reads numbers (0x1F, $1F, 1Fh or decimal) and
// must be even, as instructions stand at even addresses.

// Whether the line is such a remark, whatever its number.
bool IsOriginRemark(std::string_view line);

// The origin the line gives; none when it is no such remark or its number is no even 32-bit
// address.
std::optional<std::uint32_t> ReadOriginRemark(std::string_view line);

// The remark for an origin, "! korvane: origin 0x06004000".
std::string OriginRemark(std::uint32_t origin);

// The origin in the origin field's text: hex digits, "0x" before them allowed, an even 32-bit
// address; none for any other text.
std::optional<std::uint32_t> ReadOriginField(std::string_view text);
