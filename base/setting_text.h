#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The integer grammar of the settings file. (The other number grammars are in number_text.h.)

// Reads a stored setting's text as an integer: optional leading spaces, an optional sign, then
// decimal digits, or hex digits (either case) after "$", "0x" or "0X". Nothing may follow the
// digits and the signed value must fit in 32 bits. Anything else, including empty text, gives
// no value, and the caller falls back to its default.
std::optional<std::int32_t> ParseSettingInt(std::string_view text);

// The number a stored value holds: its text up to the first NUL, read as above.
std::optional<std::int32_t> ParseStoredSettingInt(std::string_view text);
