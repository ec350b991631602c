#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The CRC-32 of zip and PNG (the polynomial 0x04C11DB7, reflected, from all ones, the result
// inverted), which BPS patches give of the source, the target and themselves. Fed in pieces:
// Crc32 state; state.Add(a); state.Add(b); state.Value() is the CRC of a and b joined.
class Crc32 {
public:
    void Add(std::string_view bytes);
    std::uint32_t Value() const { return ~state_; }

private:
    std::uint32_t state_ = 0xFFFFFFFF;
};
