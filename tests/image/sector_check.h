#pragma once

#include <string>
#include <string_view>

// The checks ECMA-130 gives a raw sector's error codes, written apart from Korvane's generator
// (bit by bit, with no tables) so that the two do not share a mistake:
// - the EDC: the CRC of the bytes it covers followed by the EDC itself leaves the residue 0;
// - the ECC: each P vector (a column of 26 bytes) and each Q vector (a diagonal of 45) has both
//   syndromes zero: the sum of its symbols, and their sum weighted by a^(n-1-i).
namespace sector_check {

enum class Layout { Mode1, Mode2Form1 };

bool EdcHolds(std::string_view sector, Layout layout);
// How many P and Q vectors have a syndrome that is not zero.
int BadEccVectors(std::string_view sector, Layout layout);

// The tests' own raw sectors: a 2048-byte ISO image wrapped sector by sector, from startLba on
// (headers in BCD), MODE1 or MODE2 form 1 (the subheader 00 00 08 00, data), each sector's
// EDC and ECC made by Korvane's generator (which the checks above then hold to the standard).
std::string WrapIso(std::string_view iso, Layout layout, unsigned startLba = 0);

}  // namespace sector_check
