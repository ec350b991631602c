// korvane-cli's listing of a binary image: big-endian words at any base address, written
// through the writer that remembers the text of each word, must read exactly as each word's
// own text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "gnu_code_text.h"
#include "hex_text.h"
#include "listing.h"
#include "output_buffer.h"

namespace {

std::string ExpectedListing(const std::vector<std::uint16_t>& words, std::uint32_t base) {
    std::string listing;
    std::uint32_t address = base;
    for (const std::uint16_t word : words) {
        listing += FormatHex(static_cast<std::int32_t>(address), 8) + ":\t" + FormatHex(word, 4) +
                   "\t" + GnuCodeText(word, address) + "\n";
        address += 2;
    }
    return listing;
}

}  // namespace

// One stream and one pair of writers for the whole run, rewound before each input: the
// remembering writer then carries its table from input to input, as it does over a large image.
struct ListingStream {
    char* written = nullptr;
    std::size_t writtenSize = 0;
    std::FILE* file = open_memstream(&written, &writtenSize);
    OutputBuffer out{file, false};
    ListingWriter remembering{out, true};
    ListingWriter plain{out, false};
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ListingStream stream;
    FuzzCheck(stream.file != nullptr, "a memory stream opens");

    FuzzedDataProvider input(data, size);
    const std::uint32_t base = input.ConsumeIntegral<std::uint32_t>() & ~1U;
    ListingWriter& listing = input.ConsumeBool() ? stream.remembering : stream.plain;
    const std::vector<std::uint8_t> image = input.ConsumeRemainingBytes<std::uint8_t>();
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < image.size(); i += 2) {
        words.push_back(static_cast<std::uint16_t>(image[i] << 8 | image[i + 1]));
    }

    std::fseek(stream.file, 0, SEEK_SET);
    std::uint32_t address = base;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i + 4 < words.size()) {
            listing.Prefetch(words[i + 4]);
        }
        listing.Line(address, words[i]);
        address += 2;
    }
    FuzzCheck(stream.out.Flush(), "the listing is written");
    std::fflush(stream.file);
    const auto length = static_cast<std::size_t>(std::ftell(stream.file));
    const std::string actual(stream.written, length);

    FuzzCheck(actual == ExpectedListing(words, base),
              "each listing line is the address, the code and the word's own text");
    return 0;
}
