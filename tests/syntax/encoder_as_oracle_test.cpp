// The encoder against GNU's assembler for SH (sh-elf-as, package binutils-sh-elf): every form
// that does not count from the PC, with its register fields at both ends and its operand at
// the edges of its field, is assembled by both, and the codes must agree. (The assembler takes
// PC-relative targets only as labels; those forms are checked through the decoder against
// objdump instead.)

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gnu_tools.h"
#include "instr_forms.h"
#include "line_encoder.h"

namespace {

using namespace gnu_tools;

constexpr std::uint32_t kPc = 0x06004000;

struct RegisterPair {
    int rn;
    int rm;
};

constexpr RegisterPair kRegisterPairs[] = {{0, 15}, {15, 0}, {7, 8}};
constexpr int kImmediates[] = {-128, -1, 0, 1, 127, 255};

bool CountsFromPc(const InstrForm& form) {
    for (int i = 0; i < form.GnuOperandCount; ++i) {
        const OperandShape shape = form.GnuOperands[static_cast<std::size_t>(i)].Shape;
        if (shape == OperandShape::PcRelative || shape == OperandShape::BranchTarget) {
            return true;
        }
    }
    return false;
}

// The operand values worth trying: the edges of the field, and one step in.
std::vector<int> OperandValues(const InstrForm& form) {
    for (int i = 0; i < form.GnuOperandCount; ++i) {
        const OperandPattern& pattern = form.GnuOperands[static_cast<std::size_t>(i)];
        if (pattern.Shape == OperandShape::Immediate) {
            return {std::begin(kImmediates), std::end(kImmediates)};
        }
        if (pattern.Shape == OperandShape::Displacement) {
            const int highest = ((1 << form.OperandBits) - 1) * pattern.Scale;
            return {0, pattern.Scale, highest - pattern.Scale, highest};
        }
    }
    return {0};
}

std::string RegisterText(const OperandPattern& pattern, const RegisterPair& registers) {
    if (pattern.Field == RegisterField::N) {
        return "r" + std::to_string(registers.rn);
    }
    if (pattern.Field == RegisterField::M) {
        return "r" + std::to_string(registers.rm);
    }
    if (pattern.Fixed <= AsmRegister::R15) {
        return "r" + std::to_string(static_cast<int>(pattern.Fixed));
    }
    for (const NamedRegister& named : NamedRegisters) {
        if (named.Register == pattern.Fixed) {
            return std::string(named.Name);
        }
    }
    return "?";
}

std::string OperandText(const OperandPattern& pattern, const RegisterPair& registers, int value) {
    const std::string reg = RegisterText(pattern, registers);
    switch (pattern.Shape) {
        case OperandShape::Register:
            return reg;
        case OperandShape::Indirect:
            return "@" + reg;
        case OperandShape::PostIncrement:
            return "@" + reg + "+";
        case OperandShape::PreDecrement:
            return "@-" + reg;
        case OperandShape::Displacement:
            return "@(" + std::to_string(value) + "," + reg + ")";
        case OperandShape::Indexed:
            return "@(r0," + reg + ")";
        case OperandShape::Immediate:
            return "#" + std::to_string(value);
        default:
            return "?";
    }
}

TEST(EncoderAsOracle, EveryFormNotCountingFromPcAgreesWithTheAssembler) {
    const auto as = FindOnPath("sh-elf-as");
    const auto objcopy = FindOnPath("sh-elf-objcopy");
    if (!as || !objcopy) {
        GTEST_SKIP() << "sh-elf-as or sh-elf-objcopy not found on PATH; install binutils-sh-elf";
    }
    std::vector<std::string> lines;
    for (const InstrForm& form : InstrFormTable().Forms) {
        if (CountsFromPc(form)) {
            continue;
        }
        for (const RegisterPair& registers : kRegisterPairs) {
            for (const int value : OperandValues(form)) {
                std::string line(form.Mnemonic());
                for (int i = 0; i < form.GnuOperandCount; ++i) {
                    line += i == 0 ? " " : ",";
                    line += OperandText(form.GnuOperands[static_cast<std::size_t>(i)], registers,
                                        value);
                }
                lines.push_back(std::move(line));
            }
        }
    }

    ScratchDir scratch("encoder-as-oracle");
    const fs::path source = scratch.Path() / "lines.s";
    const fs::path object = scratch.Path() / "lines.o";
    const fs::path binary = scratch.Path() / "lines.bin";
    {
        std::ofstream out(source);
        for (const std::string& line : lines) {
            out << '\t' << line << '\n';
        }
    }
    const std::string assemble = Quoted(*as) + " --isa=sh2 --big -o " + Quoted(object) + " " +
                                 Quoted(source) + " && " + Quoted(*objcopy) +
                                 " -O binary -j .text " + Quoted(object) + " " + Quoted(binary);
    ASSERT_EQ(gnu_tools::Run(assemble), 0) << assemble;
    std::ifstream in(binary, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 2 * lines.size());

    int mismatches = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto expected =
            static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]));
        const EncodedLine encoded = EncodeLine(lines[i], kPc);
        if ((encoded.Status != EncodeStatus::Encoded || encoded.Code != expected) &&
            ++mismatches <= 20) {
            ADD_FAILURE() << "\"" << lines[i] << "\": as gives " << std::hex << expected
                          << ", Korvane " << encoded.Code << " " << encoded.Message;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines.size() << " lines";
}

// Why Korvane may answer a line otherwise than GNU's assembler does, on purpose; empty for a
// line where the two must agree.
std::string NamedDifference(const std::string& line, const EncodedLine& ours, bool gnuTook) {
    // Its own number forms: GNU reads "$1f" and "1fh" as names of symbols.
    static const std::regex ownNumberForm(R"((\$|\b[0-9][0-9a-fA-F]*[hH]\b))");
    if (std::regex_search(line, ownNumberForm)) {
        return "Korvane's own number forms";
    }
    if (ours.Status != EncodeStatus::Refused || !gnuTook) {
        return {};
    }
    // Stricter: a leading 0 that GNU reads as octal is refused with both readings, where a
    // user who meant decimal would get another code without a word.
    static const std::regex octal(R"((^|[^0-9A-Za-z_])0[0-9])");
    if (std::regex_search(line, octal)) {
        return "a leading 0, octal to GNU";
    }
    // Stricter: GNU cuts a value to its field without a word.
    if (ours.Message.find("does not fit") != std::string::npos) {
        return "a value past its field, which GNU cuts";
    }
    // Stricter: GNU reads "0x" with no digits as 0.
    static const std::regex noDigits(R"(0[xX]($|[^0-9a-fA-F]))");
    if (std::regex_search(line, noDigits)) {
        return "0x without digits, 0 to GNU";
    }
    return {};
}

// GNU's verdicts and codes for lines, by line number from 1: the code of each line it took
// without a message; none for a line it refused or warned about.
std::map<std::size_t, std::uint16_t> AssembleEach(const fs::path& as,
                                                  const std::vector<std::string>& lines,
                                                  const fs::path& folder) {
    const fs::path source = folder / "lines.s";
    const fs::path listing = folder / "lines.lst";
    const fs::path messages = folder / "messages.txt";
    {
        std::ofstream out(source);
        for (const std::string& line : lines) {
            out << '\t' << line << '\n';
        }
    }
    gnu_tools::Run(Quoted(as) + " --isa=sh2 --big -al=" + Quoted(listing) + " -o " +
                   Quoted(folder / "lines.o") + " " + Quoted(source) + " 2> " + Quoted(messages));
    std::set<std::size_t> flagged;
    {
        std::ifstream in(messages);
        static const std::regex message(R"(^.*\.s:([0-9]+): (Error|Warning): )");
        std::string text;
        std::smatch match;
        while (std::getline(in, text)) {
            if (std::regex_search(text, match, message)) {
                flagged.insert(std::stoul(match[1]));
            }
        }
    }
    std::map<std::size_t, std::uint16_t> codes;
    std::ifstream in(listing);
    static const std::regex row(R"(^ *([0-9]+) [0-9a-f?]{4} ([0-9A-F]{4}) )");
    std::string text;
    std::smatch match;
    while (std::getline(in, text)) {
        if (std::regex_search(text, match, row)) {
            const std::size_t number = std::stoul(match[1]);
            if (!flagged.contains(number)) {
                codes[number] = static_cast<std::uint16_t>(std::stoul(match[2], nullptr, 16));
            }
        }
    }
    return codes;
}

// Lines put together at random from the parts lines are made of, with blanks in odd places:
// each line's verdict (taken or refused) and code are GNU's, unless the difference is one named
// above. Forms that count from the PC are left out: GNU takes their targets only as labels.
TEST(EncoderAsOracle, RandomLinesGetGnuVerdictAndCode) {
    const auto as = FindOnPath("sh-elf-as");
    if (!as) {
        GTEST_SKIP() << "sh-elf-as not found on PATH; install binutils-sh-elf";
    }
    static constexpr const char* kMnemonics[] = {
        "mov.l", "MOV.W", "mov.b", "mov",    "add", "AND",   "trapa", "ldc",  "sts.l",
        "and.b", "tst",   "ldc.l", "cmp/eq", "xor", "shll2", "jmp",   "braf", "mac.l",
        "nop",   "mvo",   "or.b",  "swap.b", "dt",  "stc",   "lds.l", "addc", "mov.L"};
    static constexpr const char* kNumbers[] = {"-129", "-128", "-1",  "0",    "1",   "4",
                                               "15",   "60",   "64",  "255",  "256", "1020",
                                               "0x3c", "0X3C", "$ff", "0FFh", "010", "0x"};
    static constexpr const char* kNamed[] = {"gbr", "vbr", "sr", "pr", "mach", "macl", "pc"};
    std::mt19937 random(20261216);
    const auto pick = [&random](const auto& list) {
        return std::string(
            list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)]);
    };
    const auto reg = [&] {
        return "r" + std::to_string(std::uniform_int_distribution<int>(0, 16)(random));
    };
    const auto operand = [&]() -> std::string {
        switch (std::uniform_int_distribution<int>(0, 8)(random)) {
            case 0:
                return reg();
            case 1:
                return "@" + reg();
            case 2:
                return "@" + reg() + "+";
            case 3:
                return "@-" + reg();
            case 4:
                return "@(" + pick(kNumbers) + "," + reg() + ")";
            case 5:
                return "@(" + pick(kNumbers) + ",gbr)";
            case 6:
                return "@(r0," + reg() + ")";
            case 7:
                return "#" + pick(kNumbers);
            default:
                return pick(kNamed);
        }
    };
    // Half the lines follow a form of the table, with values in and past its field's range.
    std::vector<const InstrForm*> forms;
    for (const InstrForm& form : InstrFormTable().Forms) {
        if (!CountsFromPc(form)) {
            forms.push_back(&form);
        }
    }
    const auto spelled = [&](int value) {
        const auto magnitude = static_cast<unsigned>(value < 0 ? -value : value);
        std::ostringstream text;
        text << (value < 0 ? "-" : "");
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0:
                text << std::hex << "0x" << magnitude;
                break;
            case 1:
                text << std::hex << std::uppercase << "0X" << magnitude;
                break;
            default:
                text << magnitude;
        }
        return text.str();
    };
    const auto formLine = [&] {
        const InstrForm& form =
            *forms[std::uniform_int_distribution<std::size_t>(0, forms.size() - 1)(random)];
        const RegisterPair registers{std::uniform_int_distribution<int>(0, 16)(random),
                                     std::uniform_int_distribution<int>(0, 15)(random)};
        const std::vector<int> values = OperandValues(form);
        int value =
            values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
        value += std::uniform_int_distribution<int>(-2, 2)(random);
        std::string line(form.Mnemonic());
        for (int i = 0; i < form.GnuOperandCount; ++i) {
            std::string text =
                OperandText(form.GnuOperands[static_cast<std::size_t>(i)], registers, value);
            // The number in "#n" and "@(n,...)" spelled another way.
            if (text.starts_with('#')) {
                text = "#" + spelled(value);
            } else if (text.starts_with("@(") && !text.starts_with("@(r0,")) {
                text = "@(" + spelled(value) + text.substr(text.find(','));
            }
            line += (i == 0 ? " " : ",") + text;
        }
        return line;
    };
    std::vector<std::string> lines;
    for (int round = 0; round < 4000; ++round) {
        std::string line;
        if (round % 2 == 0) {
            line = formLine();
        } else {
            line = pick(kMnemonics);
            for (int i = std::uniform_int_distribution<int>(0, 2)(random); i > 0; --i) {
                line += (line.find(' ') == std::string::npos ? " " : ",") + operand();
            }
        }
        // A blank inside a word or a number now and then.
        if (std::uniform_int_distribution<int>(0, 9)(random) == 0) {
            line.insert(std::uniform_int_distribution<std::size_t>(0, line.size())(random), " ");
        }
        lines.push_back(std::move(line));
    }
    const ScratchDir scratch("encoder-as-random");
    const auto gnu = AssembleEach(*as, lines, scratch.Path());

    int mismatches = 0;
    int bothTook = 0;
    std::map<std::string, int> named;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto theirs = gnu.find(i + 1);
        const EncodedLine ours = EncodeLine(lines[i], kPc);
        const bool weTake = ours.Status == EncodeStatus::Encoded;
        const bool theyTake = theirs != gnu.end();
        if (weTake == theyTake && (!weTake || ours.Code == theirs->second)) {
            bothTook += weTake ? 1 : 0;
            continue;
        }
        if (const std::string why = NamedDifference(lines[i], ours, theyTake); !why.empty()) {
            ++named[why];
            continue;
        }
        if (++mismatches <= 30) {
            std::ostringstream gnuSays;
            if (theyTake) {
                gnuSays << std::hex << theirs->second;
            } else {
                gnuSays << "refused";
            }
            ADD_FAILURE() << "\"" << lines[i] << "\": as " << gnuSays.str() << ", Korvane "
                          << (weTake ? "" : "refused ") << std::hex << ours.Code << " "
                          << ours.Message;
        }
    }
    for (const auto& [why, count] : named) {
        std::cout << why << ": " << count << " lines\n";
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines.size() << " lines";
    std::cout << bothTook << " lines taken by both\n";
    EXPECT_GT(bothTook, 400);  // not all refused for one early reason
}

}  // namespace
