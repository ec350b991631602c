// Checks every catalogue entry against an independent disassembler: GNU objdump for SH
// (Debian package binutils-sh-elf). For each entry the generator is asked for codes with
// several register pairs and operand values; the codes are written big-endian into one file
// per start address, objdump disassembles the file once, and each of its lines must say the
// same thing as the command line the generator wrote for that code: mnemonic, registers,
// immediate or displacement, and every absolute target.
//
// The comparison is semantic: both texts are split into tokens (registers, numbers,
// punctuation), numbers are parsed on both sides and compared as values. The few places where
// the two tools legitimately show different things are reconciled explicitly, each with its
// reason: spelling in ParseKorvane, values shown differently in ReconcileWithObjdump and
// CompareOperands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "code_generator.h"
#include "gnu_tools.h"
#include "instr_catalog.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kObjdumpName = "sh-elf-objdump";
constexpr std::uint32_t kPcHigh = 0x06000000;  // the PC high field's "060"
constexpr std::uint32_t kHighestPcLow = 0xFFBFC;

using gnu_tools::FindOnPath;
using gnu_tools::Quoted;
using gnu_tools::ScratchDir;

// ---------------------------------------------------------------------------------------------
// Tokens: one small language for both tools' operand texts

enum class TokenKind { Register, Number, Immediate, Punct };

struct Token {
    TokenKind kind = TokenKind::Punct;
    std::string text;        // register name in lower case, or the punctuation character
    std::int64_t value = 0;  // numbers and immediates
};

struct Instruction {
    std::string mnemonic;  // lower case
    std::vector<Token> operands;
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Reads "0x" plus hex digits or plain decimal digits at text[at]; advances at.
std::optional<std::int64_t> ReadNumber(std::string_view text, std::size_t& at) {
    std::size_t end = at;
    int base = 10;
    if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
        base = 16;
        end += 2;
    }
    const std::size_t digitsFrom = end;
    while (end < text.size() && (base == 16 ? IsHexDigit(text[end]) : IsDigit(text[end]))) {
        ++end;
    }
    if (end == digitsFrom) {
        return std::nullopt;
    }
    const std::string digits(text.substr(digitsFrom, end - digitsFrom));
    at = end;
    return std::stoll(digits, nullptr, base);
}

// Splits an operand text into tokens; blanks and tabs only separate. "#" followed by an
// optionally signed number makes an immediate. Returns nullopt on a character neither tool
// should ever print there.
std::optional<std::vector<Token>> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t') {
            ++at;
        } else if (c == '#') {
            ++at;
            const bool negative = at < text.size() && text[at] == '-';
            if (negative) {
                ++at;
            }
            const auto number = ReadNumber(text, at);
            if (!number) {
                return std::nullopt;
            }
            tokens.push_back({TokenKind::Immediate, "", negative ? -*number : *number});
        } else if (IsDigit(c)) {
            const auto number = ReadNumber(text, at);
            if (!number) {
                return std::nullopt;
            }
            tokens.push_back({TokenKind::Number, "", *number});
        } else if (IsAlpha(c)) {
            const std::size_t from = at;
            while (at < text.size() && IsAlnum(text[at])) {
                ++at;
            }
            tokens.push_back({TokenKind::Register, Lower(text.substr(from, at - from)), 0});
        } else if (std::string_view("@()+-,").find(c) != std::string_view::npos) {
            tokens.push_back({TokenKind::Punct, std::string(1, c), 0});
            ++at;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

std::string Describe(const std::vector<Token>& tokens) {
    std::string text;
    for (const Token& t : tokens) {
        switch (t.kind) {
            case TokenKind::Register:
            case TokenKind::Punct:
                text += t.text;
                break;
            case TokenKind::Number:
                text += "<" + std::to_string(t.value) + ">";
                break;
            case TokenKind::Immediate:
                text += "#<" + std::to_string(t.value) + ">";
                break;
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Korvane's command line

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Korvane's spelling, read into tokens:
// - the mnemonic is the first word; "BF/S" and "BT/S" are objdump's "bf.s" and "bt.s";
// - "NEG Rm, Rn." carries a full stop and "DIV0U " a trailing blank: neither is syntax;
// - the pre-decrement is written "@ – Rn" with an en dash in some captions (UTF-8 here) and
//   "@ - Rn" in others; both are "@-rn";
// - a PC-relative operand is written "@(0x06004400)"; objdump writes the bare address, so a
//   "@(", a lone number and ")" become that number.
std::optional<Instruction> ParseKorvane(std::string_view commandLine) {
    std::string line(commandLine);
    ReplaceAll(line, "\u2013", "-");
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) {
        line.pop_back();
    }
    const std::size_t blank = line.find(' ');
    Instruction instruction;
    instruction.mnemonic = Lower(line.substr(0, blank));
    if (instruction.mnemonic == "bf/s") {
        instruction.mnemonic = "bf.s";
    } else if (instruction.mnemonic == "bt/s") {
        instruction.mnemonic = "bt.s";
    }
    auto tokens = Tokenize(blank == std::string::npos ? "" : line.substr(blank + 1));
    if (!tokens) {
        return std::nullopt;
    }
    auto& t = *tokens;
    for (std::size_t i = 0; i + 3 < t.size(); ++i) {
        if (t[i].kind == TokenKind::Punct && t[i].text == "@" &&
            t[i + 1].kind == TokenKind::Punct && t[i + 1].text == "(" &&
            t[i + 2].kind == TokenKind::Number && t[i + 3].kind == TokenKind::Punct &&
            t[i + 3].text == ")") {
            const Token address = t[i + 2];
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(i),
                    t.begin() + static_cast<std::ptrdiff_t>(i) + 4);
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(i), address);
        }
    }
    instruction.operands = std::move(*tokens);
    return instruction;
}

// ---------------------------------------------------------------------------------------------
// objdump's listing

struct ObjdumpLine {
    std::uint32_t address = 0;
    std::string bytes;  // as printed, e.g. "71 ff"
    std::string text;   // mnemonic and operands as printed, for messages
    Instruction instruction;
    bool parsed = false;
};

std::string Trim(std::string_view text) {
    const std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string_view::npos) {
        return {};
    }
    const std::size_t to = text.find_last_not_of(" \t");
    return std::string(text.substr(from, to - from + 1));
}

// A disassembly line reads " 6004000:\t71 ff       \tadd\t#-1,r1", PC-relative loads with a
// trailing "\t! c4ffc5ff" (the loaded data, when it lies inside the file).
std::map<std::uint32_t, ObjdumpLine> ParseListing(std::istream& listing) {
    std::map<std::uint32_t, ObjdumpLine> lines;
    std::string raw;
    while (std::getline(listing, raw)) {
        const std::size_t colon = raw.find(":\t");
        if (colon == std::string::npos) {
            continue;
        }
        const std::string addressText = Trim(std::string_view(raw).substr(0, colon));
        if (addressText.empty() ||
            addressText.find_first_not_of("0123456789abcdef") != std::string::npos) {
            continue;
        }
        ObjdumpLine line;
        line.address = static_cast<std::uint32_t>(std::stoul(addressText, nullptr, 16));
        std::string_view rest = std::string_view(raw).substr(colon + 2);
        const std::size_t tab = rest.find('\t');
        line.bytes = Trim(rest.substr(0, tab));
        rest = tab == std::string_view::npos ? std::string_view{} : rest.substr(tab + 1);
        if (const std::size_t comment = rest.find('!'); comment != std::string_view::npos) {
            rest = rest.substr(0, comment);
        }
        line.text = Trim(rest);
        const std::size_t split = rest.find('\t');
        line.instruction.mnemonic = Lower(Trim(rest.substr(0, split)));
        const auto tokens =
            Tokenize(split == std::string_view::npos ? std::string_view{} : rest.substr(split + 1));
        line.parsed = tokens.has_value();
        if (tokens) {
            line.instruction.operands = *tokens;
        }
        lines[line.address] = std::move(line);
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Reconciling the two

// Removes from Korvane's instruction what objdump, correctly, does not show, after checking it:
// - "BRAF Rm + 0x..." and "BSRF Rm + 0x...": Korvane writes the base the register is added
//   to, PC + 4; objdump prints only "braf rm" since the target depends on the register.
// - "TRAPA #0x080, VBR": Korvane writes the vector table offset imm x 4 and names VBR, the
//   base it is added to; objdump prints the trap number itself, "trapa #32". The offset is
//   turned back into the trap number here.
// Returns an empty text when all is well, otherwise what is wrong.
std::string ReconcileWithObjdump(Instruction& korvane, std::uint32_t pc) {
    auto& t = korvane.operands;
    if (korvane.mnemonic == "braf" || korvane.mnemonic == "bsrf") {
        if (t.size() < 2 || t[t.size() - 2].kind != TokenKind::Punct ||
            t[t.size() - 2].text != "+" || t.back().kind != TokenKind::Number) {
            return "expected \"Rm + 0x<PC + 4>\"";
        }
        if (t.back().value != static_cast<std::int64_t>(pc) + 4) {
            return "base " + std::to_string(t.back().value) + " is not PC + 4";
        }
        t.resize(t.size() - 2);
    } else if (korvane.mnemonic == "trapa") {
        if (t.size() != 3 || t[0].kind != TokenKind::Immediate || t[1].text != "," ||
            t[2].kind != TokenKind::Register || t[2].text != "vbr") {
            return "expected \"#0x<imm x 4>, VBR\"";
        }
        if (t[0].value % 4 != 0) {
            return "vector offset is not a multiple of 4";
        }
        t[0].value /= 4;
        t.resize(1);
    }
    return {};
}

// Token by token. Registers and punctuation must be the same. Numbers that are addresses or
// byte displacements must be equal: both tools show displacements already scaled, and absolute
// targets in full. Immediates are compared in their 8 bits: the SH-2 sign-extends the
// immediate of ADD, MOV and CMP/EQ, and objdump shows those signed ("#-1") while Korvane shows
// the byte as typed ("#0xFF"); AND, OR, TST and XOR are zero-extended and shown alike.
std::string CompareOperands(const Instruction& korvane, const Instruction& objdump) {
    const auto& k = korvane.operands;
    const auto& o = objdump.operands;
    if (k.size() != o.size()) {
        return "operands differ: " + Describe(k) + " vs " + Describe(o);
    }
    for (std::size_t i = 0; i < k.size(); ++i) {
        bool same = k[i].kind == o[i].kind;
        if (same) {
            switch (k[i].kind) {
                case TokenKind::Register:
                case TokenKind::Punct:
                    same = k[i].text == o[i].text;
                    break;
                case TokenKind::Number:
                    same = k[i].value == o[i].value;
                    break;
                case TokenKind::Immediate:
                    same = o[i].value >= -128 && o[i].value <= 255 &&
                           ((k[i].value - o[i].value) & 0xFF) == 0;
                    break;
            }
        }
        if (!same) {
            return "operand token " + std::to_string(i) + " differs: " + Describe(k) + " vs " +
                   Describe(o);
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// The cases

struct RegisterPair {
    int rn;
    int rm;
};

constexpr RegisterPair kRegisterPairs[] = {{0, 0}, {1, 2}, {15, 10}, {7, 15}};

// Operand texts by the width of the template's field: the edges, the sign boundaries of the
// branch displacements and a middle value. Templates without a field get one arbitrary value.
const std::vector<std::string>& OperandsFor(std::string_view codeTemplate) {
    static const std::vector<std::string> kNone = {"5"};
    static const std::vector<std::string> kNibble = {"0", "1", "7", "8", "F"};
    static const std::vector<std::string> kByte = {"0", "1", "5A", "7F", "80", "FF"};
    static const std::vector<std::string> kTwelveBits = {"0", "1", "2A5", "7FF", "800", "FFF"};
    if (codeTemplate.find('*') != std::string_view::npos) {
        return kTwelveBits;
    }
    if (codeTemplate.find('@') != std::string_view::npos) {
        return kByte;
    }
    if (codeTemplate.find('#') != std::string_view::npos) {
        return kNibble;
    }
    return kNone;
}

struct Case {
    TGenRequest request;
    std::string caption;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    const TInstrCatalog& catalog = InstrCatalog();
    for (std::size_t g = 0; g < catalog.Groups.size(); ++g) {
        for (std::size_t p = 0; p < catalog.Groups[g].Pages.size(); ++p) {
            const auto& entries = catalog.Groups[g].Pages[p].Entries;
            for (std::size_t e = 0; e < entries.size(); ++e) {
                for (const std::string& operand : OperandsFor(entries[e].CodeTemplate)) {
                    for (const RegisterPair& registers : kRegisterPairs) {
                        Case c;
                        c.request.Group = static_cast<int>(g);
                        c.request.Page = static_cast<int>(p);
                        c.request.Entry = static_cast<int>(e);
                        c.request.RnIndex = registers.rn;
                        c.request.RmIndex = registers.rm;
                        c.request.OperandText = operand;
                        c.caption = std::string(entries[e].Caption);
                        cases.push_back(std::move(c));
                    }
                }
            }
        }
    }
    return cases;
}

std::string PcLowText(std::uint32_t pcLow) {
    char text[8];
    std::snprintf(text, sizeof text, "%05X", static_cast<unsigned>(pcLow));
    return text;
}

int CountEntries() {
    int count = 0;
    for (const TInstrGroup& group : InstrCatalog().Groups) {
        for (const TInstrPage& page : group.Pages) {
            count += static_cast<int>(page.Entries.size());
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// The test: one disassembly per start address

class ObjdumpOracle : public testing::TestWithParam<std::uint32_t> {};

TEST_P(ObjdumpOracle, EveryEntryDisassemblesToItsCommandLine) {
    const std::optional<fs::path> objdump = FindOnPath(kObjdumpName);
    if (!objdump) {
        GTEST_SKIP() << kObjdumpName
                     << " not found on PATH; install the Debian package binutils-sh-elf";
    }
    ASSERT_EQ(CountEntries(), 142);

    std::vector<Case> cases = AllCases();
    // The instructions follow one another from the chosen PC low; where they would pass the
    // highest PC the field allows, the run ends there instead, so that its last instruction
    // stands at FFBFC.
    const std::uint32_t room = 2 * static_cast<std::uint32_t>(cases.size() - 1);
    const std::uint32_t firstLow = std::min(GetParam(), kHighestPcLow - room);
    const std::uint32_t base = kPcHigh + firstLow;

    ScratchDir scratch("objdump-" + PcLowText(GetParam()));
    const fs::path binary = scratch.Path() / "codes.bin";
    const fs::path listingPath = scratch.Path() / "listing.txt";
    std::vector<TGenResult> results;
    results.reserve(cases.size());
    {
        std::ofstream out(binary, std::ios::binary);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            cases[i].request.PcHighText = "060";
            cases[i].request.PcLowText = PcLowText(firstLow + 2 * static_cast<std::uint32_t>(i));
            results.push_back(GenerateCode(cases[i].request));
            const std::string& code = results.back().Code;
            ASSERT_EQ(code.size(), 4U) << cases[i].caption;
            const auto word = static_cast<std::uint16_t>(std::stoul(code, nullptr, 16));
            const char bytes[2] = {static_cast<char>(word >> 8), static_cast<char>(word & 0xFF)};
            out.write(bytes, 2);
        }
        ASSERT_TRUE(out.good());
    }

    char vma[16];
    std::snprintf(vma, sizeof vma, "0x%08X", static_cast<unsigned>(base));
    const std::string command = Quoted(*objdump) +
                                " -D -z -b binary -m sh2 -EB --adjust-vma=" + vma + " " +
                                Quoted(binary) + " > " + Quoted(listingPath);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream listingFile(listingPath);
    const std::map<std::uint32_t, ObjdumpLine> listing = ParseListing(listingFile);

    int mismatches = 0;
    constexpr int kMismatchesShown = 25;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::uint32_t pc = base + 2 * static_cast<std::uint32_t>(i);
        const TGenRequest& request = cases[i].request;
        const TGenResult& result = results[i];
        std::string problem;
        const auto found = listing.find(pc);
        std::string objdumpText = "(no line)";
        if (found == listing.end()) {
            problem = "objdump printed no line at this address";
        } else {
            const ObjdumpLine& line = found->second;
            objdumpText = line.text;
            const std::string expectedBytes =
                Lower(result.Code.substr(0, 2)) + " " + Lower(result.Code.substr(2, 2));
            std::optional<Instruction> korvane = ParseKorvane(result.CommandLine);
            if (line.bytes != expectedBytes) {
                problem = "objdump read the bytes " + line.bytes;
            } else if (!line.parsed) {
                problem = "objdump's operands could not be read";
            } else if (!korvane) {
                problem = "the command line could not be read";
            } else if (korvane->mnemonic != line.instruction.mnemonic) {
                problem = "mnemonic " + korvane->mnemonic + " vs " + line.instruction.mnemonic;
            } else if (problem = ReconcileWithObjdump(*korvane, pc); problem.empty()) {
                problem = CompareOperands(*korvane, line.instruction);
            }
        }
        if (!problem.empty() && ++mismatches <= kMismatchesShown) {
            ADD_FAILURE() << "\"" << cases[i].caption << "\" Rn=R" << request.RnIndex << " Rm=R"
                          << request.RmIndex << " operand=" << request.OperandText << " PC=060"
                          << request.PcLowText << "\n  Korvane: " << result.Code << "  \""
                          << result.CommandLine << "\"\n  objdump: " << objdumpText << "\n  "
                          << problem;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << cases.size() << " instructions";
}

INSTANTIATE_TEST_SUITE_P(PcLow, ObjdumpOracle,
                         testing::Values(0x00000U, 0x04000U, 0x04002U, 0x8ACE6U, 0xFFBFCU),
                         [](const testing::TestParamInfo<std::uint32_t>& row) {
                             return "At" + PcLowText(row.param);
                         });

// The reader itself must be able to fail: a wrong register, a wrong value or a wrong
// mnemonic in Korvane's text is a mismatch.
TEST(ObjdumpOracleReader, DetectsWrongRegisterValueAndMnemonic) {
    std::istringstream listing(
        " 6004000:\t54 2f       \tmov.l\t@(60,r2),r4\n"
        " 6004002:\t71 ff       \tadd\t#-1,r1\n"
        " 6004004:\t8d 80       \tbt.s\t0x6003f08\n"
        " 6004006:\t04 23       \tbraf\tr4\n"
        " 6004008:\tc3 20       \ttrapa\t#32\n"
        " 600400a:\td3 10       \tmov.l\t0x6004050,r3\t! c4ffc5ff\n");
    const auto lines = ParseListing(listing);
    ASSERT_EQ(lines.size(), 6U);

    const auto check = [&lines](std::uint32_t pc, std::string_view commandLine) {
        std::optional<Instruction> korvane = ParseKorvane(commandLine);
        if (!korvane) {
            return std::string("unreadable");
        }
        const Instruction& objdump = lines.at(pc).instruction;
        if (korvane->mnemonic != objdump.mnemonic) {
            return std::string("mnemonic");
        }
        if (std::string problem = ReconcileWithObjdump(*korvane, pc); !problem.empty()) {
            return problem;
        }
        return CompareOperands(*korvane, objdump);
    };

    EXPECT_EQ(check(0x6004000, "MOV.L @(0x03C, R2), R4"), "");
    EXPECT_NE(check(0x6004000, "MOV.L @(0x03C, R3), R4"), "");
    EXPECT_NE(check(0x6004000, "MOV.L @(0x00F, R2), R4"), "");
    EXPECT_NE(check(0x6004000, "MOV.W @(0x03C, R2), R4"), "");
    EXPECT_EQ(check(0x6004002, "ADD #0xFF, R1"), "");
    EXPECT_NE(check(0x6004002, "ADD #0x7F, R1"), "");
    EXPECT_EQ(check(0x6004004, "BT/S 0x06003F08 "), "");
    EXPECT_NE(check(0x6004004, "BT/S 0x06003F04 "), "");
    EXPECT_EQ(check(0x6004006, "BRAF R4 + 0x0600400A"), "");
    EXPECT_NE(check(0x6004006, "BRAF R4 + 0x06004008"), "");
    EXPECT_EQ(check(0x6004008, "TRAPA #0x080, VBR"), "");
    EXPECT_NE(check(0x6004008, "TRAPA #0x020, VBR"), "");
    EXPECT_EQ(check(0x600400a, "MOV.L @(0x06004050), R3"), "");
    EXPECT_NE(check(0x600400a, "MOV.L @(0x06004054), R3"), "");
}

}  // namespace
