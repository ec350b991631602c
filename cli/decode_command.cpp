#include "decode_command.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "arguments.h"
#include "asm_messages.h"
#include "cli_numbers.h"
#include "line_input.h"
#include "listing.h"
#include "usage_text.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDefaultPc = 0x06004000;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;  // even: words never straddle chunks
// From this many words on, a listing remembers the texts it has written (see ListingWriter).
constexpr std::uint64_t kManyWords = 0x10000;
// How many bytes ahead the listing is told which word comes (see ListingWriter::Prefetch).
constexpr std::size_t kLookAhead = 16;

constexpr KnownOption kOptions[] = {
    {"--pc", true}, {"--binary", true}, {"--offset", true}, {"--length", true}, {"--base", true},
};

int DecodeWords(const ParsedArguments& parsed, const CliStreams& streams) {
    std::uint32_t pc = kDefaultPc;
    if (const auto text = parsed.Value("--pc")) {
        if (std::string error = ReadAddressOption("--pc", *text, pc); !error.empty()) {
            Report(streams, error);
            return ExitUsage;
        }
    }
    int status = ExitDone;
    ListingWriter listing(*streams.out, false);
    ForEachInputLine(parsed.Operands, streams.in, streams.interactive,
                     [&](std::size_t number, std::string_view text) {
                         if (text.find_first_not_of(" \t") == std::string_view::npos) {
                             return;
                         }
                         if (const auto word = ParseHexWord(text)) {
                             listing.Line(pc, *word);
                         } else {
                             ReportLine(streams, number, Quote(text) + " is not a 16-bit hex word");
                             status = ExitRefused;
                         }
                         pc += 2;
                     });
    return status;
}

// Reads a byte count option (--offset, --length): a number, and even.
std::string ReadByteCount(const ParsedArguments& parsed, std::string_view option,
                          std::uint64_t& count) {
    const auto text = parsed.Value(option);
    if (!text) {
        return {};
    }
    const auto value = ParseOptionNumber(*text, UINT64_MAX / 2);
    if (!value) {
        return "bad number " + std::string(option) + " " + Quote(*text) +
               ": give 0x and hex digits, or decimal";
    }
    if (*value % 2 != 0) {
        return std::string(option) + " " + Quote(*text) +
               " is odd: the file is read in 16-bit words";
    }
    count = *value;
    return {};
}

int DecodeBinary(const ParsedArguments& parsed, const CliStreams& streams) {
    if (!parsed.Operands.empty()) {
        Report(streams, "decode --binary takes no words, but got " + Quote(parsed.Operands[0]) +
                            UsageHint("decode"));
        return ExitUsage;
    }
    if (parsed.Has("--pc")) {
        Report(streams,
               "--pc is for words; give a file's address with --base" + UsageHint("decode"));
        return ExitUsage;
    }
    const std::string_view file = *parsed.Value("--binary");
    std::uint32_t base = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string error;
    if (const auto text = parsed.Value("--base")) {
        error = ReadAddressOption("--base", *text, base);
    }
    if (error.empty()) {
        error = ReadByteCount(parsed, "--offset", offset);
    }
    if (error.empty()) {
        error = ReadByteCount(parsed, "--length", length);
    }
    if (!error.empty()) {
        Report(streams, error);
        return ExitUsage;
    }

    const fs::path path(file);
    std::error_code code;
    const std::uintmax_t size = fs::file_size(path, code);
    if (code) {
        Report(streams, "cannot read " + Quote(file) + ": " + code.message());
        return ExitUsage;
    }
    if (offset > size) {
        Report(streams, "--offset " + std::to_string(offset) + " is past the end of " +
                            Quote(file) + " (" + std::to_string(size) + " bytes)");
        return ExitUsage;
    }
    const bool lengthGiven = parsed.Has("--length");
    if (lengthGiven && length > size - offset) {
        Report(streams, "--length " + std::to_string(length) + " runs past the end of " +
                            Quote(file) + ": " + std::to_string(size - offset) +
                            " bytes follow offset " + std::to_string(offset));
        return ExitUsage;
    }
    if (!lengthGiven) {
        length = size - offset;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) {
        Report(streams, "cannot read " + Quote(file));
        return ExitUsage;
    }

    int status = ExitDone;
    const std::uint64_t wordBytes = length - length % 2;
    std::vector<char> chunk(kChunkBytes);
    ListingWriter listing(*streams.out, wordBytes / 2 >= kManyWords);
    auto address = static_cast<std::uint32_t>(base + offset);
    for (std::uint64_t done = 0; done < wordBytes;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), wordBytes - done));
        in.read(chunk.data(), static_cast<std::streamsize>(want));
        if (static_cast<std::size_t>(in.gcount()) != want) {
            Report(streams, "cannot read " + Quote(file) + " past byte " +
                                std::to_string(offset + done + in.gcount()));
            return ExitRefused;
        }
        const auto wordAt = [&chunk](std::size_t i) {
            return static_cast<std::uint16_t>((static_cast<unsigned char>(chunk[i]) << 8) |
                                              static_cast<unsigned char>(chunk[i + 1]));
        };
        for (std::size_t i = 0; i < want; i += 2) {
            if (i + kLookAhead < want) {
                listing.Prefetch(wordAt(i + kLookAhead));
            }
            listing.Line(address, wordAt(i));
            address += 2;
        }
        done += want;
    }
    if (wordBytes != length) {
        Report(streams, Quote(file) + " ends in a single byte at offset " +
                            std::to_string(offset + wordBytes) + ", which is no word");
        status = ExitRefused;
    }
    return status;
}

}  // namespace

int RunDecode(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (parsed.Help) {
        streams.out->Append(DecodeHelpText());
        return ExitDone;
    }
    if (!parsed.Error.empty()) {
        Report(streams, parsed.Error + UsageHint("decode"));
        return ExitUsage;
    }
    if (parsed.Has("--binary")) {
        return DecodeBinary(parsed, streams);
    }
    for (const std::string_view option : {"--offset", "--length", "--base"}) {
        if (parsed.Has(option)) {
            Report(streams, std::string(option) + " needs --binary FILE" + UsageHint("decode"));
            return ExitUsage;
        }
    }
    return DecodeWords(parsed, streams);
}
