#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One line of assembler turned into its 16-bit code at a given address: GNU's syntax or the
// command line the generator writes (a row of the log), see asm_line.h. The targets of the
// PC-relative forms are absolute addresses, turned into displacements from pc. ".word N"
// gives N itself.

enum class EncodeStatus {
    Encoded,
    Empty,    // nothing but blanks and a "!" comment: no code, and nothing wrong
    Refused,  // Message says which part of the line is wrong and why
};

struct EncodedLine {
    EncodeStatus Status = EncodeStatus::Refused;
    std::uint16_t Code = 0;
    std::string Message;
};

EncodedLine EncodeLine(std::string_view text, std::uint32_t pc);

// EncodeLine's full reader on its own, which EncodeLine falls back on where its quick reader
// (EncodePlainLine, plain_line.h) gives no code: the result for any line, every message
// included. The tests hold the two readers to each other.
EncodedLine EncodeLineInFull(std::string_view text, std::uint32_t pc);
