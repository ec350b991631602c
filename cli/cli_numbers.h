#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as the command line takes them.

// An option's number: decimal, or hex after "0x". Nothing for any other text or a value
// above limit.
std::optional<std::uint64_t> ParseOptionNumber(std::string_view text, std::uint64_t limit);

// A 16-bit word: one to four hex digits, optionally after "0x" or "$" or before "h", with
// blanks around.
std::optional<std::uint16_t> ParseHexWord(std::string_view text);

// An address option's value (--pc, --base): a number up to 0xFFFFFFFF, and even, since every
// instruction stands at an even address. Returns an empty text, or the usage error.
std::string ReadAddressOption(std::string_view option, std::string_view text,
                              std::uint32_t& address);
