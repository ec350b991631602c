#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hex_digits.h"

// A line of a listing read back as the instruction it lists:
//   korvane-cli's own   "06004000:\tA7FF\tbra 0x6005002"
//   objdump's           " 6004000:\taf fe       \tbra\t6004006 <loop>"
//   a row of the log    "A7FF\tBRA 0x06005002"
// Any other line comes back as it is, without address or code.
struct ListingInput {
    std::string_view Text;  // the instruction's text, or the whole line
    std::optional<std::uint32_t> Address;
    std::optional<std::uint16_t> Code;  // checked where the line also gives its address
    // objdump's address column or a "<symbol>" mark: objdump writes the targets of a linked
    // program as bare hex numbers ("bsr 600402a <clear>").
    bool BareNumbersAreHex = false;
};

// mayHaveAddress and mayHaveMark say whether the line holds a ':' and a '<' at all.
ListingInput ReadListingLine(std::string_view line, bool mayHaveAddress = true,
                             bool mayHaveMark = true);

// Whether ReadListingLine may find more in the line than its text, told at once: false for a
// line without ':' and '<' (hasColon, hasMark) that does not start with four hex digits and a
// TAB, as the log's rows do. (A TAB there after anything else, as in "\tmov\tr1,r2", objdump's
// spelling, leaves the line the instruction it is.)
inline bool MayBeListed(std::string_view line, bool hasColon, bool hasMark) {
    constexpr std::size_t kLogCodeDigits = 4;
    return hasColon || hasMark ||
           (line.size() > kLogCodeDigits && line[kLogCodeDigits] == '\t' &&
            HexDigitValue(line[0]) >= 0 && HexDigitValue(line[1]) >= 0 &&
            HexDigitValue(line[2]) >= 0 && HexDigitValue(line[3]) >= 0);
}

// The text with its "<symbol>" marks left out and each operand that is a bare number written
// with "0x" before it, as the encoder reads a hex number.
std::string WithHexTargets(std::string_view text);
