#pragma once

#include <string>

// One code generation: the selected catalogue position, the registers and the raw texts of
// the operand and PC fields in; the 16-bit code, the command line and the repaired operand
// text out.

struct TGenRequest {
    int Group = 0;
    int Page = 0;
    int Entry = 0;
    int RnIndex = 0;  // 0..15 for R0..R15
    int RmIndex = 0;
    std::string OperandText;  // up to three hex digits, possibly empty
    std::string PcHighText = "060";
    std::string PcLowText = "04000";
};

struct TGenResult {
    std::string Code;         // four upper-case hex digits
    std::string CommandLine;  // the filled caption, cut before its remark marker
    std::string OperandText;  // the operand after clamping, without leading zeros
};

// A pure function that never fails. A position that holds no entry gives the code "----"
// and an empty command line.
TGenResult GenerateCode(const TGenRequest& request);
