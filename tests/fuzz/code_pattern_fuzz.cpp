// find's patterns: any parts are read without harm and matched over any image without reading
// past it; a word's own GNU text, its hex, and its text with every register made "r?" are
// patterns that match the word where it stands.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "code_pattern.h"
#include "fuzz_check.h"
#include "gnu_code_text.h"
#include "hex_text.h"
#include "instr_forms.h"

namespace {

// Reads fuzzed texts as code patterns and runs them over a fuzzed image, then checks that a word
// is matched by its own hex and disassembly. Matches does the second half: it reads one text as a
// pattern, which must succeed, and tries it on an image holding just that word. The address goes
// both into the disassembly and into the match, so texts that depend on where the word stands are
// compared at the same place.
bool Matches(std::string_view part, std::uint16_t word, std::uint32_t address) {
    CodePattern pattern;
    std::string error;
    const std::string_view parts[] = {part};
    FuzzCheck(ReadCodePattern(parts, pattern, error), "a word's own text is a pattern");
    // The word is laid out high byte first: 0x6103 becomes 61 03.
    const unsigned char image[] = {static_cast<unsigned char>(word >> 8),
                                   static_cast<unsigned char>(word & 0xFF)};
    return MatchesAt(pattern, image, 0, address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto word = input.ConsumeIntegral<std::uint16_t>();
    const auto address = input.ConsumeIntegral<std::uint32_t>() & ~1U;
    const auto value = input.ConsumeIntegral<std::uint32_t>();
    std::vector<std::string> texts;
    while (texts.size() < 3 && input.remaining_bytes() > 0) {
        texts.push_back(input.ConsumeRandomLengthString(40));
    }
    // Takes all bytes that are left, so it has to come after the pattern texts.
    const std::vector<std::uint8_t> image = input.ConsumeRemainingBytes<std::uint8_t>();

    // Any parts, over any image.
    std::vector<std::string_view> parts(texts.begin(), texts.end());
    CodePattern pattern;
    std::string error;
    if (ReadCodePattern(parts, pattern, error)) {
        FuzzCheck(pattern.Length() > 0, "a pattern read covers some bytes");
        std::size_t places = 0;
        FindCodePattern(pattern, image.data(), image.size(), address, [&](std::size_t offset) {
            FuzzCheck(offset + pattern.Length() <= image.size(), "a match lies in the image");
            // Only a pattern of bytes may match at an odd offset.
            FuzzCheck(pattern.Bytes() || offset % 2 == 0, "a match of words is at an even offset");
            // The answer turns false at the 1000th match, which bounds the work when a short
            // pattern fits nearly everywhere.
            return ++places < 1000;
        });
    } else {
        FuzzCheck(!error.empty(), "a refused pattern says why");
    }
    // The bound is written as a sum because image.size() - 2 would wrap for an image of fewer than
    // two bytes. An odd last byte is passed over.
    for (std::size_t offset = 0; offset + 2 <= image.size(); offset += 2) {
        // The answer is dropped: the call is made only to see that it runs without harm at each
        // even offset.
        static_cast<void>(
            LoadsValue(image.data(), image.size(), offset, address, std::nullopt, value));
    }

    // A word's own texts match it.
    FuzzCheck(Matches(FormatHex(word, 4), word, address), "a word's hex matches it");
    if (InstrFormOfCode(word) != nullptr) {
        const std::string text = GnuCodeText(word, address);
        FuzzCheck(Matches(text, word, address), "a word's GNU text matches it where it stands");
        // Built once, as compiling a regex for each input would be slow. The word boundaries make
        // it take a register whole: in "r15" the match cannot end after "r1", so the result is
        // "r?" and not "r?5".
        static const std::regex kRegister("\\br([0-9]|1[0-5])\\b");
        FuzzCheck(Matches(std::regex_replace(text, kRegister, "r?"), word, address),
                  "a word's text with every register made r? matches it");
    }
    return 0;
}
