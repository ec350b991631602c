#include "decode_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "cli_numbers.h"
#include "hex_digits.h"
#include "hex_dump_input.h"
#include "image_input.h"
#include "image_source.h"
#include "line_input.h"
#include "listing.h"
#include "message_text.h"
#include "number_text.h"
#include "usage_text.h"

namespace {

constexpr std::uint32_t kDefaultPc = 0x06004000;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;  // even: words never straddle chunks
// From this many words on, a listing remembers the texts it has written (see ListingWriter).
constexpr std::uint64_t kManyWords = 0x10000;
// How many bytes ahead the listing is told which word comes (see ListingWriter::Prefetch).
constexpr std::size_t kLookAhead = 16;
// How far a remark looks from its word: to the target of a bra or bsr before it (4 KiB either
// way), and from there to the value a load in its slot reads (1 KiB on).
constexpr std::size_t kNoteReach = 8192;
// One past the last address: a listing ends before it.
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

constexpr KnownOption kOptions[] = {
    {"--pc", true},   {"--binary", true},  {"--offset", true}, {"--length", true},
    {"--base", true}, {"--source", false}, {"--file", true},
};

int DecodeWords(const ParsedArguments& parsed, const CliStreams& streams) {
    std::uint32_t start = kDefaultPc;
    if (const auto text = parsed.Value("--pc")) {
        if (std::string error = ReadAddressOption("--pc", *text, start); !error.empty()) {
            Report(streams, error);
            return ExitUsage;
        }
    }
    std::uint64_t pc = start;  // wider than an address, so that passing the last one is seen
    int status = ExitDone;
    bool toldEnd = false;
    HexDumpLine line;
    ListingWriter listing(*streams.out, false);
    const auto refuse = [&](std::size_t number, const std::string& message) {
        if (!message.empty()) {
            ReportLine(streams, number, message);
        }
        AppendNoCodeLine(*streams.out);
        status = ExitRefused;
    };
    const bool read = ForEachInputLine(
        parsed.Operands, streams,
        [&](std::size_t number, std::string_view text, const LineMarks& marks) {
            if (marks.TooLong) {
                refuse(number, TooLongMessage());
                pc += 2;
                return;
            }
            if (text.find_first_not_of(" \t\v\f") == std::string_view::npos) {
                return;
            }
            if (const auto column = NulColumn(text)) {
                refuse(number, NulMessage(*column));
                pc += 2;
                return;
            }
            ReadHexDumpLine(text, line);
            if (!line.Error.empty()) {
                refuse(number, line.Error);
                pc += 2;
                return;
            }
            if (line.Address && *line.Address != pc) {
                pc = *line.Address;
                toldEnd = false;
            }
            for (const std::uint16_t word : line.Words) {
                if (pc >= kAddressSpace) {
                    refuse(number, toldEnd ? std::string()
                                           : "past the end of the address space: the word "
                                             "before stood at 0xFFFFFFFE");
                    toldEnd = true;
                    return;
                }
                listing.Line(static_cast<std::uint32_t>(pc), word, ImageWindow{});
                pc += 2;
            }
        });
    return read ? status : ExitUsage;
}

// Reads a byte count option (--offset, --length): a number, and even.
std::string ReadByteCount(const ParsedArguments& parsed, std::string_view option,
                          std::uint64_t& count) {
    const auto text = parsed.Value(option);
    if (!text) {
        return {};
    }
    if (std::string error =
            ReadCountOption(option, *text, std::numeric_limits<std::uint64_t>::max(), count);
        !error.empty()) {
        return error;
    }
    if (count % 2 != 0) {
        return std::string(option) + " " + QuoteText(*text) +
               " is odd: the file is read in 16-bit words";
    }
    return {};
}

// length counts only when lengthGiven is set. The flag is kept apart because --length 0 is a valid
// request for nothing, not a missing option.
struct BinaryOptions {
    std::uint32_t base = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool lengthGiven = false;
};

// Stops at the first faulty option, so one run reports one error; options not given keep their
// defaults of 0.
std::string ReadBinaryOptions(const ParsedArguments& parsed, BinaryOptions& options) {
    std::string error;
    if (const auto text = parsed.Value("--base")) {
        error = ReadAddressOption("--base", *text, options.base);
    }
    if (error.empty()) {
        error = ReadByteCount(parsed, "--offset", options.offset);
    }
    if (error.empty()) {
        error = ReadByteCount(parsed, "--length", options.length);
    }
    options.lengthGiven = parsed.Has("--length");
    return error;
}

// Where the listing would pass the last address; empty when it stays within.
std::string AddressSpaceError(const BinaryOptions& options) {
    // Capping the offset keeps the sum from wrapping in 64 bits: base 0x06004000 with offset
    // 0xFFFFFFFFFFFFFFFE would come to 0x06003FFE and look valid.
    const std::uint64_t first =
        std::uint64_t{options.base} + std::min(options.offset, kAddressSpace);
    // This is a count of bytes, rounded down to whole words, since a length taken from the file's
    // size may be odd. An unknown length counts as 0 here, and the reading has to find the end
    // itself.
    const std::uint64_t words = options.lengthGiven ? options.length - options.length % 2 : 0;
    // The order matters: the subtraction cannot wrap once first is below the limit. With first at
    // 0xFFFFFFF0, 16 bytes just fit and 18 do not.
    if (first < kAddressSpace && words <= kAddressSpace - first) {
        return {};
    }
    char base[kMaxHexDigits];
    const std::size_t digits = FormatHexTo(base, options.base, kMaxHexDigits);
    return "the listing would pass the last address, 0xFFFFFFFF: --base 0x" +
           std::string(base, digits) + ", --offset " + std::to_string(options.offset) +
           (options.lengthGiven ? ", --length " + std::to_string(options.length) : "");
}

// decode --binary --source: the bytes from the offset read whole, then written as source.
int WriteSource(ImageInput& file, const BinaryOptions& options, const CliStreams& streams) {
    const std::uint64_t first = std::uint64_t{options.base} + options.offset;
    if (first % 4 != 0) {
        Report(streams,
               "--source needs the first byte at an address aligned to 4 (--base + "
               "--offset): GNU as lays out a section from such an address, and counts "
               "PC-relative longwords from it");
        return ExitUsage;
    }
    // No more than reaches the last address, or than --length.
    const std::uint64_t room = kAddressSpace - first;
    std::vector<unsigned char> bytes;
    if (!file.ReadAll(bytes, options.lengthGiven ? std::min(options.length, room) : room)) {
        Report(streams, file.ReadFailure());
        return ExitUsage;
    }
    if (options.lengthGiven && bytes.size() < options.length) {
        Report(streams, "--length " + std::to_string(options.length) + " runs past the end of " +
                            file.Name() + ": " + std::to_string(bytes.size()) +
                            " bytes follow offset " + std::to_string(options.offset));
        return ExitUsage;
    }
    if (options.lengthGiven) {
        bytes.resize(static_cast<std::size_t>(options.length));
    }
    if (bytes.size() > room) {
        Report(streams, file.Name() + " runs past the last address, 0xFFFFFFFF");
        return ExitUsage;
    }
    WriteImageSource(bytes.data(), bytes.size(), static_cast<std::uint32_t>(first),
                     [&streams](std::string_view line) {
                         streams.out->Append(line);
                         streams.out->EndLine();
                     });
    return ExitDone;
}

int DecodeBinary(const ParsedArguments& parsed, const CliStreams& streams) {
    if (!parsed.Operands.empty()) {
        Report(streams, "decode --binary takes no words, but got " + QuoteText(parsed.Operands[0]) +
                            UsageHint("decode"));
        return ExitUsage;
    }
    if (parsed.Has("--pc")) {
        Report(streams,
               "--pc is for words; give a file's address with --base" + UsageHint("decode"));
        return ExitUsage;
    }
    BinaryOptions options;
    if (std::string error = ReadBinaryOptions(parsed, options); !error.empty()) {
        Report(streams, error);
        return ExitUsage;
    }
    const auto inside = parsed.Value("--file");
    if (inside && inside->empty()) {
        Report(streams, "--file needs the name of a file in the disc image" + UsageHint("decode"));
        return ExitUsage;
    }
    ImageInput file(*parsed.Value("--binary"), inside, streams.in);
    if (!file.Problem().empty()) {
        Report(streams, file.Problem());
        return ExitUsage;
    }
    const std::uint64_t size = file.Size();
    if (size != 0 && options.offset > size) {
        Report(streams, "--offset " + std::to_string(options.offset) + " is past the end of " +
                            file.Name() + " (" + std::to_string(size) + " bytes)");
        return ExitUsage;
    }
    if (size != 0 && options.lengthGiven && options.length > size - options.offset) {
        Report(streams, "--length " + std::to_string(options.length) + " runs past the end of " +
                            file.Name() + ": " + std::to_string(size - options.offset) +
                            " bytes follow offset " + std::to_string(options.offset));
        return ExitUsage;
    }
    if (size != 0 && !options.lengthGiven) {
        options.length = size - options.offset;
        options.lengthGiven = true;
    }
    if (!options.lengthGiven && file.Device()) {
        Report(streams, "give --length: " + file.Name() +
                            " is a device, whose end cannot be known" + UsageHint("decode"));
        return ExitUsage;
    }
    if (std::string error = AddressSpaceError(options); !error.empty()) {
        Report(streams, error);
        return ExitUsage;
    }
    if (std::uint64_t skipped = 0; !file.Skip(options.offset, skipped)) {
        if (!file.ReadFailure().empty()) {
            Report(streams, file.ReadFailure());
        } else {
            Report(streams, "--offset " + std::to_string(options.offset) + " is past the end of " +
                                file.Name() + " (" + std::to_string(skipped) + " bytes)");
        }
        return ExitUsage;
    }

    if (parsed.Has("--source")) {
        return WriteSource(file, options, streams);
    }
    int status = ExitDone;
    const std::uint64_t wanted =
        options.lengthGiven ? options.length : std::numeric_limits<std::uint64_t>::max();
    // The bytes read so far that a remark may still look at, and those not yet listed.
    std::vector<unsigned char> data(kChunkBytes + 2 * kNoteReach);
    std::size_t held = 0;
    std::size_t listed = 0;                     // where the next word to list starts in data
    std::uint64_t dataOffset = options.offset;  // the offset in the file of data[0]
    ListingWriter listing(*streams.out, !options.lengthGiven || options.length / 2 >= kManyWords);
    std::uint64_t done = 0;
    bool atEnd = false;
    while (!atEnd && !streams.out->Failed()) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(data.size() - held, wanted - done));
        const auto read = file.Read(data.data() + held, want);
        if (!read) {
            Report(streams, file.ReadFailure());
            return ExitUsage;
        }
        const std::size_t got = *read;
        held += got;
        done += got;
        atEnd = got < want || done == wanted;
        // The words whose remarks see all they may look at; at the end, all of them.
        std::size_t end = atEnd ? held - held % 2 : (held > kNoteReach ? held - kNoteReach : 0);
        end = std::max(end, listed);
        const std::uint64_t first = std::uint64_t{options.base} + dataOffset + listed;
        std::size_t last = end;
        if (first + (end - listed) > kAddressSpace) {
            last = listed + static_cast<std::size_t>(kAddressSpace - first);
        }
        const ImageWindow image{data.data(), held, options.base + dataOffset};
        const auto wordAt = [&data](std::size_t i) {
            return static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]);
        };
        std::uint64_t address = first;
        for (std::size_t i = listed; i < last; i += 2) {
            if (i + kLookAhead < last) {
                listing.Prefetch(wordAt(i + kLookAhead));
            }
            const std::uint16_t word = wordAt(i);
            listing.Line(static_cast<std::uint32_t>(address), word, image);
            address += 2;
        }
        if (last < end) {
            Report(streams, file.Name() + " runs past the last address, 0xFFFFFFFF; what " +
                                "follows offset " + std::to_string(dataOffset + last) +
                                " is not listed");
            return ExitRefused;
        }
        listed = last;
        if (got < want && options.lengthGiven) {
            Report(streams, "--length " + std::to_string(options.length) +
                                " runs past the end of " + file.Name() + ": " +
                                std::to_string(done) + " bytes follow offset " +
                                std::to_string(options.offset));
            return ExitUsage;
        }
        if (!atEnd) {
            const std::size_t keep = listed > kNoteReach ? listed - kNoteReach : 0;
            std::memmove(data.data(), data.data() + keep, held - keep);
            held -= keep;
            listed -= keep;
            dataOffset += keep;
        }
    }
    if (done % 2 != 0 && !streams.out->Failed()) {
        Report(streams, file.Name() + " ends in a single byte at offset " +
                            std::to_string(options.offset + done - 1) + ", which is no word");
        status = ExitRefused;
    }
    return status;
}

}  // namespace

int RunDecode(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (const auto status = AnswerCommonOptions(parsed, "decode", DecodeHelpText(), streams)) {
        return *status;
    }
    if (parsed.Has("--binary")) {
        return DecodeBinary(parsed, streams);
    }
    for (const std::string_view option : {"--offset", "--length", "--base", "--source", "--file"}) {
        if (parsed.Has(option)) {
            Report(streams, std::string(option) + " needs --binary FILE" + UsageHint("decode"));
            return ExitUsage;
        }
    }
    return DecodeWords(parsed, streams);
}
