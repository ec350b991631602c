#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Saturn Action Replay codes, the form in which cheats and small patches to RAM are shared:
// "1AAAAAAA VVVV" writes the 16-bit word VVVV at the address, "3AAAAAAA 00VV" the byte VV.
// The code keeps seven hex digits of the address: its top nibble is cleared (0x06004000 is
// "16004000").

inline constexpr std::uint32_t ActionReplayAddressMask = 0x0FFFFFFF;
inline constexpr int ActionReplayAddressDigits = 7;

enum class ActionReplayKind : char { WordWrite = '1', ByteWrite = '3' };

// Appends one code and a line feed: "16004000 E001\n".
void AppendActionReplayCode(std::string& out, ActionReplayKind kind, std::uint32_t address,
                            std::uint16_t value);

// The code that writes the word at the address. A word at an odd address, which no 16-bit
// write may reach, becomes two byte writes.
std::string ActionReplayWordCodes(std::uint32_t address, std::uint16_t word,
                                  std::string_view lineBreak = "\n");

struct ActionReplayCode {
    char Kind = 0;  // the code type's digit, as written: '1' and '3' are the writes above
    std::uint32_t Address = 0;
    std::uint16_t Value = 0;
};

// A line that has the shape of a code (blanks around it allowed): eight hex digits, blanks,
// four hex digits. Of any type, so that the caller can say what a type other than a write
// does not give.
std::optional<ActionReplayCode> ReadActionReplayLine(std::string_view line);
