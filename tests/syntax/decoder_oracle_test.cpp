// Every one of the 65,536 words against GNU objdump for SH (package binutils-sh-elf): the
// words that objdump reads as instructions are exactly those the decoder finds in the
// catalogue, the decoder's text is objdump's (blanks and "!" comments aside), and objdump's
// text encodes back to the word. Three layouts of all words put each word at three addresses;
// the last ends at PC low FFBFC, the highest address the PC field allows, with BSR 0x7FF
// standing there.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "code_decoder.h"
#include "gnu_code_text.h"
#include "gnu_tools.h"
#include "line_encoder.h"

namespace {

using namespace gnu_tools;

struct Layout {
    const char* name;
    std::uint32_t base;       // address of the first word
    std::uint16_t firstWord;  // the words follow in order from here, wrapping at FFFF
};

constexpr std::uint32_t kAllWordsBytes = 2 * 0x10000;

constexpr Layout kLayouts[] = {
    {"FromPcLow00000", 0x06000000, 0x0000},
    {"FromPcLow8ACE6", 0x0608ACE6, 0x8000},
    {"EndingAtPcLowFFBFC", 0x060FFBFC + 2 - kAllWordsBytes, 0xB800},
};

void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// The bytes as objdump prints them: "71 ff".
std::string ObjdumpBytes(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x %02x", word >> 8, word & 0xFF);
    return text;
}

class DecoderOracle : public testing::TestWithParam<Layout> {};

TEST_P(DecoderOracle, EveryWordReadsAsObjdumpReadsIt) {
    const auto objdump = FindOnPath("sh-elf-objdump");
    if (!objdump) {
        GTEST_SKIP() << "sh-elf-objdump not found on PATH; install binutils-sh-elf";
    }
    const Layout& layout = GetParam();
    std::vector<std::uint16_t> words(0x10000);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(layout.firstWord + i);
    }
    ScratchDir scratch("decoder-oracle");
    const fs::path binary = scratch.Path() / "words.bin";
    const fs::path listingPath = scratch.Path() / "listing.txt";
    ASSERT_TRUE(WriteBigEndian(binary, words));
    const std::string command = Quoted(*objdump) + " -D -b binary -m sh2 -EB --adjust-vma=0x" +
                                Hex(layout.base, 8) + " " + Quoted(binary) + " > " +
                                Quoted(listingPath);
    ASSERT_EQ(gnu_tools::Run(command), 0) << command;
    const auto listing = ReadListing(listingPath);

    int mismatches = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint16_t word = words[i];
        const std::uint32_t pc = layout.base + 2 * static_cast<std::uint32_t>(i);
        const auto line = listing.find(pc);
        std::string problem;
        const std::string text = GnuCodeText(word, pc);
        if (line == listing.end()) {
            problem = "objdump printed no line";
        } else if (line->second.bytes != ObjdumpBytes(word)) {
            problem = "objdump read the bytes " + line->second.bytes;
        } else if (DecodeCode(word, pc).IsInstruction == line->second.text.starts_with(".word")) {
            problem = "instruction or not: objdump says " + line->second.text;
        } else if (text != line->second.text) {
            problem = "objdump: \"" + line->second.text + "\"";
        } else if (const EncodedLine encoded = EncodeLine(line->second.text, pc);
                   encoded.Status != EncodeStatus::Encoded || encoded.Code != word) {
            problem = "objdump's text does not encode back: " + encoded.Message;
        }
        if (!problem.empty() && ++mismatches <= 20) {
            ADD_FAILURE() << Hex(word, 4) << " at 0x" << Hex(pc, 8) << ": \"" << text << "\"; "
                          << problem;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(AllWords, DecoderOracle, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
