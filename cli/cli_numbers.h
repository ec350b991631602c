#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers in options, read by the grammar of assembler lines (ReadNumber in base/): decimal,
// or hex written 0x1F, $1F or 1Fh. Each returns an empty text, or the usage error.

// A count or size option (--offset, --length): up to limit.
std::string ReadCountOption(std::string_view option, std::string_view text, std::uint64_t limit,
                            std::uint64_t& value);

// An address option's value (--pc, --base): a number up to 0xFFFFFFFF, and even, since every
// instruction stands at an even address.
std::string ReadAddressOption(std::string_view option, std::string_view text,
                              std::uint32_t& address);
