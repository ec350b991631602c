#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A 16-bit word as GNU's disassembler for SH writes it: lower case, one blank after the
// mnemonic, operands joined by commas without blanks, immediates and displacements in decimal
// (displacements in bytes), the absolute target of every PC-relative form in hex, and
// ".word 0x...." for a word that is no instruction. "mov.l @(60,r2),r4", "bt.s 0x6003f04".

// The longest text WriteGnuCodeText can write.
inline constexpr std::size_t GnuCodeTextMaxLength = 32;

// Writes the text of the word standing at pc into buffer (at least GnuCodeTextMaxLength
// characters, no terminating zero) and returns its length.
std::size_t WriteGnuCodeText(char* buffer, std::uint16_t word, std::uint32_t pc);

std::string GnuCodeText(std::uint16_t word, std::uint32_t pc);

// Whether the word's text depends on the address it stands at: the branches and PC-relative
// loads, whose text names their target. Every other word has one text wherever it stands.
bool GnuCodeTextDependsOnPc(std::uint16_t word);
