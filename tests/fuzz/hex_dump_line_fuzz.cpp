// decode's reader of input lines: words, hex dumps (xxd's among them) and listing lines. Any
// line is read without harm; words written in each form, with any text column after them, read
// back as the same address and words.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "hex_dump_input.h"
#include "hex_text.h"

namespace {

std::string LowerHex(std::uint32_t value, int digits) {
    std::string text = FormatHex(static_cast<std::int32_t>(value), digits);
    for (char& c : text) {
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
    return text;
}

void CheckAnyLine(const std::string& line) {
    HexDumpLine read;
    ReadHexDumpLine(line, read);
    if (read.Error.empty()) {
        // A listing line may name an address and leave its code column empty (a label).
        const std::size_t colon = line.find(':');
        const bool emptyCodeColumn = read.Address && colon != std::string::npos &&
                                     (line.compare(colon + 1, std::string::npos, "\t") == 0 ||
                                      line.compare(colon + 1, 2, "\t\t") == 0);
        FuzzCheck(!read.Words.empty() || emptyCodeColumn ||
                      line.find_first_not_of(" \t") == std::string::npos,
                  "a line read without error gives words, unless it is blank or lists none");
        FuzzCheck(!read.Address || *read.Address % 2 == 0, "a line's address is even");
    }
}

void CheckReadsBack(const std::string& line, std::optional<std::uint32_t> address,
                    const std::vector<std::uint16_t>& words, const char* form) {
    HexDumpLine read;
    ReadHexDumpLine(line, read);
    FuzzCheck(read.Error.empty(), form);
    FuzzCheck(read.Address == address, form);
    FuzzCheck(read.Words == words, form);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto address = input.ConsumeIntegral<std::uint32_t>() & ~1U;
    const bool bytes = input.ConsumeBool();
    std::vector<std::uint16_t> words(input.ConsumeIntegralInRange<std::size_t>(1, 16));
    for (std::uint16_t& word : words) {
        word = input.ConsumeIntegral<std::uint16_t>();
    }
    std::string text = input.ConsumeRandomLengthString(40);
    const std::string line = input.ConsumeRemainingBytesAsString();
    CheckAnyLine(line);
    CheckAnyLine(text);

    // xxd's line: the groups, two blanks, then its text column, whatever it holds.
    for (char& c : text) {
        c = c == '\n' || c == '\r' ? '.' : c;
    }
    std::string dump = LowerHex(address, 8) + ":";
    std::string plain;
    for (const std::uint16_t word : words) {
        dump += bytes ? " " + LowerHex(word >> 8, 2) + " " + LowerHex(word & 0xFF, 2)
                      : " " + LowerHex(word, 4);
        plain += (plain.empty() ? "" : " ") + FormatHex(word, 4);
    }
    CheckReadsBack(dump, address, words, "a dump line without a text column reads back");
    CheckReadsBack(dump + "  " + text, address, words, "xxd's line reads back, text aside");
    CheckReadsBack(plain, std::nullopt, words, "words on a line read back");
    const std::vector<std::uint16_t> first{words.front()};
    CheckReadsBack(FormatHex(static_cast<std::int32_t>(address), 8) + ":\t" +
                       FormatHex(words.front(), 4) + "\t" + text,
                   address, first, "a listing line reads back");
    return 0;
}
