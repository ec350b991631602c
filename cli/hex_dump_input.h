#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A line of code as decode reads it, in any of these forms:
//   words, one to four hex digits each     "000B 0009", "0x000B $0009 9h"
//   a dump line: an address and a colon,   "06004000: 000b 0009"
//     then groups of hex digits, read      "00000000: 000b 0009 0009 ...  ...." (xxd)
//     four digits to a word                "06004000: 00 0b 00 09" (xxd -g1)
//   a listing line, its code column        "06004000:\t000B\trts" (korvane-cli)
//                                          " 6004000:\t00 0b       \trts" (objdump)
//                                          "000B\tRTS" (a row of the log)
//     or no code at all, its column empty  "06004000:\t\tloop:" (korvane-cli asm)
// In a dump line two blanks after the groups end them: xxd's text column follows.
struct HexDumpLine {
    std::optional<std::uint32_t> Address;
    std::vector<std::uint16_t> Words;
    std::string Error;  // why the line is no code; empty when it was read
};

// Reads line into out, whose vector keeps its storage from line to line.
void ReadHexDumpLine(std::string_view line, HexDumpLine& out);
